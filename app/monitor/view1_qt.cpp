/*
 * Builds and updates the 1 channel screen for the unit chosen in cmbName. The constructor lays out
 * values, lamps, buttons, manual output, step profile, chart and parameter frames, and routes
 * clicks to MonitorActions with the unit chosen at click time. refresh() reads that unit's device
 * row, type record and derived texts from the shared ProgramState and restyles every widget,
 * ending with SelMline for the profile. feedChart covers all connected units, and namesChanged
 * refills the list without announcing a choice unless the old one was lost.
 */
#include "monitor/view1_qt.h"

#include "controls/kv_chart_qt.h"
#include "controls/mv_ber_graph_qt.h"
#include "core/format_value.h"
#include "core/pattern_profile.h"
#include "core/unit_bits.h"
#include "core/unit_lamps.h"
#include "monitor/monitor_widgets_qt.h"
#include "monitor/parameter_frames_qt.h"
#include "monitor/step_profile_qt.h"
#include "platform/qt_host_qt.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kValueHeight = 22;
constexpr int kBigValueHeight = 28;
constexpr int kButtonHeight = 26;
constexpr int kLampHeight = 20;

// Goes through keepPlaceWhenHidden because refresh hides the program-only captions together with
// their values.
QLabel* text(QWidget* parent, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    keepPlaceWhenHidden(l);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int width)
{
    return makeOperationButton(parent, name, caption, width, kButtonHeight);
}

// Five points larger and bold: a 9-point base font gives 14-point bold for PV and SV.
QFont bigFont(const QFont& base)
{
    QFont f = base;
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    return f;
}

} // namespace

// The combo's handler is connected before namesChanged fills the list, and namesChanged blocks
// signals while filling, so building the view does not emit unitChosen.
OneChannelView::OneChannelView(ProgramState& state, MonitorActions& actions, Prompter& prompter, QWidget* parent)
    : MonitorView(state, actions, parent), m_prompter(prompter)
{
    setObjectName("OneChannelView");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(8);

    // Left: the unit, its values and controls, the step profile.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    auto* top = new QHBoxLayout;
    m_names = new QComboBox(this);
    m_names->setObjectName("cmbName");
    m_names->setMinimumWidth(170);
    m_comerr = new QFrame(this);
    m_comerr->setObjectName("frmComerr");
    m_comerr->setFrameShape(QFrame::Box);
    setColors(m_comerr, palette::kRed, palette::kWhite);
    auto* comerrLayout = new QHBoxLayout(m_comerr);
    comerrLayout->setContentsMargins(8, 2, 8, 2);
    comerrLayout->addWidget(new QLabel("Communication error", m_comerr));
    keepPlaceWhenHidden(m_comerr);
    m_comerr->setVisible(false);
    top->addWidget(m_names);
    top->addWidget(m_comerr);
    top->addStretch(1);
    left->addLayout(top);
    left->addWidget(buildValues());
    left->addWidget(buildLamps());
    left->addWidget(buildButtons());
    left->addWidget(buildManual());
    left->addWidget(buildProfile());
    left->addStretch(1);

    // Right: the chart, the control and time-signal parameters.
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    // The chart shares the program state and the prompter and takes its chart settings before
    // being laid out.
    m_chart = new KVChart(m_state, m_prompter, this);
    m_chart->setObjectName("KVChart1");
    m_chart->applyChartSettings();
    right->addWidget(m_chart, 1);
    auto* params = new QHBoxLayout;
    m_cpara = new ControlParameterFrame(this);
    m_tsFrame = new TimeSignalFrame(this);
    params->addWidget(m_cpara, 0, Qt::AlignTop);
    params->addWidget(m_tsFrame, 0, Qt::AlignTop);
    params->addStretch(1);
    right->addLayout(params);

    outer->addLayout(left);
    outer->addLayout(right, 1);

    connect(m_tsFrame, &TimeSignalFrame::namesRequested, this, [this] { emit timeSignalNamesRequested(); });

    // An index of -1 while items exist is turned into a choice of 0, so unitChosen only goes out
    // once, with a real unit. An empty list reports unit 0 through selectedUnit.
    connect(m_names, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 && m_names->count() > 0) {
            m_names->setCurrentIndex(0); // runs this again with 0
            return;
        }
        emit unitChosen(selectedUnit());
    });
    namesChanged();
}

