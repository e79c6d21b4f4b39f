# Precompiled headers: the standard library, Qt and GoogleTest are parsed once
# a build, not once a file. Each set is made by a small target of its own and
# reused by the targets that share its compiler options (a header made with a
# macro or -fPIC must be used with it; more macros at use are fine).
#
# The clang presets that build the tests use them (dev, asan, tsan): with
# them clang 14 compiles a test file in a third of GCC's time. The release
# preset (GCC) does without: optimising, GCC 12 reports false
# -Wstringop-overread findings inside the standard library when it comes from
# a precompiled header. So does the fuzz preset, so that one build parses each
# file's own includes and shows an include a file forgot.
option(VANTREL_PCH "Precompile the standard library, Qt and GoogleTest headers" ON)

set(VANTREL_PCH_STD
  <algorithm> <array> <chrono> <cstdint> <cstdio> <cstring> <deque> <filesystem> <fstream> <functional>
  <map> <memory> <optional> <set> <sstream> <string> <string_view> <utility> <vector>)
set(VANTREL_PCH_QT
  <QApplication> <QComboBox> <QDialog> <QGridLayout> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit>
  <QMainWindow> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
set(VANTREL_PCH_GTEST <gmock/gmock.h> <gtest/gtest.h>)

set(_vantrel_pch_source ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)

# vantrel_pch(SET target...): `target`s use the set's precompiled headers,
# SET one of std, qt, gtest, qt_gtest.
function(vantrel_pch set)
  if(NOT VANTREL_PCH)
    return()
  endif()
  set(holder vantrel_pch_${set})
  if(NOT TARGET ${holder})
    add_library(${holder} OBJECT ${_vantrel_pch_source})
    set(headers ${VANTREL_PCH_STD})
    if(set MATCHES "qt")
      find_package(Qt6 REQUIRED COMPONENTS Widgets)
      target_link_libraries(${holder} PRIVATE Qt6::Widgets)
      list(APPEND headers ${VANTREL_PCH_QT})
    endif()
    if(set MATCHES "gtest")
      find_package(GTest REQUIRED)
      target_link_libraries(${holder} PRIVATE GTest::gmock)
      list(APPEND headers ${VANTREL_PCH_GTEST})
    endif()
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endforeach()
endfunction()
