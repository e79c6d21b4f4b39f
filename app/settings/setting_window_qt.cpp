/*
 * The setting window for one unit and one pattern, laid out on four tabbed pages of value labels
 * and drop-downs named after setting codes. As the pages are built, each control is recorded three
 * ways: by full object name (`m_labels`, `m_choices`), by base name together with its captions
 * (`m_byBase`), and each frame by name (`m_frames`). A redraw takes the `SettingDisplay` that the
 * model's `SetDispUpDate` computes and pushes it through those maps. Choosing a unit runs a
 * receive through the hooks, and a `ReceiveWatch` on the line owner disables the pages while the
 * shown unit is being read. Labels open the shared keypad, and drop-down changes go through
 * `ChangeChoice`.
 */
#include "settings/setting_window_qt.h"

#include "core/pattern_profile.h"
#include "core/setting_codes.h"
#include "device/device_commands.h"
#include "platform/qt_host_qt.h"
#include "settings/setting_captions.h"
#include "settings/setting_window_model.h"
#include "settings/tenkey_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <set>

namespace vantrel {

namespace SC = SettingCode;

// picSprog: the chosen pattern's SV profile over its ten steps.
class SettingProfileView final : public QWidget {
public:
    SettingProfileView(ProgramState& state, QWidget* parent) : QWidget(parent), m_state(state)
    {
        setObjectName("picSprog");
        setMinimumHeight(110);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Only stores the unit and pattern and schedules a paint, so `lines()` changes when
    // `paintEvent` runs, not when this returns.
    void show(int unit, int pattern)
    {
        m_unit = unit;
        m_pattern = pattern;
        update();
    }
    // The lines as last drawn, in the widget's pixels.
    const std::vector<ProfileLine>& lines() const { return m_lines; }

protected:
    // The dividers sit at width*s/kSteps for s from 1 to kSteps-1, so the outer edges get none; a
    // width of 500 over ten steps puts them at x=50, 100, …, 450.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(QColor(210, 210, 210), 1, Qt::DotLine));
        for (int s = 1; s < kSteps; ++s) {
            const int x = width() * s / kSteps;
            p.drawLine(x, 0, x, height());
        }
        p.setPen(QPen(Qt::darkGray));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // Rebuilt on every paint from the current size, so a resize redraws the profile to fit.
        // Using height()-1 makes the bottom of the scale the last pixel row inside the border.
        const ProfileGeometry geometry{static_cast<double>(width()), static_cast<double>(height() - 1), 1.0};
        m_lines = DrawPatternProfile(m_state, m_unit, m_pattern, geometry);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 160), 2));
        // Any profile point that falls outside the widget is cut at its edge instead of being
        // drawn over neighbouring controls.
        p.setClipRect(rect());
        for (const ProfileLine& l : m_lines)
            p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
    }

private:
    ProgramState& m_state;
    int m_unit = 0;
    int m_pattern = 0;
    std::vector<ProfileLine> m_lines;
};

