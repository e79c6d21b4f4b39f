/*
 * Implements the host interfaces with Qt: QtPrompter shows message boxes and file dialogs,
 * LocalWallClock reads the local time, and ProgressBarSink drives a progress bar that may be
 * absent. Each box-showing call of the prompter returns at once after setQuitting, and boxes take
 * as parent the window boxParent finds. Notices given before setParent supplies a window wait in
 * m_pendingNotices and are shown once the event loop turns. Standing notices are kept by key in
 * m_standing, so a newer text reuses the open box.
 */
#include "platform/qt_host_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

namespace vantrel {

// The byte length is passed, so the whole string is converted even if it holds a NUL.
QString toQt(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string fromQt(const QString& text) { return text.toUtf8().toStdString(); }

namespace {

QString titleOr(const std::string& title) { return title.empty() ? QString(kProgramTitle) : toQt(title); }

// Message texts use CR LF between lines; a label wants plain line breaks.
QString messageText(const std::string& text) { return toQt(text).replace("\r\n", "\n"); }

QString startPath(const FileDialogRequest& r)
{
    if (r.folder.empty())
        return toQt(r.fileName);
    return QDir(toQt(r.folder)).filePath(toQt(r.fileName));
}

// "description|pattern|description|pattern" as the program states its filters,
// in the form the file dialog reads: "description (pattern);;...".
QString dialogFilter(const std::string& filter)
{
    const QStringList parts = toQt(filter).split('|');
    QStringList out;
    // Pieces are taken two at a time and an odd trailing piece is dropped: "Text|*.txt|All|*"
    // gives "Text (*.txt);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + parts[i + 1] + ")";
    return out.join(";;");
}

// Paths and commands in a box can be copied out of it.
constexpr Qt::TextInteractionFlags kCopyableText = Qt::TextSelectableByMouse;

void prepareFileDialog(QFileDialog& dialog)
{
    // The pattern is part of the description already.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
}

} // namespace

QWidget* QtPrompter::boxParent() const
{
    // A box belongs to the window the user works in: over the main window it
    // would raise that one over the setting window that asked. Never a box
    // itself, which may go before the box it would hold.
    QWidget* active = QApplication::activeWindow();
    // Climbs from a message box to its parent's window until a window that is not a box, or none,
    // is left.
    while (active && qobject_cast<QMessageBox*>(active))
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    // A missing or hidden active window falls back to the prompter's own parent, which may be
    // null.
    return active && active->isVisible() ? active : m_parent;
}

void QtPrompter::message(const std::string& text, const std::string& title)
{
    if (m_quitting)
        return;
    QMessageBox box(QMessageBox::NoIcon, titleOr(title), messageText(text), QMessageBox::Ok, boxParent());
    box.setObjectName("messageBox");
    box.setTextInteractionFlags(kCopyableText);
    box.exec();
}

void QtPrompter::setParent(QWidget* parent)
{
    m_parent = parent;
    if (!parent || m_pendingNotices.empty())
        return;
    // The queue is moved into the lambda, so notices queued while it waits go into a new list.
    // Called from the lambda, notify and standingNotice reach the box code, as m_parent is set by
    // then. The parent is the timer's context, so the call is dropped if the parent goes first.
    QTimer::singleShot(0, parent, [this, notices = std::move(m_pendingNotices)] {
        for (const Pending& n : notices) {
            if (n.key.empty())
                notify(n.text, n.title);
            else
                standingNotice(n.key, n.text, n.title);
        }
    });
    // A moved-from vector is valid but not surely empty; clear makes it empty.
    m_pendingNotices.clear();
}

void QtPrompter::notify(const std::string& text, const std::string& title)
{
    if (m_quitting)
        return;
    if (!m_parent) {
        // An empty key marks a plain notice for the replay in setParent.
        m_pendingNotices.push_back({{}, text, title});
        return;
    }
    // open() returns at once instead of waiting like exec(); WA_DeleteOnClose frees the box once
    // it is answered.
    auto* box = new QMessageBox(QMessageBox::NoIcon, titleOr(title), messageText(text), QMessageBox::Ok, boxParent());
    box->setObjectName("noticeBox");
    box->setTextInteractionFlags(kCopyableText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void QtPrompter::standingNotice(const std::string& key, const std::string& text, const std::string& title)
{
    if (m_quitting)
        return;
    if (!m_parent) {
        // Only the newest queued notice of a key is kept: two notices of one key before start-up
        // show once.
        std::erase_if(m_pendingNotices, [&](const Pending& n) { return n.key == key; });
        m_pendingNotices.push_back({key, text, title});
        return;
    }
    // operator[] inserts a null QPointer for a new key; the QPointer also turns null once a closed
    // box has deleted itself, so a new box is made then.
    QPointer<QMessageBox>& box = m_standing[key];
    if (!box) {
        // Its parent is the prompter's own window, not the active one.
        box = new QMessageBox(QMessageBox::NoIcon, titleOr(title), messageText(text), QMessageBox::Ok, m_parent);
        box->setObjectName("standingNoticeBox");
        box->setTextInteractionFlags(kCopyableText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
    } else {
        // The open box of this key takes the new title and text instead of a second box opening.
        box->setWindowTitle(titleOr(title));
        box->setText(messageText(text));
    }
    box->show();
}

void QtPrompter::closeNotice(const std::string& key)
{
    // A notice still queued from start-up is dropped too, so it never shows after its state has
    // passed.
    std::erase_if(m_pendingNotices, [&](const Pending& n) { return n.key == key; });
    const auto it = m_standing.find(key);
    if (it == m_standing.end())
        return;
    // Null when the user has closed the box already.
    if (it->second)
        it->second->close(); // deletes itself
    m_standing.erase(it);
}

bool QtPrompter::askYesNo(const std::string& text, const std::string& title, QuestionIcon icon)
{
    if (m_quitting)
        return false;
    const QMessageBox::Icon shown = icon == QuestionIcon::Warning ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox box(shown, titleOr(title), messageText(text), QMessageBox::Yes | QMessageBox::No, boxParent());
    box.setObjectName("questionBox");
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompter::askChoice(const std::string& text, const std::string& yes, const std::string& no, QuestionIcon icon)
{
    if (m_quitting)
        return false;
    const QMessageBox::Icon shown = icon == QuestionIcon::Warning ? QMessageBox::Warning : QMessageBox::Question;
    QMessageBox box(shown, titleOr({}), messageText(text), QMessageBox::Yes | QMessageBox::No, boxParent());
    box.setObjectName("questionBox");
    // The buttons keep their Yes and No roles, so exec still returns Yes or No whatever captions
    // they show.
    box.button(QMessageBox::Yes)->setText(toQt(yes));
    box.button(QMessageBox::No)->setText(toQt(no));
    // The answer that destroys nothing is the one Enter gives.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtPrompter::saveFileName(const FileDialogRequest& r)
{
    if (m_quitting)
        return std::nullopt;
    QFileDialog dialog(boxParent(), toQt(r.title), startPath(r), dialogFilter(r.filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The program asks its own replace question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // setDefaultSuffix adds the extension only when the chosen name has none.
    if (!r.defaultExtension.empty())
        dialog.setDefaultSuffix(toQt(r.defaultExtension));
    // A cancel, or an accepted dialog with no file selected, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fromQt(dialog.selectedFiles().first());
}

std::optional<std::string> QtPrompter::openFileName(const FileDialogRequest& r)
{
    if (m_quitting)
        return std::nullopt;
    QFileDialog dialog(boxParent(), toQt(r.title), startPath(r), dialogFilter(r.filter));
    prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that already exists can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fromQt(dialog.selectedFiles().first());
}

LocalDateTime LocalWallClock::now()
{
    // Local time, so secondOfDay counts from local midnight.
    const QDateTime t = QDateTime::currentDateTime();
    const QDate d = t.date();
    const QTime h = t.time();
    return {d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second()};
}

void ProgressBarSink::setMaximum(int maximum)
{
    if (m_bar)
        m_bar->setMaximum(maximum);
}

void ProgressBarSink::setValue(int value)
{
    // The value is kept even above the bar's maximum while the bar shows at most full: value 120
    // with maximum 100 shows 100, and value() returns 120.
    m_value = value;
    if (m_bar)
        m_bar->setValue(std::min(value, m_bar->maximum()));
}

int ProgressBarSink::value() const { return m_value; }

void ProgressBarSink::setText(const std::string& text)
{
    if (!m_bar)
        return;
    // The text goes before the percentage ("Reading unit 3  45%"); an empty text restores the
    // plain format and hides the text.
    m_bar->setFormat(text.empty() ? QStringLiteral("%p%") : toQt(text) + QStringLiteral("  %p%"));
    m_bar->setTextVisible(!text.empty());
}

// Every pending event runs here, user input included, so a caller must expect windows to change
// during the call.
void yieldToWindowSystem() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace vantrel