QWidget* OneChannelView::buildValues()
{
    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);

    auto* pvsv = new QHBoxLayout;
    m_pv = makeValueLabel(box, "lblSelpv", 130, kBigValueHeight);
    m_sv = makeValueLabel(box, "lblSelsv", 130, kBigValueHeight);
    m_pv->setFont(bigFont(m_pv->font()));
    m_sv->setFont(bigFont(m_sv->font()));
    setColors(m_pv, palette::kWhite, palette::kPurple);
    pvsv->addWidget(text(box, "PV"));
    pvsv->addWidget(m_pv);
    pvsv->addSpacing(16);
    pvsv->addWidget(text(box, "SV"));
    pvsv->addWidget(m_sv);
    pvsv->addStretch(1);
    v->addLayout(pvsv);

    // One row per output: caption, MV text and its bar.
    auto outputRow = [](QWidget* parent, const QString& out, QLabel* value, MV_BerGraph* bar) {
        auto* h = new QHBoxLayout;
        h->setSpacing(6);
        auto* caption = new QLabel(out, parent);
        caption->setFixedWidth(34);
        h->addWidget(caption);
        h->addWidget(new QLabel("MV(%)", parent));
        h->addWidget(value);
        h->addWidget(bar);
        h->addStretch(1);
        return h;
    };
    m_mv1 = makeValueLabel(box, "lblSelmv1", 64, kValueHeight);
    m_bar1 = new MV_BerGraph(box);
    m_bar1->setObjectName("MV_Ber1");
    m_bar1->setFixedSize(200, 36);
    v->addLayout(outputRow(box, "OUT1", m_mv1, m_bar1));

    // The OUT2 row sits in a frame of its own so refresh can hide the whole row when the unit's
    // type has no second output.
    m_c2 = new QFrame(box);
    m_c2->setObjectName("frmSelC2");
    keepPlaceWhenHidden(m_c2);
    auto* c2 = new QVBoxLayout(m_c2);
    c2->setContentsMargins(0, 0, 0, 0);
    m_mv2 = makeValueLabel(m_c2, "lblSelmv2", 64, kValueHeight);
    m_bar2 = new MV_BerGraph(m_c2);
    m_bar2->setObjectName("MV_Ber2");
    m_bar2->setFixedSize(200, 36);
    c2->addLayout(outputRow(m_c2, "OUT2", m_mv2, m_bar2));
    v->addWidget(m_c2);

    auto* prog = new QHBoxLayout;
    prog->setSpacing(6);
    m_ptnCaption = text(box, "Pattarn No");
    // A ClickLabel so a double-click can ask for a pattern. refresh enables it only when
    // patternSelectAllowed says so.
    m_ptn = new ClickLabel(box);
    m_ptn->setObjectName("lblSelptn");
    m_ptn->setFixedSize(40, kValueHeight);
    m_ptn->setAlignment(Qt::AlignCenter);
    m_ptn->setFrameShape(QFrame::Panel);
    m_ptn->setFrameShadow(QFrame::Sunken);
    m_ptn->setToolTip("Double-click to choose the pattern to run");
    setColors(m_ptn, palette::kWhite);
    keepPlaceWhenHidden(m_ptn);
    m_stpCaption = text(box, "Step No");
    m_stp = makeValueLabel(box, "lblSelstp", 40, kValueHeight, Qt::AlignHCenter);
    m_timeCaption = text(box, "TIME");
    m_time = makeValueLabel(box, "lblSeltime", 64, kValueHeight, Qt::AlignHCenter);
    prog->addWidget(m_ptnCaption);
    prog->addWidget(m_ptn);
    prog->addSpacing(10);
    prog->addWidget(m_stpCaption);
    prog->addWidget(m_stp);
    prog->addSpacing(10);
    prog->addWidget(m_timeCaption);
    prog->addWidget(m_time);
    prog->addStretch(1);
    v->addLayout(prog);

    // The handler checks the label's enabled state itself, so a label refresh has disabled never
    // asks for a pattern choice.
    connect(m_ptn, &ClickLabel::doubleClicked, this, [this] {
        if (m_ptn->isEnabled())
            m_actions.choosePattern(selectedUnit());
    });
    return box;
}