namespace {

// Every numeric label gets this fixed size, so the columns of the step and block grids line up.
constexpr int kLabelWidth = 54;
constexpr int kLabelHeight = 20;
constexpr int kCaptionWidth = 190; // row captions of the step and block grids
constexpr int kWidth = 1320;
constexpr int kHeight = 720;
constexpr int kFrameAllowance = 40; // title bar and frame around the window's own size
const char* const kLabelHint = "Double-click (or Enter) to change";

// Built with an explicit length because a `string_view` caption carries no terminating null.
QString captionOf(int code)
{
    const std::string_view caption = settingCaption(code);
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

QLabel* columnHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Hidden by a rule (the control or its frame), whichever page is in front.
bool hiddenOnItsPage(QWidget* w)
{
    for (; w && !qobject_cast<QScrollArea*>(w); w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget()))
            return true;
    return false;
}

// Resizable, so the page takes the area's width when there is room and scrolls when the window is
// smaller than the page.
QWidget* scrolled(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

namespace {

// Passes on the start of only the four job kinds that read settings into the held values. Every
// job end is passed on, and the window's end callback picks out its own job by id.
class ReceiveWatch final : public LineEvents {
public:
    ReceiveWatch(std::function<void(const LineJob&)> started, std::function<void(const JobOutcome&)> ended)
        : m_started(std::move(started)), m_ended(std::move(ended))
    {}
    void jobStarted(const LineJob& job) override
    {
        switch (job.kind) {
        case PendingJobValue::Receive:
        case PendingJobValue::SettingsRead:
        case PendingJobValue::StartupRead:
        case PendingJobValue::Copy: m_started(job); break;
        default: break;
        }
    }
    void jobEnded(const JobOutcome& outcome) override { m_ended(outcome); }

private:
    std::function<void(const LineJob&)> m_started;
    std::function<void(const JobOutcome&)> m_ended;
};

} // namespace

// The menus and the top row are built before the pages. The pages are built before any redraw,
// because `SetDispUpDate` reads `m_picSprog`'s size.
SubDisp_Set::SubDisp_Set(ProgramState& state, LineOwner& owner, Prompter& prompter, SubDisp_Tenkey& keypad,
                         SettingWindowHooks& hooks, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_owner(owner), m_prompter(prompter), m_keypad(keypad), m_hooks(hooks)
{
    setObjectName("SubDisp_Set");
    setWindowTitle("KV-310 The setting screen");
    setWindowFlag(Qt::Window);
    // Labels are selected by the dynamic properties `setting` and `outOfRange`, which
    // `settingLabel` and `markOutOfRange` set.
    setStyleSheet("QLabel[setting=\"true\"] { background: white; }"
                  "QLabel[setting=\"true\"]:focus { border: 2px solid #2a62c9; }"
                  "QLabel[setting=\"true\"]:disabled { background: #e4e4e4; }"
                  // A stored value the unit would refuse: shown as held, in red.
                  "QLabel[setting=\"true\"][outOfRange=\"true\"] { background: #ffd6d6; color: #b00000; }");
    buildMenus();

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Channel", central));
    m_cmbName = new QComboBox(central);
    m_cmbName->setObjectName("cmbName");
    m_cmbName->setMinimumWidth(150);
    top->addWidget(m_cmbName);
    top->addSpacing(8);
    top->addWidget(new QLabel("Pattern", central));
    m_cmbSelptn = new QComboBox(central);
    m_cmbSelptn->setObjectName("cmbSelptn");
    for (int p = 0; p < kPatterns; ++p)
        m_cmbSelptn->addItem(QString("Pattern %1").arg(p));
    top->addWidget(m_cmbSelptn);
    top->addSpacing(8);

    auto* frmStatus = new QGroupBox(central);
    frmStatus->setObjectName("frmStatus");
    auto* statusLayout = new QHBoxLayout(frmStatus);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    m_lblStatus = new QLabel(frmStatus);
    m_lblStatus->setObjectName("lblStatus");
    m_lblStatus->setMinimumWidth(230);
    statusLayout->addWidget(m_lblStatus);
    top->addWidget(frmStatus);

    m_frmComerrSet = new QGroupBox(central);
    m_frmComerrSet->setObjectName("frmComerrSet");
    m_frmComerrSet->setStyleSheet("QGroupBox#frmComerrSet { background: #f3c0c0; }");
    auto* errLayout = new QHBoxLayout(m_frmComerrSet);
    errLayout->setContentsMargins(6, 2, 6, 2);
    auto* lblComerr4 = new QLabel("Error in the communication of KV-310 to be choosing.", m_frmComerrSet);
    lblComerr4->setObjectName("lblComerr4");
    lblComerr4->setStyleSheet("color: #a00000; font-weight: bold;");
    errLayout->addWidget(lblComerr4);
    top->addWidget(m_frmComerrSet);
    // Hidden until `refreshCommError` finds the shown unit's communication failed.
    m_frmComerrSet->hide();

    m_txtSetWait = new QLabel("During setting value update.\nWait for a moment", central);
    m_txtSetWait->setObjectName("txtSetWait");
    m_txtSetWait->setFrameShape(QFrame::Box);
    m_txtSetWait->setStyleSheet("background: #fff6b0; padding: 1px 6px;");
    top->addWidget(m_txtSetWait);
    // Hidden until `showSetWait` is called with true.
    m_txtSetWait->hide();
    top->addStretch(1);
    v->addLayout(top);

    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName("SSTab1");
    m_tabs->addTab(scrolled(buildPatternPage()), "The pattern");
    m_tabs->addTab(scrolled(buildBlockPage()), "The block");
    m_tabs->addTab(scrolled(buildAttachedPage()), "Attached function");
    m_tabs->addTab(scrolled(buildFixedPage()), "Fixed value parameter");
    v->addWidget(m_tabs, 1);
    setCentralWidget(central);

    // `activated` fires only on a user choice. The `setCurrentIndex` calls in `open` therefore
    // start no receive, and `open` calls `unitChosen` itself.
    connect(m_cmbName, qOverload<int>(&QComboBox::activated), this, [this](int unit) { unitChosen(unit); });
    // Each start of a watched job replaces `m_receiveJob`, whatever its unit, so an earlier job's
    // end no longer matches the id and is ignored. `showReceiving` decides by unit whether the
    // pages are locked.
    m_receiveWatch = std::make_unique<ReceiveWatch>(
        [this](const LineJob& job) {
            m_receiveJob = job;
            showReceiving();
        },
        [this](const JobOutcome& outcome) {
            if (!m_receiveJob || m_receiveJob->id != outcome.job.id)
                return;
            m_receiveJob.reset();
            SetDispUpDate();
        });
    // Paired with `unlisten` in the destructor, so the owner never keeps a listener that has gone
    // with this window.
    m_owner.listen(*m_receiveWatch);
    // A pattern change only redraws; patterns are never received on their own.
    connect(m_cmbSelptn, qOverload<int>(&QComboBox::activated), this, [this](int) { SetDispUpDate(); });
    connect(&m_keypad, &SubDisp_Tenkey::entryFinished, this,
            [this](const KeypadOutcome& outcome) { keypadFinished(outcome); });
    // Wide enough for the attached-function page with its longest choices in
    // full, and no taller than the screen leaves room for with its title bar
    // and frame: a smaller screen scrolls the page instead.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the fallback rectangle gives exactly kWidth by kHeight. For an available
    // 1280×600 the window becomes 1280×560, the 40-pixel allowance being left for the frame.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight + kFrameAllowance);
    resize(std::min(kWidth, room.width()), std::min(kHeight, room.height() - kFrameAllowance));
}

SubDisp_Set::~SubDisp_Set()
{
    // Runs in the body, before the `unique_ptr` member destroys the watch.
    m_owner.unlisten(*m_receiveWatch);
    // The keypad outlives this window: it goes back to where it came from.
    if (m_keypad.parentWidget() == this)
        m_keypad.setParent(m_keypadHome, m_keypad.windowFlags());
}

void SubDisp_Set::buildMenus()
{
    // Each action is captured by value, because the lambdas passed in become temporary
    // `std::function` objects that are gone once `entry` returns.
    auto entry = [this](QMenu* menu, const char* name, const char* text, const std::function<void()>& action) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [action] { action(); });
        return a;
    };
    QMenu* file = menuBar()->addMenu("File(&F)");
    file->setObjectName("mnuFI");
    entry(file, "mnupsel", "Printer Selection(&S)", [this] { m_hooks.choosePrinter(this); });
    entry(file, "mnuPrint", "Print(&P)", [this] { m_hooks.printWindow(this); });
    file->addSeparator();
    entry(file, "mnuEnd", "End of the setting screen(&E)", [this] { close(); });

    QMenu* screen = menuBar()->addMenu("Screen(&D)");
    screen->setObjectName("mnuDisp");
    entry(screen, "mnunom", "Normal view(&W)", [this] { showNormal(); });
    entry(screen, "mnuMin", "Min(&N)", [this] { showMinimized(); });
    entry(screen, "mnuMax", "Full screen(&X)", [this] { showMaximized(); });

    QMenu* user = menuBar()->addMenu("User(&U)");
    user->setObjectName("mnuUSE");
    entry(user, "mnuDevCopy", "Unit-to-unit setting value copy(&J)", [this] { m_hooks.openUnitCopy(); });
    entry(user, "mnuSvCopy", "Setting value copy on the screen(&C)", [this] { m_hooks.openScreenCopy(); });
    QMenu* files = user->addMenu("Setting value Save/Load(&F)");
    files->setObjectName("mnuFile");
    entry(files, "mnuYunit", "one unit(&Y)", [this] { m_hooks.openOneUnitFile(); });
    entry(files, "mnuAllyunit", "32 units(&A)", [this] { m_hooks.openAllUnitsFile(); });
    entry(user, "mnuCom", "Sending and receiving of the setting value(&G)", [this] { m_hooks.openTransfer(); });
    entry(user, "mnuSSet", "Specification setting(&S)", [this] { m_hooks.openUnitTypes(); });
}

// Frames are recorded by name so that visibility rules naming a frame can reach it. A second frame
// with the same name would replace the first in the map.
QGroupBox* SubDisp_Set::frame(const char* name, const QString& caption)
{
    auto* box = new QGroupBox(caption);
    box->setObjectName(name);
    m_frames[name] = box;
    return box;
}

// The label is recorded under its full object name, for captions and the keypad. It is also
// recorded under its base name, or the second-part base name for timePart 1, so that one rule
// shows or hides every index of a code together. The event filter routes double-clicks and keys to
// the keypad.
QLabel* SubDisp_Set::settingLabel(int code, int index, int timePart)
{
    const std::string name = SettingControlName(code, index, timePart);
    auto* l = new QLabel;
    l->setObjectName(QString::fromStdString(name));
    l->setProperty("setting", true);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setContentsMargins(0, 0, 3, 0);
    l->setFixedSize(kLabelWidth, kLabelHeight);
    l->setFocusPolicy(Qt::StrongFocus);
    l->setToolTip(kLabelHint);
    l->installEventFilter(this);
    m_labels[name] = l;
    const SettingCodeInfo* info = settingCodeInfo(code);
    m_byBase[std::string(timePart == 1 ? info->control2 : info->control)].push_back(l);
    return l;
}

// Entries follow the table's order, so a list index equals the stored value. `choiceChanged`
// relies on this when it puts a refused change back.
QComboBox* SubDisp_Set::choiceBox(int code)
{
    const SettingCodeInfo* info = settingCodeInfo(code);
    auto* c = new QComboBox;
    c->setObjectName(QString::fromUtf8(info->control.data(), static_cast<int>(info->control.size())));
    for (std::string_view text : info->choices)
        c->addItem(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    // As wide as the longest choice: a clipped choice reads as another one.
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(c, qOverload<int>(&QComboBox::activated), this, [this, code](int index) { choiceChanged(code, index); });
    m_choices[std::string(info->control)] = c;
    m_byBase[std::string(info->control)].push_back(c);
    return c;
}

// Recorded under the same base name as its control, so the caption follows the control's
// visibility. It gets no `setting` property, so it opens no keypad and is told apart from value
// labels later.
QLabel* SubDisp_Set::caption(int code, const QString& text, int timePart)
{
    auto* l = new QLabel(text);
    const SettingCodeInfo* info = settingCodeInfo(code);
    m_byBase[std::string(timePart == 1 ? info->control2 : info->control)].push_back(l);
    return l;
}

// Single items: a caption and its label or drop-down per row.
void SubDisp_Set::addItemRows(QGroupBox* box, const std::vector<int>& codes)
{
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(3);
    g->setContentsMargins(8, 4, 8, 6);
    int row = 0;
    for (int code : codes) {
        const SettingCodeInfo* info = settingCodeInfo(code);
        g->addWidget(caption(code, captionOf(code)), row, 0);
        if (!info->choices.empty())
            g->addWidget(choiceBox(code), row, 1);
        else
            g->addWidget(settingLabel(code, 0, 0), row, 1, Qt::AlignLeft);
        ++row;
    }
    g->setColumnStretch(2, 1);
}

// Row 0 of the steps grid holds the step headings, and columns 1..kSteps hold steps 0..kSteps-1.
QWidget* SubDisp_Set::buildPatternPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(4);

    // Both grids sit in frames with one caption width, so their step columns line up.
    QGroupBox* stepsBox = frame("frmStep", "Steps of the pattern");
    auto* g = new QGridLayout(stepsBox);
    g->setContentsMargins(6, 2, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    constexpr int kCaptionColumn = 0;
    for (int s = 0; s < kSteps; ++s)
        g->addWidget(columnHeading(QString("Step %1").arg(s), stepsBox), 0, 1 + s);
    int row = 1;
    auto stepRow = [&](int code, int timePart, QLabel* rowCaption) {
        g->addWidget(rowCaption, row, kCaptionColumn);
        for (int s = 0; s < kSteps; ++s)
            g->addWidget(settingLabel(code, s, timePart), row, 1 + s);
        ++row;
    };
    stepRow(SC::StepSV, 0, caption(SC::StepSV, captionOf(SC::StepSV)));
    for (int part = 0; part < 2; ++part) {
        // The two time rows start without text; `updateTimeCaptions` fills them for each shown
        // unit.
        QLabel* c = caption(SC::Tm, {}, part);
        m_timeCaptions.push_back(c);
        stepRow(SC::Tm, part, c);
    }
    for (int code : {SC::Pbk, SC::Wbk, SC::Abk, SC::Obk})
        stepRow(code, 0, caption(code, captionOf(code)));
    g->setColumnMinimumWidth(kCaptionColumn, kCaptionWidth);
    g->setColumnStretch(1 + kSteps, 1);
    v->addWidget(stepsBox);

    QGroupBox* ts = frame("frmTsptn", "Time signal block of the step");
    auto* tg = new QGridLayout(ts);
    tg->setContentsMargins(6, 2, 6, 4);
    tg->setHorizontalSpacing(4);
    tg->setVerticalSpacing(2);
    // The eight time-signal rows take codes Ts1 to Ts1+7 in order, one row per code.
    for (int t = 0; t < 8; ++t) {
        const int code = SC::Ts1 + t;
        tg->addWidget(caption(code, captionOf(code)), t, 0);
        for (int s = 0; s < kSteps; ++s)
            tg->addWidget(settingLabel(code, s, 0), t, 1 + s);
    }
    tg->setColumnMinimumWidth(0, kCaptionWidth);
    tg->setColumnStretch(1 + kSteps, 1);
    v->addWidget(ts);

    auto* bottom = new QHBoxLayout;
    auto* per = new QGridLayout;
    per->addWidget(caption(SC::Rep, captionOf(SC::Rep)), 0, 0);
    per->addWidget(settingLabel(SC::Rep, 0, 0), 0, 1);
    per->addWidget(caption(SC::Chain, captionOf(SC::Chain)), 1, 0);
    per->addWidget(choiceBox(SC::Chain), 1, 1);
    per->setRowStretch(2, 1);
    bottom->addLayout(per);
    bottom->addSpacing(12);
    // Parented to the page so that it goes with the page.
    m_picSprog = new SettingProfileView(m_state, page);
    bottom->addWidget(m_picSprog, 1);
    v->addLayout(bottom, 1);
    return page;
}

QWidget* SubDisp_Set::buildBlockPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setSpacing(2);
    // The block frames share their columns, so only the first and the time-signal frame carry headings.
    auto blockFrame = [&](const char* name, const char* text, std::initializer_list<int> codes, int count,
                          bool timeParts, auto heading, bool headings) {
        QGroupBox* box = frame(name, text);
        auto* g = new QGridLayout(box);
        g->setContentsMargins(6, 2, 6, 4);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(2);
        if (headings)
            for (int b = 0; b < count; ++b)
                g->addWidget(columnHeading(heading(b), box), 0, 1 + b);
        int row = 1;
        for (int code : codes) {
            for (int part = 0; part < (timeParts ? 2 : 1); ++part) {
                QString text = captionOf(code);
                g->addWidget(caption(code, text, part), row, 0);
                for (int b = 0; b < count; ++b)
                    g->addWidget(settingLabel(code, b, part), row, 1 + b);
                ++row;
            }
        }
        g->setColumnMinimumWidth(0, kCaptionWidth);
        g->setColumnStretch(1 + count, 1);
        v->addWidget(box);
        return box;
    };
    auto block = [](int b) { return QString("Block %1").arg(b); };
    // A field width of 2 pads one-digit numbers with a space, so "Block 3" and "Block10" take the
    // same width.
    auto tsBlock = [](int b) { return QString("Block%1").arg(b, 2); };
    blockFrame("frmPIDbk", "PID block setting", {SC::P, SC::I, SC::D, SC::Arw, SC::PB}, kBlocks, false, block, true);
    blockFrame("frmAlmbk", "Alarm block setting", {SC::A1, SC::A2, SC::A3, SC::A4}, kBlocks, false, block, false);
    blockFrame("frmOutbk", "Output block setting", {SC::Olh, SC::Oll, SC::Olhb, SC::Ollb, SC::Orat}, kBlocks, false,
               block, false);
    blockFrame("frmWaitbk", "Wait block setting", {SC::Wait}, kBlocks, false, block, false);
    blockFrame("frmTsbk", "Time signal block setting", {SC::Tson, SC::Tsoff}, kTimeSignalBlocks, true, tsBlock, true);
    v->addStretch(1);
    // The time parts' own captions: first part hours, second part minutes.
    for (int code : {SC::Tson, SC::Tsoff}) {
        const SettingCodeInfo* info = settingCodeInfo(code);
        const auto& first = m_byBase[std::string(info->control)];
        const auto& second = m_byBase[std::string(info->control2)];
        for (QWidget* w : first)
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->property("setting").toBool())
                l->setText(toQt(timeItemCaption(m_state, 0, code, 0)));
        for (QWidget* w : second)
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->property("setting").toBool())
                l->setText(toQt(timeItemCaption(m_state, 0, code, 1)));
    }
    return page;
}

