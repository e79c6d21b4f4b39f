// The real program in a temporary program folder against a simulator: the
// folder's set-up, the program's start and what an unattended run reports.
// Shared by the end-to-end tests.
#pragma once

#include "file_bytes.h"
#include "plant_units.h"
#include "sim_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vantrel::test {

namespace fs = std::filesystem;

// One request frame of the standard protocol.
inline std::string frame(char unit, char cmd, const std::string& item, const std::string& data)
{
    const std::string body = std::string(1, char(0x20 + unit)) + " " + cmd + item + data;
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    char check[3];
    std::snprintf(check, sizeof check, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return "\x02" + body + check + "\x03";
}

inline std::vector<fs::path> filesIn(const fs::path& dir)
{
    std::vector<fs::path> out;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path());
    return out;
}

// The name the seeded data files give a unit.
inline std::string seededName(int unit) { return vantrel_demo::plantUnit(unit).name; }

// A program folder with Vantrel, its library and the data files for `units` units,
// linked to the simulator; unit 0 in fixed-value mode with an alarm 1 point
// below its deviation, so alarm 1 is on when Vantrel first reads it. Returns
// the number of requests the set-up made.
inline size_t prepareProgramFolder(TempFolder& folder, SimProcess& sim, int units = 2)
{
    const fs::path dir = folder.path();
    fs::copy_file(VANTREL_BINARY, dir / "Vantrel");
    fs::copy_file(VANTREL_LIBRARY, dir / "libKorrinComm10.so");
    folder.linkPort(1, sim.path());
    {
        TtyClient line(sim.path());
        EXPECT_EQ(line.transact(frame(0, 'P', "0041", "0000"))[0], '\x06');
        EXPECT_EQ(line.transact(frame(0, 'P', "0007", "0005"))[0], '\x06');
    }
    EXPECT_EQ(
        std::system(
            ("cd '" + dir.string() + "' && '" VANTREL_SEED "' " + std::to_string(units) + " > /dev/null").c_str()),
        0);
    return sim.logLines().size();
}

inline pid_t startProgram(const fs::path& folder, const fs::path& errors = {},
                          const std::vector<std::string>& extra = {})
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        if (!errors.empty() && !freopen(errors.c_str(), "w", stderr))
            _exit(125);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = (folder / "Vantrel").string();
        // The simulator has no line speed: it writes each reply at once.
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--unpaced-line")};
        for (const std::string& arg : extra)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The texts of the boxes an unattended run closed, from its report.
inline std::vector<std::string> closedBoxes(const fs::path& report)
{
    std::vector<std::string> boxes;
    std::istringstream lines(readBytes(report));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("closed_box: ", 0) == 0)
            boxes.push_back(line.substr(12));
    return boxes;
}

} // namespace vantrel::test
