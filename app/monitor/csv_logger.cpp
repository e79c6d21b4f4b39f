#include "monitor/csv_logger.h"

#include "core/format_value.h"
#include "platform/binary_file.h"
#include "platform/date_format.h"
#include "platform/text_file.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vantrel {

namespace {

// A clock that went back by more than half a day has passed midnight (a small
// step back is a clock adjustment).
constexpr int kMidnightJump = kSecondsPerDay / 2;

bool sameSecond(const LocalDateTime& a, const LocalDateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.secondOfDay() == b.secondOfDay();
}

} // namespace

std::string defaultLogFileName(const LocalDateTime& when)
{
    return logFileDatePart(when) + logFileTimePart(when) + ".csv";
}

std::string logFileFailureNotice(const std::string& path, int error)
{
    return fileFailureNotice(path, error,
                             "Logging goes on: the lines are written again as soon as the file can be written.");
}

std::string logStatusText(const LogStatus& status)
{
    const std::string file = std::filesystem::path(status.runFile).filename().string();
    const std::string lines = std::to_string(status.linesWritten) + (status.linesWritten == 1 ? " line" : " lines");
    if (status.running) {
        std::string text =
            "Logging to " + file + " every " + std::to_string(status.intervalSec) + " s: " + lines + " written";
        if (status.writeFailing)
            text += " (the last line could not be written; trying again)";
        return text;
    }
    if (status.stoppedAfterRun)
        return "Logging stopped: " + lines + " written to " + file;
    return {};
}

std::string logStartHint(const LogMenuState& menu, const LogStatus& status)
{
    if (menu.LoginChecked)
        return "Stops logging.";
    if (!menu.LoginEnabled)
        return "Choose a file name first: User > Logging > File name > Select file or Default.";
    const std::string every = " every " + std::to_string(status.intervalSec) + " s.";
    if (menu.LognameDChecked)
        return "Starts logging to a new file named by the date and time," + every;
    return "Starts logging to " + std::filesystem::path(status.fileName).filename().string() + every;
}

std::string csvHeaderLines(const ProgramState& state)
{
    std::vector<std::string> fields = {"Date", "Recording time"};
    for (const auto& names : state.names) {
        fields.push_back("SV" + names.unit);
        fields.push_back("PV" + names.unit);
    }
    return quotedCsvLine({"PV of KV-310 "}) + quotedCsvLine(fields);
}

std::string csvDataLine(const ProgramState& state, const LocalDateTime& when)
{
    std::vector<std::string> fields = {formatShortDate(when), formatTime12(when)};
    for (size_t u = 0; u < kMaxUnits; ++u) {
        const int unit = static_cast<int>(u);
        const DeviceRow& d = state.devices[u];
        // A connected unit's pair is logged once both were read on the line as
        // it is open now: before that (and while the line is down) they are the
        // start's zeros or what it held before the loss, so the fields stay empty.
        const bool connected = unit < state.conditions.UnitCount;
        const bool unread = connected && (lineDown(state) || !pvSvReadSinceOpen(d));
        fields.push_back(unread ? std::string() : FormatValue(state, ValueKind::Input, d.SV, unit));
        fields.push_back(unread ? std::string() : FormatValue(state, ValueKind::Input, d.PV, unit));
    }
    return quotedCsvLine(fields);
}

CsvLogger::CsvLogger(ProgramState& state, Host& host, std::string programFolder)
    : m_state(state), m_host(host), m_programFolder(std::move(programFolder))
{}

std::string CsvLogger::loggingFolder() const { return (std::filesystem::path(m_programFolder) / "Logging").string(); }

std::string CsvLogger::chartFilePath() const
{
    return (std::filesystem::path(m_programFolder) / "KV3CHART.DAT").string();
}

LogStatus CsvLogger::status() const
{
    LogStatus s;
    s.running = m_menu.LoginChecked;
    s.stoppedAfterRun = m_ran && !m_menu.LoginChecked;
    s.fileName = m_state.log.LogFileName;
    s.runFile = m_runFile;
    s.intervalSec = shownInterval();
    s.linesWritten = m_linesWritten;
    s.writeFailing = m_lastWriteFailed;
    return s;
}

int CsvLogger::shownInterval() const { return std::clamp<int>(m_menu.ShownInterval, kLogMinInterval, kLogMaxInterval); }