QWidget* SubDisp_Set::buildAttachedPage()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto column = [&]() {
        auto* c = new QVBoxLayout;
        c->setSpacing(4);
        h->addLayout(c);
        return c;
    };
    auto items = [&](QVBoxLayout* col, const char* name, const char* text, const std::vector<int>& codes) {
        QGroupBox* box = frame(name, text);
        addItemRows(box, codes);
        col->addWidget(box);
        return box;
    };
    QVBoxLayout* c1 = column();
    items(c1, "frmOTAlm", "Alarm parameter setting",
          {SC::Al3f, SC::Al4f, SC::A1hy, SC::A2hy, SC::A3hy, SC::A4hy, SC::A1dy, SC::A2dy, SC::A3dy, SC::A4dy, SC::Lpt,
           SC::Lph});
    items(c1, "frmOTlim", "Main setting setting value limit", {SC::Sh, SC::Sl});
    c1->addStretch(1);

    QVBoxLayout* c2 = column();
    items(c2, "frmOTinp", "Input parameter setting", {SC::Stlh, SC::Stll, SC::Dp, SC::Hosei, SC::Filt});
    items(c2, "frmOTtrs", "Transmission output parameter", {SC::Trselect, SC::Trsh, SC::Trsl});
    QGroupBox* out =
        items(c2, "frmOTout", "Output parameter setting", {SC::Cyc, SC::Hys, SC::Cycb, SC::Hysb, SC::Cact, SC::Db});
    QGroupBox* valve = frame("frmOTout95A", "KV-372 specification");
    addItemRows(valve, {SC::Pdb, SC::Otim, SC::Ctim});
    // The cast holds because `addItemRows` gave the frame a `QGridLayout`. The valve frame goes in
    // the next free row and spans the three columns.
    auto* outGrid = static_cast<QGridLayout*>(out->layout());
    outGrid->addWidget(valve, outGrid->rowCount(), 0, 1, 3);
    items(c2, "frmATmd", "auto tuning action selection", {SC::ATmd});
    c2->addStretch(1);

    QVBoxLayout* c3 = column();
    items(c3, "frmOter", "Other function setting",
          {SC::Lock, SC::Stsv, SC::Stsel, SC::Rtyst, SC::Tmsel, SC::Stptime, SC::Stptemp, SC::Petm, SC::Svhold,
           SC::TS1sel, SC::TS2sel, SC::TS3sel, SC::TS4sel, SC::TS5sel});
    c3->addStretch(1);
    h->addStretch(1);
    return page;
}