QWidget* OneChannelView::buildLamps()
{
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(new QLabel("Alarm status", box));
    auto* act = new QHBoxLayout;
    act->setSpacing(2);
    // This order fixes the indexes refresh uses: 0 and 1 the outputs, 2 to 5 the alarms (captions
    // replaced per unit), 6 loop break, 7 scale.
    const std::array<const char*, 8> captions{"OUT1", "OUT2", "A1", "A2", "A3", "A4", "LOOP", "SCALE"};
    for (int i = 0; i < 8; ++i) {
        m_act[i] = makeLamp(box, indexedName("lblSelact", i), captions[i], 52, kLampHeight);
        act->addWidget(m_act[i]);
    }
    m_act[6]->setToolTip("Loop break alarm");
    m_act[7]->setToolTip("PV over- or underscale");
    act->addStretch(1);
    v->addLayout(act);

    auto* ts = new QGridLayout;
    ts->setSpacing(2);
    // Two rows of four: TS6, index 5, goes to row 1, column 1. Column 4 takes the spare width.
    for (int i = 0; i < 8; ++i) {
        m_ts[i] = makeLamp(box, indexedName("lblSelts", i), QString("TS%1").arg(i + 1), 104, kLampHeight);
        ts->addWidget(m_ts[i], i / 4, i % 4);
    }
    ts->setColumnStretch(4, 1);
    v->addLayout(ts);
    return box;
}

QWidget* OneChannelView::buildButtons()
{
    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 2, 0, 2);
    g->setSpacing(4);
    constexpr int kWidth = 96;
    m_prg = button(box, "cmdSelprg", "PROG/FIX", kWidth);
    m_manu = button(box, "cmdSelmanu", "AUTO/MANU", kWidth);
    m_at = button(box, "cmdSelat", "AT", kWidth);
    m_at->setToolTip("Auto-tuning on / off");
    m_run = button(box, "cmdSelrun", "RUN STOP", kWidth);
    m_hold = button(box, "cmdSelhold", "HOLD", kWidth);
    m_adv = button(box, "cmdSeladv", "ADV", kWidth);
    m_badv = button(box, "cmdSelbadv", "B.ADV", kWidth);
    g->addWidget(m_prg, 0, 0);
    g->addWidget(m_manu, 0, 1);
    g->addWidget(m_at, 0, 2);
    g->addWidget(m_run, 1, 0);
    g->addWidget(m_hold, 1, 1);
    g->addWidget(m_adv, 1, 2);
    g->addWidget(m_badv, 1, 3);
    g->setColumnStretch(4, 1);

    // Each slot reads selectedUnit when clicked, not when connected, so the buttons always act on
    // the unit shown.
    auto op = [this](Operation o) { return [this, o] { m_actions.operation(selectedUnit(), o); }; };
    connect(m_prg, &QPushButton::clicked, this, op(Operation::ProgramFix));
    connect(m_manu, &QPushButton::clicked, this, op(Operation::AutoManual));
    connect(m_at, &QPushButton::clicked, this, op(Operation::AutoTune));
    connect(m_run, &QPushButton::clicked, this, op(Operation::RunStop));
    connect(m_hold, &QPushButton::clicked, this, op(Operation::Hold));
    connect(m_adv, &QPushButton::clicked, this, op(Operation::Advance));
    connect(m_badv, &QPushButton::clicked, this, op(Operation::BackAdvance));
    return box;
}

QWidget* OneChannelView::buildManual()
{
    // Hidden until refresh sees the unit's Manual status bit.
    m_manual = new QGroupBox("Manual MV", this);
    m_manual->setObjectName("frmSelmanu");
    keepPlaceWhenHidden(m_manual);
    auto* h = new QHBoxLayout(m_manual);
    h->setContentsMargins(6, 2, 6, 4);
    m_manualSpin = new ManualOutputSpin(m_manual);
    m_manualSpin->setObjectName("updSelman");
    m_manualSpin->setFixedWidth(86);
    m_manualValue = new ClickLabel(m_manual);
    m_manualValue->setObjectName("lblSelmanumv");
    m_manualValue->setFixedSize(64, kValueHeight);
    m_manualValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_manualValue->setFrameShape(QFrame::Panel);
    m_manualValue->setFrameShadow(QFrame::Sunken);
    m_manualValue->setIndent(3);
    m_manualValue->setToolTip("Double-click to enter the manual output value");
    setColors(m_manualValue, palette::kWhite);
    h->addWidget(m_manualSpin);
    h->addWidget(m_manualValue);
    h->addWidget(new QLabel("%", m_manual));
    h->addStretch(1);
    m_manual->setVisible(false);

    // Every value the spin box reports goes to the unit as an int16_t. refresh blocks these
    // signals while it sets the box, so only user edits are sent.
    connect(m_manualSpin, &QSpinBox::valueChanged, this,
            [this](int value) { m_actions.manualValue(selectedUnit(), static_cast<int16_t>(value)); });
    connect(m_manualValue, &ClickLabel::doubleClicked, this, [this] { emit manualEntryRequested(selectedUnit()); });
    return m_manual;
}

