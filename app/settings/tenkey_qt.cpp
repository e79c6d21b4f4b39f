/*
 * Builds the keypad window's controls and passes every button, typed key, Cancel, Escape and close
 * to the Keypad model, then redraws the four texts from the model's texts() after each step. The
 * three open methods let the model accept or refuse the item; only an accepted item shows, raises
 * and focuses the window. OK goes through pressOK, whose outcome decides both whether the window
 * hides and whether entryFinished is emitted. Cancel, Escape and the close box all call the
 * model's cancel before the window goes.
 */
#include "settings/tenkey_qt.h"

#include "platform/qt_host_qt.h"
#include "settings/setting_captions.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

namespace {

constexpr int kKeySize = 48;

QPushButton* key(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Keys come out 48 wide and at least 40 high.
    b->setMinimumSize(kKeySize, kKeySize - 8);
    // Without this a focused key would become the dialog's default button and Enter would click
    // that key instead of reaching typeKey as OK.
    b->setAutoDefault(false);
    return b;
}

QLabel* valueBox(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(120);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

SubDisp_Tenkey::SubDisp_Tenkey(Keypad& keypad, QWidget* parent) : QDialog(parent), m_keypad(keypad)
{
    setObjectName("SubDisp_Tenkey");
    setWindowTitle(toQt(std::string(kKeypadCaption)));
    setModal(false);

    auto* v = new QVBoxLayout(this);
    auto* info = new QGridLayout;
    info->addWidget(new QLabel("Current setting value", this), 0, 0);
    m_now = valueBox(this, "lblNow");
    info->addWidget(m_now, 0, 1);
    info->addWidget(new QLabel("Setting range", this), 1, 0);
    m_limit = valueBox(this, "lblLimit");
    // Some ranges are said in words ("Main setting low limit to main setting high limit").
    m_limit->setWordWrap(true);
    m_limit->setMinimumWidth(190);
    info->addWidget(m_limit, 1, 1);
    v->addLayout(info);

    m_entry = new QLineEdit(this);
    m_entry->setObjectName("txtNewSet");
    m_entry->setReadOnly(true); // keys go through the model
    m_entry->setAlignment(Qt::AlignRight);
    QFont big = m_entry->font();
    big.setPointSize(big.pointSize() + 4);
    m_entry->setFont(big);
    v->addWidget(m_entry);
    m_input = new QLabel(this);
    m_input->setObjectName("lblInput");
    // Never shown, but showTexts still keeps its text in step with the model's lblInput.
    m_input->hide();

    auto* keys = new QGridLayout;
    keys->setSpacing(4);
    for (int d = 0; d < 10; ++d) {
        m_digits[d] = key(this, QString("Ten_key(%1)").arg(d), QString::number(d));
        connect(m_digits[d], &QPushButton::clicked, this, [this, d] {
            m_keypad.pressDigit(d);
            showTexts();
        });
    }
    // Lays the digits out like a calculator: d=1 goes to row 2, column 0 and d=9 to row 0, column
    // 2, so 7 8 9 is the top row and 0 sits alone at the bottom left.
    for (int d = 1; d <= 9; ++d)
        keys->addWidget(m_digits[d], 2 - (d - 1) / 3, (d - 1) % 3);
    keys->addWidget(m_digits[0], 3, 0);
    QPushButton* sign = key(this, "cmdNot", "+/-");
    QPushButton* ce = key(this, "cmdCE", "CE");
    keys->addWidget(sign, 3, 1);
    keys->addWidget(ce, 3, 2);
    v->addLayout(keys);

    auto* actions = new QHBoxLayout;
    QPushButton* ok = key(this, "cmdOK", "OK");
    QPushButton* cancel = key(this, "cmdCAN", "Cancel");
    actions->addWidget(ok);
    actions->addWidget(cancel);
    v->addLayout(actions);

    connect(sign, &QPushButton::clicked, this, [this] {
        m_keypad.pressSign();
        showTexts();
    });
    connect(ce, &QPushButton::clicked, this, [this] {
        m_keypad.clear();
        showTexts();
    });
    connect(ok, &QPushButton::clicked, this, &SubDisp_Tenkey::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &SubDisp_Tenkey::cmdCAN_Click);

    // Keys typed while a button or the entry box has focus go to the entry.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The size is fixed once here, so later range texts wrap inside the set width of lblLimit
    // instead of widening the window.
    setFixedSize(sizeHint());
}

bool SubDisp_Tenkey::openRunPattern(int unit) { return showOpened(m_keypad.openRunPattern(unit)); }

bool SubDisp_Tenkey::openManualOutput(int unit) { return showOpened(m_keypad.openManualOutput(unit)); }

bool SubDisp_Tenkey::openSetting(int unit, int pattern, int code, int index, int timePart)
{
    return showOpened(m_keypad.openSetting(unit, pattern, code, index, timePart));
}

// A refused item returns false before anything is redrawn or shown, so the window keeps whatever
// it showed before.
bool SubDisp_Tenkey::showOpened(bool opened)
{
    if (!opened)
        return false;
    showTexts();
    show();
    raise();
    activateWindow();
    // Focus on the entry lets typed keys reach the event filter at once.
    m_entry->setFocus();
    return true;
}

void SubDisp_Tenkey::showTexts()
{
    const KeypadTexts& t = m_keypad.texts();
    m_now->setText(toQt(t.lblNow));
    m_limit->setText(toQt(t.lblLimit));
    m_entry->setText(toQt(t.txtNewSet));
    m_input->setText(toQt(t.lblInput));
    // An empty title from the model keeps the caption the window already has.
    if (!t.title.empty())
        setWindowTitle(toQt(t.title));
}

void SubDisp_Tenkey::cmdOK_Click() { finish(m_keypad.pressOK()); }

void SubDisp_Tenkey::cmdCAN_Click()
{
    m_keypad.cancel();
    showTexts();
    hide();
}

void SubDisp_Tenkey::finish(const KeypadOutcome& outcome)
{
    showTexts();
    // A refused value can leave the window open so the user can type again.
    if (outcome.closed)
        hide();
    // NoEntry emits nothing, so listeners only hear of stored, sent or refused values.
    if (outcome.result != KeypadResult::NoEntry)
        emit entryFinished(outcome);
}

// Enter and Escape return straight away because cmdOK_Click and cmdCAN_Click redraw the texts
// themselves. Keys with no single-character text (arrows, Tab, modifiers) and characters other
// than digits, '-' and '.' return false and keep their usual dialog handling.
bool SubDisp_Tenkey::typeKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: cmdOK_Click(); return true;
    case Qt::Key_Backspace: m_keypad.typeKey('\b'); break;
    case Qt::Key_Escape: cmdCAN_Click(); return true;
    default: {
        const QString text = event->text();
        if (text.size() != 1)
            return false;
        // A character outside Latin-1 converts to 0, which the test below rejects.
        const char c = text.at(0).toLatin1();
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
        m_keypad.typeKey(c);
        break;
    }
    }
    showTexts();
    return true;
}

bool SubDisp_Tenkey::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on every child, so a digit typed while a key button has focus goes to the model
    // and is consumed before that button sees it.
    if (event->type() == QEvent::KeyPress && typeKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void SubDisp_Tenkey::keyPressEvent(QKeyEvent* event)
{
    if (!typeKey(event))
        QDialog::keyPressEvent(event);
}

void SubDisp_Tenkey::closeEvent(QCloseEvent* event)
{
    m_keypad.cancel();
    showTexts();
    QDialog::closeEvent(event);
}

// Routes every reject through the Cancel path so the model is cancelled just as with the Cancel
// button.
void SubDisp_Tenkey::reject() { cmdCAN_Click(); }

} // namespace vantrel