QWidget* SubDisp_Set::buildFixedPage()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* c1 = new QVBoxLayout;
    auto* c2 = new QVBoxLayout;
    h->addLayout(c1);
    h->addLayout(c2);
    h->addStretch(1);
    auto items = [&](QVBoxLayout* col, const char* name, const char* text, const std::vector<int>& codes) {
        QGroupBox* box = frame(name, text);
        addItemRows(box, codes);
        col->addWidget(box);
    };
    items(c1, "frmFixSv", "Main setting value", {SC::FSv});
    items(c1, "frmFixPid", "PID", {SC::FP, SC::FI, SC::FD, SC::FArw, SC::FPb});
    c1->addStretch(1);
    items(c2, "frmFixAlm", "Alarm", {SC::Falm1, SC::Falm2, SC::Falm3, SC::Falm4});
    items(c2, "frmFixOut", "Output", {SC::FOlh, SC::FOll, SC::FOlhb, SC::FOllb, SC::FOrat});
    c2->addStretch(1);
    return page;
}

// An empty list gives index -1, which counts as 0 here.
int SubDisp_Set::shownUnit() const { return std::max(0, m_cmbName->currentIndex()); }
int SubDisp_Set::shownPattern() const { return std::max(0, m_cmbSelptn->currentIndex()); }