bool CsvLogger::writeLogRecord(int record, int16_t value)
{
    // A read-only program folder keeps none of the logging settings (said at start).
    if (m_state.ReadOnlyFolder)
        return true;
    if (writeChartRecord16(chartFilePath(), record, value))
        return true;
    m_host.prompter->message(kFileFailureText);
    return false;
}

void CsvLogger::mainWindowLoaded()
{
    m_menu.LoginChecked = false;
    m_menu.LoginEnabled = !m_state.log.LogFileName.empty();
}

void CsvLogger::mnulogin_Click() { toggleLogging(false); }

void CsvLogger::toggleLogging(bool resumed)
{
    LogState& log = m_state.log;
    LogMenuState& menu = m_menu;
    if (!menu.LoginChecked && !menu.LoginEnabled)
        return; // a disabled entry cannot be clicked
    menu.LoginChecked = !menu.LoginChecked;
    if (!menu.LoginChecked) {
        menu.TimerOn = false;
        menu.LognameEnabled = true;
        menu.LogitvEnabled = true;
        log.LoggingActive = false;
        m_errorTold = 0; // a new start tells a failure again
    } else {
        startLogging(resumed);
    }
    writeLogRecord(kLogActiveRecord, log.LoggingActive ? 1 : 0);
}

void CsvLogger::startLogging(bool resumed)
{
    LogState& log = m_state.log;
    const LocalDateTime now = m_host.clock->now();
    if (m_menu.LognameDChecked)
        log.LogFileName = (std::filesystem::path(loggingFolder()) / defaultLogFileName(now)).string();
    log.LoggingActive = true;
    m_ran = true;
    m_runFile = log.LogFileName;
    m_linesWritten = 0;
    m_lastWriteFailed = false;

    // This second may be in the file already: the run that ended may have
    // logged it just before (a default name holds a whole minute, a chosen file
    // is appended to), or a run stopped and started again within it. Resumed,
    // nothing has been read yet either. Its line is left to the next second;
    // the file gets its header now.
    const int second = now.secondOfDay();
    const bool secondTaken =
        resumed || (m_lastLineFile == log.LogFileName && m_lastLineAt && sameSecond(*m_lastLineAt, now));
    // A line that cannot be written does not stop logging: the next due line
    // is tried again, and the gap shows in the times.
    writeLine(secondTaken ? std::string() : csvDataLine(m_state, now), now);

    log.NextLogTime = second + (secondTaken ? 1 : shownInterval());
    // The wrap flag is set here too, or a start late in the day would log at once.
    log.LogDayWrap = log.NextLogTime >= kSecondsPerDay;
    if (log.NextLogTime >= kSecondsPerDay)
        log.NextLogTime -= kSecondsPerDay;
    log.LastCheckSecond = second;

    m_menu.TimerOn = true;
    m_menu.LognameEnabled = false;
    m_menu.LogitvEnabled = false;
}

void CsvLogger::tmrLogitv_Timer()
{
    LogState& log = m_state.log;
    if (!m_menu.TimerOn)
        return;
    const LocalDateTime when = m_host.clock->now();
    const int now = when.secondOfDay();
    const int interval = shownInterval();

    // Midnight passed since the last check: a wrapped due time is now today's;
    // an unwrapped one belonged to yesterday and was missed.
    bool overdue = false;
    if (log.LastCheckSecond >= 0 && now + kMidnightJump < log.LastCheckSecond) {
        if (log.LogDayWrap)
            log.LogDayWrap = false;
        else
            overdue = true;
    }
    // The flag belongs to one second. The check that wrote may have been the
    // last one of its second (the tick was held up by the line), so a new
    // second clears it here, or the next due second would be taken as written.
    if (now != log.LastCheckSecond)
        log.LoggedThisSecond = false;
    log.LastCheckSecond = now;

    if (log.NextLogTime != now) {
        if (!overdue && (log.NextLogTime > now || log.LogDayWrap)) {
            log.LoggedThisSecond = false;
            return;
        }
        log.NextLogTime = now + interval;
        if (log.NextLogTime > kSecondsPerDay - 1) {
            log.NextLogTime -= kSecondsPerDay;
            log.LogDayWrap = true;
        }
    } else {
        if (log.LoggedThisSecond)
            return;
        log.NextLogTime = now + interval;
        if (log.NextLogTime > kSecondsPerDay - 1) {
            log.NextLogTime -= kSecondsPerDay;
            log.LogDayWrap = true;
        } else {
            log.LogDayWrap = false;
        }
    }

    log.LoggedThisSecond = true;
    writeLine(csvDataLine(m_state, when), when);
}

