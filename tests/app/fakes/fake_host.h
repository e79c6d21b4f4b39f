// Fakes of the window side for logic tests: a settable wall clock and a
// scripted Prompter that records every box and dialog and answers from queues.
// FakeHost wires both into a Host.
#pragma once

#include "device/line_messages.h"
#include "device/line_owner.h"
#include "platform/host.h"
#include "settings/write_text.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

class FakeWallClock final : public WallClock {
public:
    LocalDateTime time{2026, 12, 12, 9, 7, 0};

    LocalDateTime now() override { return time; }

    void set(int year, int month, int day, int hour, int minute, int second)
    {
        time = {year, month, day, hour, minute, second};
    }
    // Moves on by whole seconds, carrying into the date (days of the proleptic
    // Gregorian calendar).
    void advanceSeconds(long seconds)
    {
        long total = time.secondOfDay() + seconds;
        long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
        total -= days * 86400;
        time.hour = static_cast<int>(total / 3600);
        time.minute = static_cast<int>(total / 60 % 60);
        time.second = static_cast<int>(total % 60);
        for (; days > 0; --days)
            nextDay();
        for (; days < 0; ++days)
            previousDay();
    }

private:
    static int daysInMonth(int y, int m)
    {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return m == 2 && leap ? 29 : days[m - 1];
    }
    void nextDay()
    {
        if (++time.day > daysInMonth(time.year, time.month)) {
            time.day = 1;
            if (++time.month > 12)
                time.month = 1, ++time.year;
        }
    }
    void previousDay()
    {
        if (--time.day < 1) {
            if (--time.month < 1)
                time.month = 12, --time.year;
            time.day = daysInMonth(time.year, time.month);
        }
    }
};

class ScriptedPrompter final : public Prompter {
public:
    struct Box {
        std::string text, title;
        QuestionIcon icon = QuestionIcon::Question; // Yes/No boxes only
        std::string yes = "Yes", no = "No";         // the questions' buttons
    };

    // What was shown, in order.
    std::vector<Box> messages;                   // OK boxes
    std::vector<Box> notices;                    // OK boxes nobody waits for, standing ones too
    std::map<std::string, std::string> standing; // key -> text, while shown
    std::vector<std::string> closedNotices;      // keys, in order
    std::vector<Box> questions;                  // Yes/No boxes
    std::vector<FileDialogRequest> saveDialogs;
    std::vector<FileDialogRequest> openDialogs;

    // Answers, used front first. An empty queue answers with the default and
    // counts the question as unanswered, so a test can see a surprise box.
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<std::string>> openAnswers;
    bool defaultYesNo = false; // and cancel for the file dialogs
    int unanswered = 0;

    void message(const std::string& text, const std::string& title = {}) override { messages.push_back({text, title}); }
    void notify(const std::string& text, const std::string& title = {}) override { notices.push_back({text, title}); }
    void standingNotice(const std::string& key, const std::string& text, const std::string& title = {}) override
    {
        notices.push_back({text, title});
        standing[key] = text;
    }
    void closeNotice(const std::string& key) override
    {
        if (standing.erase(key) > 0)
            closedNotices.push_back(key);
    }
    bool askYesNo(const std::string& text, const std::string& title = {},
                  QuestionIcon icon = QuestionIcon::Question) override
    {
        questions.push_back({text, title, icon});
        return next(yesNoAnswers, defaultYesNo);
    }
    bool askChoice(const std::string& text, const std::string& yes, const std::string& no,
                   QuestionIcon icon = QuestionIcon::Question) override
    {
        questions.push_back({text, {}, icon, yes, no});
        return next(yesNoAnswers, defaultYesNo);
    }
    std::optional<std::string> saveFileName(const FileDialogRequest& request) override
    {
        saveDialogs.push_back(request);
        return next(saveAnswers, std::optional<std::string>{});
    }
    std::optional<std::string> openFileName(const FileDialogRequest& request) override
    {
        openDialogs.push_back(request);
        return next(openAnswers, std::optional<std::string>{});
    }

