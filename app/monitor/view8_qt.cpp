/*
 * Shows eight units at a time, each in a group box on a two-row, four-column grid, with a tab bar
 * choosing which block of eight is shown. The frames are built once and reused for every page:
 * unitOfFrame turns a frame index and the current tab into a unit number, and every button, spin
 * box and double-click handler asks for that unit only when it fires. refresh shows or hides each
 * frame by the connected unit count and fills the shown ones from ProgramState through showUnit.
 * namesChanged sets the frame titles and enables the tabs. Changing the tab calls namesChanged and
 * then refresh.
 */
#include "monitor/view8_qt.h"

#include "core/format_value.h"
#include "core/unit_bits.h"
#include "core/unit_lamps.h"
#include "monitor/monitor_widgets_qt.h"
#include "platform/qt_host_qt.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// Fixed pixel sizes shared by every frame's lamps, captions, value boxes and buttons, so the eight
// frames line up alike.
constexpr int kLampWidth = 36, kLampHeight = 18;
constexpr int kCaptionWidth = 36, kBigValueWidth = 100, kBigValueHeight = 24, kValueHeight = 20;
constexpr int kButtonHeight = 24;

// Fixed-width caption whose object name comes from name and the frame index, so each frame's copy
// is named apart.
QLabel* caption(QWidget* parent, const char* name, int index, const QString& text, int width = kCaptionWidth)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(indexedName(name, index));
    l->setFixedWidth(width);
    return l;
}

// All operation buttons get the same height, kButtonHeight, so both button rows line up; only the
// width varies.
QPushButton* button(QWidget* parent, const char* name, int index, const QString& text, int width)
{
    return makeOperationButton(parent, indexedName(name, index), text, width, kButtonHeight);
}

// Copy of the base font, three points larger and bold, for PV and SV: a 9-point base gives
// 12-point bold.
QFont bigFont(const QFont& base)
{
    QFont f = base;
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    return f;
}

} // namespace

// ---- AllMon8View --------------------------------------------------------------

AllMon8View::AllMon8View(ProgramState& state, MonitorActions& actions, QWidget* parent)
    : MonitorView(state, actions, parent)
{
    setObjectName("AllMon8View");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);

    m_pages = new QTabBar(this);
    m_pages->setObjectName("TabStrip1");
    m_pages->setDrawBase(false);
    // Tabs at their text's width leave the strip beside them to the frames
    // the main window opens over this view.
    m_pages->setExpanding(false);
    // Four tabs match kPages blocks of kFrames units each, covering units 0 to 31.
    for (const char* caption : {"0 to 7", "8 to 15", "16 to 23", "24 to 31"})
        m_pages->addTab(caption);
    outer->addWidget(m_pages);

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    // Frame i goes to row i / 4 and column i % 4, so frames 0 to 3 fill the top row; frame 5, for
    // example, lands at row 1, column 1.
    for (int i = 0; i < kFrames; ++i) {
        buildFrame(i, this);
        grid->addWidget(m_frames[i].box, i / 4, i % 4);
    }
    outer->addLayout(grid);
    // The stretch takes any extra height, keeping the tab bar and grid at the top.
    outer->addStretch(1);

    // A new page shows its names and current values at once.
    connect(m_pages, &QTabBar::currentChanged, this, [this] {
        // Names come first, so the titles and tab states match the new page before its values are
        // filled.
        namesChanged();
        refresh();
    });
    // Titles for the first page at construction; values wait for the first refresh.
    namesChanged();
}

// currentIndex() is -1 while the bar has no current tab; the clamp makes unitOfFrame count from
// unit 0 then.
int AllMon8View::page() const { return std::max(0, m_pages->currentIndex()); }

// Qt emits currentChanged when the index actually changes, so the connection in the constructor
// refreshes names and values.
void AllMon8View::setPage(int page) { m_pages->setCurrentIndex(page); }