// The count is kept within 1..kMaxUnits: a UnitCount of 0 still lists one unit. The requested unit
// and pattern are clamped into the lists in the same way.
void SubDisp_Set::open(int unit, int pattern)
{
    const int count = std::clamp<int>(m_state.conditions.UnitCount, 1, kMaxUnits);
    m_cmbName->clear();
    for (int u = 0; u < count; ++u)
        m_cmbName->addItem(toQt(m_state.names[u].unit));
    m_cmbName->setCurrentIndex(std::clamp(unit, 0, count - 1));
    m_cmbSelptn->setCurrentIndex(std::clamp(pattern, 0, kPatterns - 1));
    // The window shows the held values before it appears; the receive follows.
    SetDispUpDate();
    show();
    raise();
    activateWindow();
    // A unit whose settings were never received is received now, as if chosen.
    unitChosen(shownUnit());
}

// `m_receiving` keeps a second choice, made while the receive lets events run, from starting
// another receive. Disabling the list serves the same end.
void SubDisp_Set::unitChosen(int unit)
{
    if (m_receiving)
        return;
    m_receiving = true;
    // The chosen unit's values as held now, with their origin, while its receive runs.
    SetDispUpDate();
    m_cmbName->setEnabled(false);
    const QPointer<SubDisp_Set> alive(this); // the receive lets events run: the window may be closed meanwhile
    m_hooks.receiveUnitSettings(std::max(0, unit));
    // If the window was deleted during the receive, nothing of it may be touched.
    if (!alive)
        return;
    m_cmbName->setEnabled(true);
    m_receiving = false;
    SetDispUpDate();
}