    std::vector<std::string> messageTexts() const { return texts(messages); }
    std::vector<std::string> noticeTexts() const { return texts(notices); }

private:
    static std::vector<std::string> texts(const std::vector<Box>& boxes)
    {
        std::vector<std::string> out;
        for (const auto& box : boxes)
            out.push_back(box.text);
        return out;
    }
    template <typename T> T next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty()) {
            ++unanswered;
            return fallback;
        }
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// A Host whose clock and prompter are the fakes above; the redraws and ends
// of the program its line events call for are counted.
struct FakeHost {
    FakeWallClock clock;
    ScriptedPrompter prompter;
    int monitorRedraws = 0;
    int settingRedraws = 0;
    int quits = 0;
    Host host;

    FakeHost()
    {
        host.prompter = &prompter;
        host.clock = &clock;
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;
};

// The window side of the line's events as a test sees it: redraws counted in
// the FakeHost, every write and job recorded.
struct RecordingEvents final : LineEvents {
    explicit RecordingEvents(FakeHost& fake) : fake(fake) {}
    FakeHost& fake;
    std::vector<std::pair<WriteRequest, WriteEnd>> writesEnded;
    int writesStarted = 0;
    std::vector<LineJob> jobsStarted;
    std::vector<JobOutcome> jobsEnded;
    std::vector<LineState> lineChanges;
    int progressEvents = 0;
    int lastProgress = 0, lastMaximum = 0;
    std::string lastProgressText;

    void monitorRead() override { ++fake.monitorRedraws; }
    void settingsChanged(int) override { ++fake.settingRedraws; }
    void writeStarted(const WriteRequest&) override { ++writesStarted; }
    void writeEnded(const WriteRequest& write, WriteEnd end) override
    {
        writesEnded.emplace_back(write, end);
        if (end == WriteEnd::Done && write.RefreshAfterWrite)
            ++fake.settingRedraws;
    }
    void lineChanged(const LineState& line, bool) override { lineChanges.push_back(line); }
    void jobStarted(const LineJob& job) override { jobsStarted.push_back(job); }
    void jobProgress(const LineJob&, int value, int maximum, const std::string& text) override
    {
        ++progressEvents;
        lastProgress = value;
        lastMaximum = maximum;
        lastProgressText = text;
    }
    void jobEnded(const JobOutcome& outcome) override { jobsEnded.push_back(outcome); }
};

// Redraws as a window would make them on the line's events.
struct RedrawEvents final : LineEvents {
    std::function<void()> monitor;  // the monitor views
    std::function<void()> settings; // the setting window
    std::function<void()> pass;     // a pass's end (publishing)
    void monitorRead() override
    {
        if (monitor)
            monitor();
    }
    void passRead() override
    {
        if (pass)
            pass();
    }
    void settingsChanged(int) override
    {
        if (settings)
            settings();
    }
    void writeEnded(const WriteRequest& write, WriteEnd end) override
    {
        if (end == WriteEnd::Done && write.RefreshAfterWrite && settings)
            settings();
    }
};

// The line's owner with the fake window side listening: the events recorded,
// the line's boxes shown (as notices) through the scripted prompter.
struct FakeLineOwner {
    FakeLineOwner(ProgramState& state, FakeHost& fake)
        : owner(state), events(fake), boxes(state, fake.prompter, writeText)
    {
        boxes.endProgram = [&fake] { ++fake.quits; };
        owner.listen(events);
        owner.listen(boxes);
    }
    FakeLineOwner(const FakeLineOwner&) = delete;
    FakeLineOwner& operator=(const FakeLineOwner&) = delete;
    operator LineOwner&() { return owner; }
    LineOwner* operator->() { return &owner; }

    LineOwner owner;
    RecordingEvents events;
    LineMessageBoxes boxes;
};

// The newest write ends as the polling tick ends it on an ACK; nothing when none waits.
inline void writeSent(LineOwner& owner)
{
    if (const WriteRequest* write = owner.pendingWrite())
        owner.endWrite(write->Id, WriteEnd::Done);
}

} // namespace vantrel::test