void AllMon8View::buildFrame(int i, QWidget* parent)
{
    // A reference into m_frames, so the widgets made here are the ones showUnit and refresh later
    // reach.
    Frame& f = m_frames[i];
    f.box = new QGroupBox(parent);
    f.box->setObjectName(indexedName("frmAllMon", i));
    keepPlaceWhenHidden(f.box);
    QWidget* b = f.box;
    auto* v = new QVBoxLayout(b);
    v->setContentsMargins(4, 4, 4, 6);
    v->setSpacing(3);

    // PV and SV with the mode labels beside them.
    auto* values = new QGridLayout;
    values->setHorizontalSpacing(4);
    values->setVerticalSpacing(3);
    f.pv = makeValueLabel(b, indexedName("lblAMrpv", i), kBigValueWidth, kBigValueHeight);
    f.sv = makeValueLabel(b, indexedName("lblAMrsv", i), kBigValueWidth, kBigValueHeight);
    f.pv->setFont(bigFont(f.pv->font()));
    f.sv->setFont(bigFont(f.sv->font()));
    setColors(f.pv, palette::kWhite, palette::kPurple);
    f.prgfix = new QLabel("Program mode", b);
    f.prgfix->setObjectName(indexedName("lblAMprgfix", i));
    f.runstp = new QLabel("Running", b);
    f.runstp->setObjectName(indexedName("lblAMrunstp", i));
    // Both mode labels share the sunken look and the big value height, so each stands level with
    // its value.
    for (QLabel* l : {f.prgfix, f.runstp}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedHeight(kBigValueHeight);
        l->setMinimumWidth(96);
    }
    values->addWidget(caption(b, "lblAMpv", i, "PV"), 0, 0);
    values->addWidget(f.pv, 0, 1);
    values->addWidget(f.prgfix, 0, 2);
    values->addWidget(caption(b, "lblAMsv", i, "SV"), 1, 0);
    values->addWidget(f.sv, 1, 1);
    values->addWidget(f.runstp, 1, 2);
    // Spare width goes to the empty column 3, keeping the three used columns packed to the left.
    values->setColumnStretch(3, 1);
    v->addLayout(values);

    // MV1, MV2.
    auto* mv = new QHBoxLayout;
    mv->setSpacing(4);
    f.mv1 = makeValueLabel(b, indexedName("lblAMrmv1", i), 60, kValueHeight);
    f.mv2 = makeValueLabel(b, indexedName("lblAMrmv2", i), 60, kValueHeight);
    // The MV2 caption is kept in the frame, because showUnit hides it together with the value when
    // the unit lacks output 2.
    f.mv2Caption = caption(b, "lblAMmv2", i, "MV2");
    keepPlaceWhenHidden(f.mv2Caption);
    mv->addWidget(caption(b, "lblAMmv1", i, "MV1"));
    mv->addWidget(f.mv1);
    mv->addSpacing(12);
    mv->addWidget(f.mv2Caption);
    mv->addWidget(f.mv2);
    mv->addStretch(1);
    v->addLayout(mv);

    // PTN, STEP, TIME: program mode only.
    auto* prog = new QHBoxLayout;
    prog->setSpacing(4);
    f.ptnCaption = caption(b, "lblAMptn", i, "PTN", 30);
    // A ClickLabel so a double-click can ask for a pattern; the handler below acts only while
    // showUnit has left it enabled.
    f.ptn = new ClickLabel(b);
    f.ptn->setObjectName(indexedName("lblAMrptn", i));
    f.ptn->setFixedSize(30, kValueHeight);
    f.ptn->setAlignment(Qt::AlignCenter);
    f.ptn->setFrameShape(QFrame::Panel);
    f.ptn->setFrameShadow(QFrame::Sunken);
    f.ptn->setToolTip("Double-click to choose the pattern to run");
    setColors(f.ptn, palette::kWhite);
    keepPlaceWhenHidden(f.ptn);
    f.stpCaption = caption(b, "lblAMstp", i, "STEP", 38);
    f.stp = makeValueLabel(b, indexedName("lblAMrstp", i), 30, kValueHeight, Qt::AlignHCenter);
    f.timeCaption = caption(b, "lblAMtime", i, "TIME", 36);
    f.time = makeValueLabel(b, indexedName("lblAMrtime", i), 58, kValueHeight, Qt::AlignHCenter);
    for (QWidget* w : {static_cast<QWidget*>(f.ptnCaption), static_cast<QWidget*>(f.stpCaption),
                       static_cast<QWidget*>(f.timeCaption)})
        keepPlaceWhenHidden(w);
    prog->addWidget(f.ptnCaption);
    prog->addWidget(f.ptn);
    prog->addSpacing(6);
    prog->addWidget(f.stpCaption);
    prog->addWidget(f.stp);
    prog->addSpacing(6);
    prog->addWidget(f.timeCaption);
    prog->addWidget(f.time);
    prog->addStretch(1);
    v->addLayout(prog);

    // Lamps.
    auto* statusRow = new QHBoxLayout;
    auto* statusCaption = new QLabel("Output status", b);
    statusCaption->setObjectName(indexedName("lblAMstatus", i));
    // Starts hidden; refresh shows it whenever the unit's CommFailed flag is set.
    f.comerr = new QLabel("Communication error", b);
    f.comerr->setObjectName(indexedName("lblComerr2", i));
    setColors(f.comerr, palette::kRed, palette::kWhite);
    f.comerr->setContentsMargins(4, 0, 4, 0);
    f.comerr->setVisible(false);
    keepPlaceWhenHidden(f.comerr);
    statusRow->addWidget(statusCaption);
    statusRow->addStretch(1);
    statusRow->addWidget(f.comerr);
    v->addLayout(statusRow);

    auto* lamps = new QHBoxLayout;
    lamps->setSpacing(2);
    f.c1 = makeLamp(b, indexedName("lblAMc1", i), "OUT1", kLampWidth, kLampHeight);
    f.c2 = makeLamp(b, indexedName("lblAMc2", i), "OUT2", kLampWidth, kLampHeight);
    lamps->addWidget(f.c1);
    lamps->addWidget(f.c2);
    // Four alarm lamps named lblAMa1 to lblAMa4 with first captions A1 to A4; showUnit overwrites
    // the captions with the unit's alarmCaptions.
    for (int a = 0; a < 4; ++a) {
        const QString name = QString("lblAMa%1").arg(a + 1);
        // The Latin-1 bytes are a temporary that lasts until the end of this statement.
        f.alarm[a] = makeLamp(b, indexedName(name.toLatin1().constData(), i), QString("A%1").arg(a + 1), kLampWidth,
                              kLampHeight);
        lamps->addWidget(f.alarm[a]);
    }
    f.lp = makeLamp(b, indexedName("lblAMlp", i), "LOOP", kLampWidth, kLampHeight);
    f.lp->setToolTip("Loop break alarm");
    f.sb = makeLamp(b, indexedName("lblAMsb", i), "SB", kLampWidth, kLampHeight);
    f.sb->setToolTip("PV over- or underscale");
    lamps->addWidget(f.lp);
    lamps->addWidget(f.sb);
    lamps->addStretch(1);
    v->addLayout(lamps);

    auto* tsLamps = new QHBoxLayout;
    tsLamps->setSpacing(2);
    // Eight time-signal lamps, TS1 to TS8, each lit from the matching lamps.timeSignal entry in
    // showUnit.
    for (int t = 0; t < 8; ++t) {
        const QString name = QString("lblAMts%1").arg(t + 1);
        f.ts[t] = makeLamp(b, indexedName(name.toLatin1().constData(), i), QString("TS%1").arg(t + 1), kLampWidth,
                           kLampHeight);
        tsLamps->addWidget(f.ts[t]);
    }
    tsLamps->addStretch(1);
    v->addLayout(tsLamps);

    // Operation buttons.
    constexpr int kButtonWidth = 62;
    auto* buttons1 = new QHBoxLayout;
    buttons1->setSpacing(4);
    f.prg = button(b, "cmdAMprg", i, "PROG", kButtonWidth);
    f.run = button(b, "cmdAMrun", i, "RUN", kButtonWidth);
    f.hold = button(b, "cmdAMhold", i, "HOLD", kButtonWidth);
    f.adv = button(b, "cmdAMadv", i, "ADV", kButtonWidth);
    for (QPushButton* p : {f.prg, f.run, f.hold, f.adv})
        buttons1->addWidget(p);
    buttons1->addStretch(1);
    v->addLayout(buttons1);
    auto* buttons2 = new QHBoxLayout;
    buttons2->setSpacing(4);
    f.badv = button(b, "cmdAMbadv", i, "BADV", kButtonWidth);
    f.at = button(b, "cmdAMat", i, "AT", kButtonWidth);
    f.mu = button(b, "cmdAMmu", i, "MANU", kButtonWidth);
    f.at->setToolTip("Auto-tuning on / off");
    for (QPushButton* p : {f.badv, f.at, f.mu})
        buttons2->addWidget(p);
    buttons2->addStretch(1);
    v->addLayout(buttons2);

    // Manual output: shown while the unit is in manual output.
    f.manual = new QFrame(b);
    f.manual->setObjectName(indexedName("frmAllmanu", i));
    f.manual->setFrameShape(QFrame::StyledPanel);
    keepPlaceWhenHidden(f.manual);
    auto* m = new QHBoxLayout(f.manual);
    m->setContentsMargins(4, 2, 4, 2);
    m->setSpacing(4);
    f.manualSpin = new ManualOutputSpin(f.manual);
    f.manualSpin->setObjectName(indexedName("updAMman", i));
    f.manualSpin->setFixedWidth(76);
    f.manualValue = new ClickLabel("ManualMV", f.manual);
    f.manualValue->setObjectName(indexedName("lblAMmanu", i));
    f.manualValue->setFixedSize(60, kValueHeight);
    f.manualValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.manualValue->setFrameShape(QFrame::Panel);
    f.manualValue->setFrameShadow(QFrame::Sunken);
    f.manualValue->setIndent(3);
    f.manualValue->setToolTip("Double-click to enter the manual output value");
    setColors(f.manualValue, palette::kWhite);
    m->addWidget(new QLabel("ManualMV", f.manual));
    m->addWidget(f.manualSpin);
    m->addWidget(f.manualValue);
    m->addWidget(new QLabel("%", f.manual));
    m->addStretch(1);
    f.manual->setVisible(false);
    v->addWidget(f.manual);
    v->addStretch(1);

    // Each slot looks up the unit only when clicked, so a button acts on frame i of whatever page
    // is current: frame 2 on page 1 is unit 10.
    auto op = [this, i](Operation o) { return [this, i, o] { m_actions.operation(unitOfFrame(i), o); }; };
    connect(f.prg, &QPushButton::clicked, this, op(Operation::ProgramFix));
    connect(f.run, &QPushButton::clicked, this, op(Operation::RunStop));
    connect(f.hold, &QPushButton::clicked, this, op(Operation::Hold));
    connect(f.adv, &QPushButton::clicked, this, op(Operation::Advance));
    connect(f.badv, &QPushButton::clicked, this, op(Operation::BackAdvance));
    connect(f.at, &QPushButton::clicked, this, op(Operation::AutoTune));
    connect(f.mu, &QPushButton::clicked, this, op(Operation::AutoManual));
    // showUnit sets this spin under a QSignalBlocker, so only the user's own changes reach
    // m_actions.manualValue.
    connect(f.manualSpin, &QSpinBox::valueChanged, this,
            [this, i](int value) { m_actions.manualValue(unitOfFrame(i), static_cast<int16_t>(value)); });
    connect(f.ptn, &ClickLabel::doubleClicked, this, [this, i] {
        // The same patternSelectAllowed rule that showUnit applies through setEnabled.
        if (m_frames[i].ptn->isEnabled())
            m_actions.choosePattern(unitOfFrame(i));
    });
    // Forwards the unit of the current page with the signal, leaving the keypad to the receiver.
    connect(f.manualValue, &ClickLabel::doubleClicked, this, [this, i] { emit manualEntryRequested(unitOfFrame(i)); });
}