void SubDisp_Set::updateTimeCaptions(int unit)
{
    if (m_timeCaptions.size() == 2) {
        m_timeCaptions[0]->setText(toQt(timeItemCaption(m_state, unit, SC::Tm, 0)));
        m_timeCaptions[1]->setText(toQt(timeItemCaption(m_state, unit, SC::Tm, 1)));
    }
}

void SubDisp_Set::SetDispUpDate()
{
    // Built from the profile view's current size, with the same height-1 rule as its paint.
    const ProfileGeometry geometry{static_cast<double>(m_picSprog->width()),
                                   static_cast<double>(m_picSprog->height() - 1), 1.0};
    const SettingDisplay d = vantrel::SetDispUpDate(m_state, shownUnit(), shownPattern(), geometry, m_prompter);
    // Only names that have a label here are applied; any other captions are skipped.
    for (const auto& [name, text] : d.captions) {
        if (auto it = m_labels.find(name); it != m_labels.end())
            it->second->setText(QString::fromStdString(text));
    }
    markOutOfRange(d.outOfRange);
    for (const auto& [name, index] : d.listIndexes) {
        if (auto it = m_choices.find(name); it != m_choices.end()) {
            // Blocks the list's signals while its index is set from the stored value.
            const QSignalBlocker block(it->second);
            it->second->setCurrentIndex(index);
        }
    }
    // A visibility name may be a base name, a frame name, or both, so both maps are tried.
    for (const auto& [name, shown] : d.controls.visible) {
        if (auto it = m_byBase.find(name); it != m_byBase.end())
            for (QWidget* w : it->second)
                w->setVisible(shown);
        if (auto it = m_frames.find(name); it != m_frames.end())
            it->second->setVisible(shown);
    }
    applyEditing(d.controls.editingEnabled);
    updateTimeCaptions(d.unit);
    // Set before `showReceiving`, which puts the receiving text over it when the shown unit is
    // being read.
    m_lblStatus->setText(QString::fromUtf8(d.status.data(), static_cast<int>(d.status.size())));
    const std::string_view hint = StatusHint(d.status);
    m_lblStatus->setToolTip(QString::fromUtf8(hint.data(), static_cast<int>(hint.size())));
    m_picSprog->show(d.unit, d.pattern);
    refreshCommError();
    showReceiving();
}

