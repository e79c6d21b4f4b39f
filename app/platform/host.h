// What the program's logic needs from the window system and the machine,
// as small interfaces: the Qt side implements them, tests use fakes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

struct LocalDateTime {
    int year = 2000, month = 1, day = 1; // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int secondOfDay() const { return hour * 3600 + minute * 60 + second; }
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual LocalDateTime now() = 0;
};

struct FileDialogRequest {
    std::string title;
    std::string folder;   // initial folder
    std::string fileName; // proposed name
    std::string filter;   // "description|pattern", pairs joined by "|"
    std::string defaultExtension;
};

// The icon of a Yes/No box: a question mark for a confirmation, a warning
// where the answer Yes destroys something (replacing a file).
enum class QuestionIcon { Question, Warning };

// Message boxes and file dialogs. Texts are UTF-8; the program's title is the
// box title unless one is given.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void message(const std::string& text, const std::string& title = {}) = 0; // OK only
    // An OK box that does not wait for its answer: the caller and every timer
    // go on at once (a failure found inside the polling tick must not hold
    // the line). The default waits like message().
    virtual void notify(const std::string& text, const std::string& title = {}) { message(text, title); }
    // A notice of a state that passes (the line lost): it blocks no window, a
    // newer one with the same key takes its place, and closeNotice takes it
    // away once the state has passed. The default is a notice that stays.
    virtual void standingNotice(const std::string& key, const std::string& text, const std::string& title = {})
    {
        (void)key;
        notify(text, title);
    }
    virtual void closeNotice(const std::string& key) { (void)key; }
    virtual bool askYesNo(const std::string& text, const std::string& title = {},
                          QuestionIcon icon = QuestionIcon::Question) = 0;
    // A two-answer question whose buttons name what each answer does; true
    // for `yes`. The default asks it as a plain Yes/No question.
    virtual bool askChoice(const std::string& text, const std::string& yes, const std::string& no,
                           QuestionIcon icon = QuestionIcon::Question)
    {
        (void)yes;
        (void)no;
        return askYesNo(text, {}, icon);
    }
    virtual std::optional<std::string> saveFileName(const FileDialogRequest& request) = 0; // nullopt = cancel
    virtual std::optional<std::string> openFileName(const FileDialogRequest& request) = 0;
};

// Progress of a long job (a bar with a maximum).
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual int value() const = 0;
    // What the work is at ("Reading unit 3 (Kiln): monitor values"); empty for none.
    virtual void setText(const std::string& text) { (void)text; }
};

// What the window system gives the program's logic: boxes and file dialogs,
// and the clock.
struct Host {
    Prompter* prompter = nullptr;
    WallClock* clock = nullptr;
};

} // namespace vantrel