void AllMon8View::namesChanged()
{
    // Tabs are brought up to date before the titles, so a change in unit count is reflected here
    // as well.
    enablePages();
    for (int i = 0; i < kFrames; ++i)
        m_frames[i].box->setTitle(toQt(m_state.names[unitOfFrame(i)].unit));
}

void AllMon8View::enablePages()
{
    for (int p = 0; p < kPages; ++p) {
        // A page is enabled when its first unit is below UnitCount: with 10 units, pages 0 and 1
        // are enabled and pages 2 and 3 are not.
        const bool any = p * kFrames < m_state.conditions.UnitCount;
        m_pages->setTabEnabled(p, any);
        m_pages->setTabToolTip(p, any ? QString() : QString("No unit is connected in this range"));
    }
}

void AllMon8View::refresh()
{
    // Calling enablePages on every refresh makes the tabs follow a unit count that changes while
    // the view is open.
    enablePages();
    for (int i = 0; i < kFrames; ++i) {
        Frame& f = m_frames[i];
        const int unit = unitOfFrame(i);
        // Units count from 0, so a unit is connected when it is below UnitCount: with 10 units on
        // page 1, only frames 0 and 1 stay visible.
        const bool connected = unit < m_state.conditions.UnitCount;
        f.box->setVisible(connected);
        if (!connected)
            continue;
        // The error label is set from CommFailed, yet the frame's values are still filled from the
        // stored device row.
        f.comerr->setVisible(m_state.devices[unit].CommFailed);
        showUnit(f, unit);
    }
}