void SubDisp_Set::markOutOfRange(const std::vector<OutOfRangeMark>& marks)
{
    // The tool tip is always replaced. Re-polishing happens only when the mark actually changes.
    auto mark = [](QLabel* label, bool marked, const QString& hint) {
        label->setToolTip(hint);
        if (label->property("outOfRange").toBool() == marked)
            return;
        label->setProperty("outOfRange", marked);
        // The style sheet looks at the property only when the label is polished again.
        label->style()->unpolish(label);
        label->style()->polish(label);
    };
    std::set<QLabel*> marked;
    for (const OutOfRangeMark& m : marks) {
        if (auto it = m_labels.find(m.name); it != m_labels.end()) {
            mark(it->second, true, toQt(OutOfRangeHint(m.range)) + "\n" + kLabelHint);
            marked.insert(it->second);
        }
    }
    // Labels marked last time but not this time are cleared; `m_marked` then holds exactly the new
    // set.
    for (QLabel* label : m_marked)
        if (!marked.contains(label))
            mark(label, false, kLabelHint);
    m_marked = std::move(marked);
}

void SubDisp_Set::showReceiving()
{
    // A receive running for another unit leaves the pages enabled.
    const bool receiving = m_receiveJob && m_receiveJob->unit == shownUnit();
    m_tabs->setEnabled(!receiving);
    if (receiving)
        m_lblStatus->setText(toQt("Receiving the settings of " + unitName(m_state, shownUnit()) + "..."));
}

// All labels and drop-downs share one enabled state, which lets `refreshCommError` read it from a
// single label.
void SubDisp_Set::applyEditing(bool enabled)
{
    for (auto& [name, label] : m_labels)
        label->setEnabled(enabled);
    for (auto& [name, box] : m_choices)
        box->setEnabled(enabled);
}

