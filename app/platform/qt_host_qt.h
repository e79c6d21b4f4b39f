// The window system's side of the host interfaces: message boxes and file
// dialogs, the local clock, progress bars and yielding.
#pragma once

#include "platform/host.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QProgressBar;
class QWidget;

namespace vantrel {

inline const char* const kProgramTitle = "Vantrel";

class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    // Notices given while there was no parent (start-up) open now, once the
    // event loop turns: a box opened before the main window would end up behind it.
    void setParent(QWidget* parent);
    // The program is ending on a signal: no box waits for an answer any more
    // (messages are dropped, questions answered No, file dialogs cancelled).
    void setQuitting() { m_quitting = true; }
    void message(const std::string& text, const std::string& title = {}) override;
    // A window-modal box opened without a nested event loop; it deletes
    // itself when answered.
    void notify(const std::string& text, const std::string& title = {}) override;
    // A box without modality, beside the windows; the newest of a key only.
    void standingNotice(const std::string& key, const std::string& text, const std::string& title = {}) override;
    void closeNotice(const std::string& key) override;
    bool askYesNo(const std::string& text, const std::string& title = {},
                  QuestionIcon icon = QuestionIcon::Question) override;
    bool askChoice(const std::string& text, const std::string& yes, const std::string& no,
                   QuestionIcon icon = QuestionIcon::Question) override;
    std::optional<std::string> saveFileName(const FileDialogRequest& request) override;
    std::optional<std::string> openFileName(const FileDialogRequest& request) override;

private:
    QWidget* boxParent() const;

    QWidget* m_parent;
    bool m_quitting = false;
    struct Pending {
        std::string key; // empty: an ordinary notice
        std::string text, title;
    };
    std::vector<Pending> m_pendingNotices;
    std::map<std::string, QPointer<QMessageBox>> m_standing;
};

class LocalWallClock final : public WallClock {
public:
    LocalDateTime now() override;
};

// A progress bar seen through ProgressSink; the bar may be swapped or absent.
class ProgressBarSink final : public ProgressSink {
public:
    explicit ProgressBarSink(QProgressBar* bar = nullptr) : m_bar(bar) {}
    void setBar(QProgressBar* bar) { m_bar = bar; }
    void setMaximum(int maximum) override;
    void setValue(int value) override;
    int value() const override;
    void setText(const std::string& text) override;

private:
    QProgressBar* m_bar;
    int m_value = 0;
};

// Lets pending window events run; used between requests of long jobs.
void yieldToWindowSystem();

QString toQt(const std::string& utf8);
std::string fromQt(const QString& text);

} // namespace vantrel