void AllMon8View::showUnit(Frame& f, int unit)
{
    const DeviceRow& d = m_state.devices[unit];
    const TypeRecord& type = m_state.types[unit];
    // monitorTexts supplies every formatted string, so this method only places them and picks
    // colours and visibility.
    const MonitorTexts t = monitorTexts(m_state, unit);
    const int16_t status = d.Status;
    const bool program = hasStatus(status, StatusBit::ProgramMode);
    const bool running = hasStatus(status, StatusBit::Running);
    const bool manual = hasStatus(status, StatusBit::Manual);

    setTextIfChanged(f.pv, toQt(t.pv));
    setTextIfChanged(f.sv, toQt(t.sv));
    setTextIfChanged(f.mv1, toQt(t.mv1));
    setTextIfChanged(f.mv2, toQt(t.mv2));
    setTextIfChanged(f.ptn, toQt(t.pattern));
    setTextIfChanged(f.stp, toQt(t.step));
    setTextIfChanged(f.time, toQt(t.time));
    setTextIfChanged(f.prgfix, toQt(std::string(t.modeLabel)));
    setTextIfChanged(f.runstp, toQt(std::string(t.runLabel)));
    showStepColours(f.stp, status);
    // Kept in step with each refresh; the double-click handler reads this enabled state.
    f.ptn->setEnabled(patternSelectAllowed(m_state, unit));

    // Output 2 exists only with the option.
    const bool out2 = type.DxOption != 0;
    f.mv2->setVisible(out2);
    f.mv2Caption->setVisible(out2);

    // Lamps.
    const UnitLamps lamps = unitLamps(m_state, unit);
    showLamp(f.c1, lamps.out1);
    showLamp(f.c2, lamps.out2);
    for (size_t a = 0; a < 4; ++a) {
        // Alarm captions differ from unit to unit, so they are reset along with the lamp state.
        setTextIfChanged(f.alarm[a], toQt(std::string(lamps.alarmCaptions[a])));
        showLamp(f.alarm[a], lamps.alarm[a]);
    }
    showLamp(f.lp, lamps.loopBreak);
    showLamp(f.sb, lamps.scale);
    for (size_t n = 0; n < 8; ++n)
        showLamp(f.ts[n], lamps.timeSignal[n]);

    // Program-only controls.
    for (QWidget* w : std::initializer_list<QWidget*>{f.ptn, f.ptnCaption, f.stp, f.stpCaption, f.time, f.timeCaption})
        w->setVisible(program);
    for (QPushButton* p : {f.run, f.hold, f.adv, f.badv})
        p->setEnabled(program);

    // Buttons show the state they toggle.
    f.prg->setText(toQt(std::string(t.prgCaption)));
    setButtonColour(f.prg, program ? palette::kLightGreen : palette::kGrey);
    f.run->setText(toQt(std::string(t.runCaption)));
    setButtonColour(f.run, running ? palette::kLightGreen : palette::kGrey);
    f.mu->setText(toQt(std::string(t.manuCaption)));
    setButtonColour(f.mu, manual ? palette::kGrey : palette::kLightGreen);
    // HOLD and AT turn yellow while their status bit is set and grey otherwise.
    setButtonColour(f.hold, hasStatus(status, StatusBit::Holding) ? palette::kYellow : palette::kGrey);
    setButtonColour(f.at, hasStatus(status, StatusBit::AutoTuning) ? palette::kYellow : palette::kGrey);

    // Manual output.
    f.manual->setVisible(manual);
    setTextIfChanged(f.manualValue, toQt(t.manualMV));
    // The spin takes the device value only when ManualMVSync is set and the user is not editing
    // it. The blocker keeps setValue from echoing a manual write, and the limits come first so
    // QSpinBox does not clamp the value to the old range.
    if (d.ManualMVSync && !f.manualSpin->hasFocus()) {
        const QSignalBlocker block(f.manualSpin);
        applyManualLimits(f.manualSpin, m_state, unit);
        f.manualSpin->setValue(d.ManualMV);
    }
}

} // namespace vantrel