QWidget* OneChannelView::buildProfile()
{
    m_profileBox = new QWidget(this);
    keepPlaceWhenHidden(m_profileBox);
    auto* v = new QVBoxLayout(m_profileBox);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(0);
    // 460 pixels wide for ten 46-pixel step labels underneath, so each label lines up with a
    // column the profile draws.
    m_profile = new StepProfile(m_profileBox);
    m_profile->setFixedSize(460, 150);
    m_profile->setToolTip("Step profile of the executing pattern");
    v->addWidget(m_profile);
    auto* labels = new QHBoxLayout;
    labels->setSpacing(0);
    for (int s = 0; s < kSteps; ++s) {
        m_stepLabels[s] = new QLabel(QString("Step %1").arg(s), m_profileBox);
        m_stepLabels[s]->setObjectName(indexedName("lblStpNo", s));
        m_stepLabels[s]->setAlignment(Qt::AlignCenter);
        m_stepLabels[s]->setFixedWidth(46);
        keepPlaceWhenHidden(m_stepLabels[s]);
        labels->addWidget(m_stepLabels[s]);
    }
    labels->addStretch(1);
    v->addLayout(labels);
    return m_profileBox;
}

// No choice (-1) counts as unit 0, so callers can always index the unit arrays. refresh still
// checks it against UnitCount.
int OneChannelView::selectedUnit() const { return std::max(0, m_names->currentIndex()); }

void OneChannelView::selectUnit(int unit) { m_names->setCurrentIndex(unit); }

void OneChannelView::setUnitChoiceEnabled(bool enabled) { m_names->setEnabled(enabled); }

// The old index is kept while the list is rebuilt with signals blocked. With keep 2 and three
// units the choice stays on 2 silently. With keep 5 and three units it falls to 0, and
// unitChosen(0) is emitted after the blocker is gone.
void OneChannelView::namesChanged()
{
    const int keep = m_names->currentIndex();
    const int count = std::clamp<int>(m_state.conditions.UnitCount, 0, kMaxUnits);
    {
        const QSignalBlocker block(m_names);
        m_names->clear();
        for (int u = 0; u < count; ++u)
            m_names->addItem(toQt(m_state.names[u].unit));
        // keep is -1 on the first fill, which becomes 0. On an empty list setting 0 leaves no
        // choice.
        m_names->setCurrentIndex(keep < count ? std::max(0, keep) : 0);
    }
    // A list that lost its choice (fewer units now) has chosen unit 0.
    if (keep >= count && count > 0)
        emit unitChosen(0);
}

void OneChannelView::Tsnameset()
{
    // Captions come from the names table, so a name edit shows on the next refresh that shows time
    // signals.
    const int unit = selectedUnit();
    for (int i = 0; i < 8; ++i)
        setTextIfChanged(m_ts[i], toQt(m_state.names[unit].timeSignal[i]));
}

