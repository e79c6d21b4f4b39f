// Logging the SV and PV of all 32 units to a CSV file at a whole-second
// interval: start/stop, file naming, the 200 ms interval check, resuming at
// start-up. The logger holds the menu entries' state; the window shows menu()
// after each call and calls tmrLogitv_Timer while menu().TimerOn.
// A line that cannot be written (a full disk) leaves logging on: each due line
// is tried again and logging goes on by itself once one is written. The fixed
// message goes to a box that does not wait, once per kind of failure until a
// line is written.
#pragma once

#include "core/chart_records.h"
#include "core/program_state.h"
#include "platform/host.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vantrel {

inline constexpr const char* kLogReplaceQuestion =
    "The file of the same name exists. Would you like to replace the existing file with this one?";
inline constexpr const char* kLoggingStoppedMessage = "Logging is stopped.";
inline constexpr const char* kLogFileFilter = "*.csv(csv file)|*.csv";
constexpr int kSecondsPerDay = 86400;

// "yymmdd_hhmm.csv" of the moment.
std::string defaultLogFileName(const LocalDateTime& when);

// The two header lines and one data line, as written (Windows-1252, CR LF).
std::string csvHeaderLines(const ProgramState& state);
// Every unit's SV and PV. A connected unit whose PV and SV have not both been
// read since the line was last opened (or with the line down) has empty fields.
std::string csvDataLine(const ProgramState& state, const LocalDateTime& when);
// The box of a log line that could not be written (`error` an errno value).
std::string logFileFailureNotice(const std::string& path, int error);

// What the main window's logging menu entries and interval controls show.
struct LogMenuState {
    bool LoginChecked = false; // mnulogin
    bool LoginEnabled = false;
    bool LognameEnabled = true;        // mnuLogname
    bool LognameSChecked = false;      // mnuLognameS
    bool LognameDChecked = false;      // mnuLognameD
    bool LogitvEnabled = true;         // mnuLogitv
    bool IntervalFrameVisible = false; // frmLogitv
    int16_t ShownInterval = 1;         // lblLogitv / updLogitv, 1..1800
    bool TimerOn = false;              // tmrLogitv
};

// What the main window's logging status line is made from.
struct LogStatus {
    bool running = false;
    bool stoppedAfterRun = false; // logging ran since the program started and was stopped
    std::string fileName;         // full path of the file chosen now
    std::string runFile;          // full path of the current or last run's file
    int intervalSec = 1;
    long linesWritten = 0; // data lines of the current (or last) run
    bool writeFailing = false;
};
// The status line: file, interval and lines while logging runs; a stopped
// note after a run; empty before any.
std::string logStatusText(const LogStatus& status);
// The Start entry's hint: what must be done first while it is disabled,
// otherwise what it will do.
std::string logStartHint(const LogMenuState& menu, const LogStatus& status);

class CsvLogger {
public:
    // Log files default to programFolder/Logging; the settings file is
    // programFolder/KV3CHART.DAT.
    CsvLogger(ProgramState& state, Host& host, std::string programFolder);

    void mainWindowLoaded();            // mnulogin unchecked, enabled when a file name is held
    void mnulogin_Click();              // start / stop
    void mnuLognameS_Click();           // choose the file in the save dialog
    void mnuLognameD_Click();           // default file name
    void mnuLogitv_Click();             // show the interval frame
    void setShownInterval(int seconds); // updLogitv changed (clamped to 1..1800)
    void cmdLogitvOK_Click();           // store the shown interval
    void tmrLogitv_Timer();             // every 200 ms: write a line when one is due

    const LogMenuState& menu() const { return m_menu; }
    LogStatus status() const;

    // system_init, after KV3CHART.DAT was read into state.log: shows the
    // interval and resumes logging that was running at exit. `loadNames`
    // loads the unit names for the header (may be empty). The file gets its
    // header at once and its first line in the next second.
    void resumeLogging(const std::function<void()>& loadNames);

    std::string loggingFolder() const;
    std::string chartFilePath() const;

private:
    // Start or stop; a start resumed at start-up leaves its first line to the next second.
    void toggleLogging(bool resumed);
    void startLogging(bool resumed);
    void writeLine(const std::string& line, const LocalDateTime& when);
    bool writeLogRecord(int record, int16_t value);
    int shownInterval() const;

    ProgramState& m_state;
    Host& m_host;
    std::string m_programFolder;
    LogMenuState m_menu;
    int m_errorTold = 0; // the log file's failure last told (errno), 0 after a line that was written
    long m_linesWritten = 0;
    bool m_lastWriteFailed = false;
    bool m_ran = false;
    std::string m_runFile;
    // The file and moment of the last data line written, so that a start
    // within that second does not log it again.
    std::string m_lastLineFile;
    std::optional<LocalDateTime> m_lastLineAt;
};

} // namespace vantrel