// An empty line writes only the header, into a new or empty file.
void CsvLogger::writeLine(const std::string& line, const LocalDateTime& when)
{
    LogState& log = m_state.log;
    const std::string header = csvHeaderLines(m_state);
    FileWrite written;
    if (!m_menu.LognameDChecked && log.ReplaceChosenFile) {
        // Until a replacement has worked the agreement still stands.
        written = replaceFile(log.LogFileName, header + line);
        if (written)
            log.ReplaceChosenFile = false; // the agreement covered one replacement
    } else {
        // A file of an earlier run (same minute, or the same chosen file) keeps
        // its lines; the header goes first into a new or empty file.
        written = appendToFile(log.LogFileName, line, header);
    }
    m_lastWriteFailed = !written;
    if (written && !line.empty()) {
        ++m_linesWritten;
        m_lastLineFile = log.LogFileName;
        m_lastLineAt = when;
    }
    // The logging timer must go on while the box is up, or no line would be
    // written until it is answered.
    if (failureToTell(m_errorTold, written))
        m_host.prompter->notify(logFileFailureNotice(log.LogFileName, written.error));
}

void CsvLogger::mnuLognameD_Click()
{
    LogMenuState& menu = m_menu;
    if (!menu.LognameEnabled)
        return;
    menu.LoginEnabled = true;
    menu.LognameSChecked = false;
    menu.LognameDChecked = true;
    m_state.log.LogNameMode = 1;
    writeLogRecord(kLogNameModeRecord, 1);
}

void CsvLogger::mnuLognameS_Click()
{
    LogState& log = m_state.log;
    if (!m_menu.LognameEnabled)
        return;
    for (;;) {
        m_menu.LognameDChecked = false;
        m_menu.LognameSChecked = true;
        log.LogNameMode = 0;
        writeLogRecord(kLogNameModeRecord, 0);

        FileDialogRequest request;
        request.folder = loggingFolder();
        request.fileName = log.LogFileName;
        request.filter = kLogFileFilter;
        request.defaultExtension = "csv";
        const auto chosen = m_host.prompter->saveFileName(request);
        if (!chosen || chosen->empty()) {
            // Logging cannot start without a file.
            m_menu.LoginEnabled = false;
            log.LogFileName.clear();
            log.ReplaceChosenFile = false;
            return;
        }
        log.LogFileName = *chosen;
        m_menu.LoginEnabled = true;
        log.ReplaceChosenFile = false;
        if (!fileExists(*chosen))
            return;
        if (m_host.prompter->askYesNo(kLogReplaceQuestion, {}, QuestionIcon::Warning)) {
            log.ReplaceChosenFile = true;
            return;
        }
    }
}

void CsvLogger::mnuLogitv_Click()
{
    if (m_menu.LogitvEnabled)
        m_menu.IntervalFrameVisible = true;
}

void CsvLogger::setShownInterval(int seconds)
{
    m_menu.ShownInterval = static_cast<int16_t>(std::clamp(seconds, kLogMinInterval, kLogMaxInterval));
}

void CsvLogger::cmdLogitvOK_Click()
{
    m_state.log.LogInterval = static_cast<int16_t>(shownInterval());
    if (writeLogRecord(kLogIntervalRecord, m_state.log.LogInterval))
        m_menu.IntervalFrameVisible = false;
}

void CsvLogger::resumeLogging(const std::function<void()>& loadNames)
{
    LogState& log = m_state.log;
    setShownInterval(log.LogInterval);
    if (log.LogNameMode == 0 && log.LoggingActive) {
        mnuLognameS_Click();
        if (loadNames)
            loadNames();
        if (!fileExists(log.LogFileName)) {
            m_host.prompter->message(kLoggingStoppedMessage);
            log.LoggingActive = false;
            return;
        }
        toggleLogging(true);
    } else if (log.LogNameMode == 1) {
        mnuLognameD_Click();
        // The default name is in the read-only program folder: the user may
        // start logging into a file chosen elsewhere.
        if (log.LoggingActive && !m_state.ReadOnlyFolder) {
            if (loadNames)
                loadNames();
            toggleLogging(true);
        }
    }
}

} // namespace vantrel
