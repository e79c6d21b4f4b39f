// The benchmarks' name for TempFolder; bench/ still includes this header.
#pragma once

#include "temp_folder.h"

namespace vantrel::test {

using ProgramFolder = TempFolder;

} // namespace vantrel::test