void SubDisp_Set::refreshCommError()
{
    const int unit = shownUnit();
    m_frmComerrSet->setVisible(validUnit(unit) && m_state.devices[unit].CommFailed);
    // Auto-tuning starts and ends on the unit: follow it without a full redraw.
    const bool tuning = validUnit(unit) && !EvaluateControlStates(m_state, unit).editingEnabled;
    // The states differ exactly when isEnabled() equals tuning. For example, with tuning true and
    // the first label still enabled, editing is switched off.
    if (!m_labels.empty() && m_labels.begin()->second->isEnabled() == tuning)
        applyEditing(!tuning);
}

void SubDisp_Set::showSetWait(bool shown) { m_txtSetWait->setVisible(shown); }

bool SubDisp_Set::openKeypadOn(const QString& objectName)
{
    // Names that are not setting controls, labels not built here, and disabled or rule-hidden
    // labels open nothing and return false.
    const std::optional<SettingControl> c = FindSettingControl(objectName.toStdString());
    if (!c)
        return false;
    auto it = m_labels.find(objectName.toStdString());
    if (it == m_labels.end() || !it->second->isEnabled() || hiddenOnItsPage(it->second))
        return false;
    // Over this window, not over the main window it would raise above this one.
    if (m_keypad.parentWidget() != this) {
        // The first parent is kept only once, so the destructor can hand the keypad back. Keeping
        // the keypad's own window flags makes it stay a separate window.
        m_keypadHome = m_keypad.parentWidget();
        m_keypad.setParent(this, m_keypad.windowFlags());
    }
    return m_keypad.openSetting(shownUnit(), shownPattern(), c->code, c->index, c->timePart);
}

void SubDisp_Set::choiceChanged(int code, int index)
{
    const ChoiceChange change = ChangeChoice(m_state, m_owner, m_prompter, shownUnit(), shownPattern(), code, index);
    // Covers every case in which nothing was written: no change, an index that is no entry, or a
    // refusal. The list then shows the stored value again.
    if (!change.writeQueued) {
        // Not written: the list shows the stored value again.
        const std::optional<int16_t> stored = readSetting(m_state.settings, shownUnit(), code, shownPattern(), 0);
        const SettingCodeInfo* info = settingCodeInfo(code);
        if (auto it = m_choices.find(std::string(info->control)); it != m_choices.end() && stored) {
            const QSignalBlocker block(it->second);
            // A stored value past the list's end leaves the list blank. When no stored value is
            // read, the list is left as it is.
            it->second->setCurrentIndex(*stored < it->second->count() ? *stored : -1);
        }
        return;
    }
    // Only the base-name controls are re-evaluated here; frames keep the visibility of the last
    // full redraw.
    if (change.visibilityChanged) {
        const ControlStates states = EvaluateControlStates(m_state, shownUnit());
        for (const auto& [name, shown] : states.visible)
            if (auto it = m_byBase.find(name); it != m_byBase.end())
                for (QWidget* w : it->second)
                    w->setVisible(shown);
    }
    // The time captions depend on this code's value, so they follow at once.
    if (code == SC::Tmsel)
        updateTimeCaptions(shownUnit());
}

void SubDisp_Set::keypadFinished(const KeypadOutcome& outcome)
{
    // Entries opened from this window always carry a control name.
    if (outcome.control.empty())
        return; // the main window's entries
    const Keypad& keypad = m_keypad.keypad();
    // The keypad captured its unit and pattern when it opened. If the shown ones differ, its
    // caption belongs to a label of another unit or pattern, and only a redraw of the shown values
    // fits.
    if (keypad.unit() != shownUnit() || keypad.pattern() != shownPattern()) {
        // The user turned to another unit or pattern while the keypad was open.
        if (outcome.result == KeypadResult::WriteQueued)
            SetDispUpDate();
        return;
    }
    if (!outcome.caption.empty())
        if (auto it = m_labels.find(outcome.control); it != m_labels.end())
            it->second->setText(QString::fromStdString(outcome.caption));
    // `update` only schedules a paint, and that paint rebuilds the profile lines from the stored
    // values.
    if (outcome.redrawProfile)
        m_picSprog->update();
}

bool SubDisp_Set::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    // Only value labels react. Any other event, and every other control, goes on to the base
    // class.
    if (label && label->property("setting").toBool()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            openKeypadOn(label->objectName());
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Return, Space and F2 open the keypad, the same as a double-click, and are
            // consumed whether or not it opens.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F2) {
                openKeypadOn(label->objectName());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void SubDisp_Set::closeEvent(QCloseEvent* event)
{
    // An entry left open for this window's items has nothing to show it on.
    if (m_keypad.keypad().isOpen() && m_keypad.keypad().code() < SC::AutoTuneItem)
        m_keypad.cmdCAN_Click();
    QMainWindow::closeEvent(event);
}

} // namespace vantrel