void OneChannelView::refresh()
{
    const int unit = selectedUnit();
    // With no connected unit (UnitCount 0, selectedUnit 0), nothing is touched.
    if (unit >= m_state.conditions.UnitCount)
        return;
    const DeviceRow& d = m_state.devices[unit];
    const TypeRecord& type = m_state.types[unit];
    const MonitorTexts t = monitorTexts(m_state, unit);
    const int16_t status = d.Status;
    const bool program = hasStatus(status, StatusBit::ProgramMode);
    const bool running = hasStatus(status, StatusBit::Running);
    const bool manual = hasStatus(status, StatusBit::Manual);

    m_comerr->setVisible(d.CommFailed);

    setTextIfChanged(m_pv, toQt(t.pv));
    setTextIfChanged(m_sv, toQt(t.sv));
    setTextIfChanged(m_mv1, toQt(t.mv1));
    setTextIfChanged(m_mv2, toQt(t.mv2));
    setTextIfChanged(m_ptn, toQt(t.pattern));
    setTextIfChanged(m_stp, toQt(t.step));
    setTextIfChanged(m_time, toQt(t.time));
    // The step cell's colours follow the status bits as showStepColours reads them.
    showStepColours(m_stp, status);
    m_ptn->setEnabled(patternSelectAllowed(m_state, unit));
    m_bar1->setMvValue(d.MV1);
    m_bar2->setMvValue(d.MV2);
    // A non-zero DxOption means a second output: its row is shown, and the parameter frame is told
    // so.
    const bool out2 = type.DxOption != 0;
    m_c2->setVisible(out2);

    // Lamps: OUT1, OUT2, A1..A4, loop break, scale; the time signals.
    const UnitLamps lamps = unitLamps(m_state, unit);
    showLamp(m_act[0], lamps.out1);
    showLamp(m_act[1], lamps.out2);
    for (size_t a = 0; a < 4; ++a) {
        // Alarm captions vary per unit, so they are set on each refresh along with the lamp state.
        setTextIfChanged(m_act[2 + a], toQt(std::string(lamps.alarmCaptions[a])));
        showLamp(m_act[2 + a], lamps.alarm[a]);
    }
    showLamp(m_act[6], lamps.loopBreak);
    showLamp(m_act[7], lamps.scale);
    for (size_t n = 0; n < 8; ++n)
        showLamp(m_ts[n], lamps.timeSignal[n]);

    // Program-only controls.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ptn, m_ptnCaption, m_stp, m_stpCaption, m_time, m_timeCaption})
        w->setVisible(program);
    for (QPushButton* b : {m_run, m_hold, m_adv, m_badv})
        b->setVisible(program);

    setButtonColour(m_prg, program ? palette::kLightGreen : palette::kGrey);
    setButtonColour(m_run, running ? palette::kLightGreen : palette::kGrey);
    setButtonColour(m_manu, manual ? palette::kOrange : palette::kGrey);
    setButtonColour(m_hold, hasStatus(status, StatusBit::Holding) ? palette::kYellow : palette::kGrey);
    setButtonColour(m_at, hasStatus(status, StatusBit::AutoTuning) ? palette::kYellow : palette::kGrey);

    // Manual output.
    m_manual->setVisible(manual);
    setTextIfChanged(m_manualValue, toQt(t.manualMV));
    // The spin box follows the unit only when the device row asks for a sync and the user is not
    // editing it. Limits go first because QSpinBox clamps setValue to its current range.
    if (d.ManualMVSync && !m_manualSpin->hasFocus()) {
        const QSignalBlocker block(m_manualSpin);
        applyManualLimits(m_manualSpin, m_state, unit);
        m_manualSpin->setValue(d.ManualMV);
    }

    // The parameters of the executing step; fixed-value mode runs on the fixed-value ones.
    const ControlParameterTexts parameters =
        program ? controlParameterTexts(m_state, unit, shownPattern(status, d.PatternStep, d.RunPattern),
                                        executingStep(d.PatternStep))
                : fixedParameterTexts(m_state, unit);
    m_cpara->showParameters(parameters, program, out2);
    // Captions are refreshed only while the frame is visible.
    const bool tsShown = timeSignalsShown(d, type);
    m_tsFrame->setVisible(tsShown);
    if (tsShown) {
        m_tsFrame->showTimes(parameters);
        Tsnameset();
    }
    // Last, as it reads the same device row refresh has just shown.
    SelMline();
}

void OneChannelView::SelMline()
{
    const int unit = selectedUnit();
    const DeviceRow& d = m_state.devices[unit];
    const bool program = hasStatus(d.Status, StatusBit::ProgramMode);
    // The profile box and its step labels are shown only in program mode. Outside it the profile
    // is left as it was, hidden.
    m_profileBox->setVisible(program);
    for (QLabel* l : m_stepLabels)
        l->setVisible(program);
    if (!program)
        return;
    const std::optional<PatternProfile> profile =
        patternProfile(m_state, unit, shownPattern(d.Status, d.PatternStep, d.RunPattern));
    m_profile->setProfile(profile);
    // No profile means no marker, so the widget never marks a step on an empty picture.
    m_profile->setMarker(profile ? profileMarkerStep(d.Status, d.PatternStep) : std::nullopt);
}

void OneChannelView::feedChart()
{
    // The chart gets every connected unit, not only the one chosen, clamped to kMaxUnits.
    const int count = std::clamp<int>(m_state.conditions.UnitCount, 0, kMaxUnits);
    m_chart->setChartMaxCh(static_cast<int16_t>(count));
    for (int u = 0; u < count; ++u) {
        const MonitorTexts t = monitorTexts(m_state, u);
        // While the line is down the values are frozen: the chart leaves a gap.
        const bool frozen = lineDown(m_state) && m_state.devices[u].CommFailed;
        m_chart->setChannelTexts(u, frozen ? QString() : toQt(t.pv), frozen ? QString() : toQt(t.sv),
                                 m_state.devices[u].Status);
        // A failed unit is flagged even when its texts are still shown, which happens while the
        // line itself is up.
        m_chart->setUnitFailed(u, m_state.devices[u].CommFailed);
    }
}

} // namespace vantrel
