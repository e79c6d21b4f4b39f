// Window tests need one QApplication for the whole test program; the tests
// run under QT_QPA_PLATFORM=offscreen (set by CTest).
#pragma once

#include <QApplication>
#include <QWidget>

#include <cstdlib>

namespace vantrel::test {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "vantrel-tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: Qt's input devices go away before static objects do.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A child found by its object name, e.g. "lblAM32pv(5)".
template <class T = QWidget> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromUtf8(name));
}

} // namespace vantrel::test
