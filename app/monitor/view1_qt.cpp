#include "monitor/view1_qt.h"

#include "controls/kv_chart_qt.h"
#include "controls/mv_ber_graph_qt.h"
#include "core/format_value.h"
#include "monitor/view8_qt.h"
#include "platform/qt_host_qt.h"
#include "settings/setting_limits.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

constexpr int kValueHeight = 22;
constexpr int kBigValueHeight = 28;
constexpr int kButtonHeight = 26;
constexpr int kLampHeight = 20;
constexpr const char* kUnfilledTime = "xx:xx";

bool bit(int16_t word, int n) { return (static_cast<uint16_t>(word) >> n) & 1u; }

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

QFont bigFont(const QFont& base)
{
    QFont f = base;
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    return f;
}

// A section of frmSelcpara: a fixed-pitch heading line with the values placed
// under its column names.
struct ParameterColumn {
    int at;        // character column
    int width;     // characters
    QLabel* value;
};

QWidget* parameterSection(QWidget* parent, const QString& heading, const QFont& mono,
                          const std::vector<ParameterColumn>& columns, int widthChars)
{
    auto* w = new QWidget(parent);
    const QFontMetrics fm(mono);
    const int cw = fm.horizontalAdvance('0');
    const int lh = fm.height();
    auto* head = new QLabel(heading, w);
    head->setFont(mono);
    head->move(0, 0);
    head->resize(fm.horizontalAdvance(heading) + 2, lh);
    for (const ParameterColumn& c : columns) {
        c.value->setParent(w);
        c.value->setFont(mono);
        c.value->move(c.at * cw, lh + 2);
        c.value->resize(c.width * cw, lh + 2);
    }
    w->setFixedSize(widthChars * cw + 4, 2 * lh + 5);
    return w;
}

QLabel* parameterValue(const QString& name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColors(l, palette::kWhite);
    keepPlaceWhenHidden(l);
    return l;
}

} // namespace

// ---- StepProfile ---------------------------------------------------------------

StepProfile::StepProfile(QWidget* parent) : QWidget(parent)
{
    setObjectName("picSprog");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    keepPlaceWhenHidden(this);
}

void StepProfile::setProfile(const std::array<int, 11>& values, int low, int high)
{
    if (values == m_values && low == m_low && high == m_high)
        return;
    m_values = values;
    m_low = low;
    m_high = high;
    update();
}

void StepProfile::setMarker(std::optional<int> step)
{
    if (step == m_marker)
        return;
    m_marker = step;
    update();
}

std::vector<QPointF> StepProfile::points() const
{
    std::vector<QPointF> pts;
    if (m_high <= m_low)
        return pts;
    constexpr double kMargin = 6;  // keeps the line and the marker off the border
    const double w = width() - 1;
    const double h = height() - 1 - 2 * kMargin;
    for (size_t i = 0; i < m_values.size(); ++i) {
        const double fraction = std::clamp(double(m_values[i] - m_low) / double(m_high - m_low), 0.0, 1.0);
        pts.emplace_back(w * double(i) / double(kSteps), kMargin + h - h * fraction);
    }
    return pts;
}

void StepProfile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ten step columns, matching the step labels underneath.
    p.setPen(QColor(220, 220, 220));
    for (int s = 1; s < kSteps; ++s) {
        const int x = width() * s / kSteps;
        p.drawLine(x, 0, x, height());
    }
    const std::vector<QPointF> pts = points();
    if (pts.empty())
        return;
    p.setPen(QPen(QColor(0, 0, 192), 2));
    for (size_t i = 1; i < pts.size(); ++i)
        p.drawLine(pts[i - 1], pts[i]);
    if (m_marker && *m_marker >= 0 && *m_marker < kSteps) {
        // The end of the current step's segment: the SV the step heads for.
        const QPointF at = pts[size_t(*m_marker) + 1];
        p.setPen(Qt::NoPen);
        p.setBrush(palette::kRed);
        p.drawEllipse(at, 5, 5);
    }
}

// ---- OneChannelView ------------------------------------------------------------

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
    m_chart = new KVChart(m_state, m_prompter, this);
    m_chart->setObjectName("KVChart1");
    m_chart->applyChartSettings();
    right->addWidget(m_chart, 1);
    auto* params = new QHBoxLayout;
    params->addWidget(buildControlParameters(), 0, Qt::AlignTop);
    params->addWidget(buildTimeSignals(), 0, Qt::AlignTop);
    params->addStretch(1);
    right->addLayout(params);

    outer->addLayout(left);
    outer->addLayout(right, 1);

    connect(m_names, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 && m_names->count() > 0) {
            m_names->setCurrentIndex(0);  // runs this again with 0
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
    m_manualValue->setContentsMargins(2, 0, 3, 0);
    m_manualValue->setToolTip("Double-click to enter the manual output value");
    setColors(m_manualValue, palette::kWhite);
    h->addWidget(m_manualSpin);
    h->addWidget(m_manualValue);
    h->addWidget(new QLabel("%", m_manual));
    h->addStretch(1);
    m_manual->setVisible(false);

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

QWidget* OneChannelView::buildControlParameters()
{
    m_cpara = new QGroupBox("Control parameter", this);
    m_cpara->setObjectName("frmSelcpara");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* v = new QVBoxLayout(m_cpara);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(4);

    for (int i = 0; i < 4; ++i)
        m_blocks[i] = parameterValue(indexedName("lblSelblk", i));
    for (int i = 0; i < 5; ++i)
        m_pid[i] = parameterValue(indexedName("lblSelpid", i));
    for (int i = 0; i < 4; ++i)
        m_alarm[i] = parameterValue(indexedName("lblSelalm", i));
    for (int i = 0; i < 5; ++i)
        m_out[i] = parameterValue(indexedName("lblSout", i));
    m_wait = parameterValue("lblSwait");

    // The output-2 items have no column in the fixed headings: captions of their own.
    auto out2Caption = [&](const QString& caption) {
        auto* l = new QLabel(caption);
        l->setFont(mono);
        keepPlaceWhenHidden(l);
        m_out2Captions.push_back(l);
        return l;
    };
    QWidget* pid = parameterSection(m_cpara, "Block   No     P        I         D        ARW ", mono,
                                    {{8, 5, m_blocks[0]},
                                     {15, 8, m_pid[0]},
                                     {24, 9, m_pid[1]},
                                     {34, 8, m_pid[2]},
                                     {43, 6, m_pid[3]},
                                     {50, 6, m_pid[4]}},
                                    56);
    QLabel* pb = out2Caption("PB");
    pb->setParent(pid);
    pb->move(50 * QFontMetrics(mono).horizontalAdvance('0'), 0);
    QWidget* alarm = parameterSection(m_cpara, "No    A1        A2         A3        A4", mono,
                                      {{0, 5, m_blocks[1]},
                                       {6, 9, m_alarm[0]},
                                       {16, 10, m_alarm[1]},
                                       {27, 9, m_alarm[2]},
                                       {37, 9, m_alarm[3]}},
                                      56);
    QWidget* out = parameterSection(m_cpara, "No    OLH    OLL                               ORAT", mono,
                                    {{0, 5, m_blocks[2]},
                                     {6, 6, m_out[0]},
                                     {13, 6, m_out[1]},
                                     {22, 6, m_out[2]},
                                     {30, 6, m_out[3]},
                                     {45, 6, m_out[4]}},
                                    56);
    const int cw = QFontMetrics(mono).horizontalAdvance('0');
    QLabel* olhb = out2Caption("OLHB");
    olhb->setParent(out);
    olhb->move(22 * cw, 0);
    QLabel* ollb = out2Caption("OLLB");
    ollb->setParent(out);
    ollb->move(30 * cw, 0);
    QWidget* wait = parameterSection(m_cpara, "No    WAIT", mono, {{0, 5, m_blocks[3]}, {6, 8, m_wait}}, 56);
    for (QWidget* w : {pid, alarm, out, wait})
        v->addWidget(w);
    m_programOnlyParameters = {m_blocks[0], m_blocks[1], m_blocks[2], wait};
    keepPlaceWhenHidden(wait);
    return m_cpara;
}

QWidget* OneChannelView::buildTimeSignals()
{
    m_tsFrame = new QGroupBox("Time signal parameter", this);
    m_tsFrame->setObjectName("frmSelts");
    keepPlaceWhenHidden(m_tsFrame);
    auto* g = new QGridLayout(m_tsFrame);
    g->setContentsMargins(6, 4, 6, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    g->addWidget(new QLabel("No.", m_tsFrame), 0, 0);
    g->addWidget(new QLabel("ON", m_tsFrame), 0, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel("OFF", m_tsFrame), 0, 2, Qt::AlignHCenter);
    for (int i = 0; i < 8; ++i) {
        g->addWidget(new QLabel(QString::number(i + 1), m_tsFrame), i + 1, 0);
        m_tsOn[i] = makeValueLabel(m_tsFrame, indexedName("lblStson", i), 56, 18, Qt::AlignHCenter);
        m_tsOff[i] = makeValueLabel(m_tsFrame, indexedName("lblStsoff", i), 56, 18, Qt::AlignHCenter);
        m_tsOn[i]->setText(kUnfilledTime);
        m_tsOff[i]->setText(kUnfilledTime);
        g->addWidget(m_tsOn[i], i + 1, 1);
        g->addWidget(m_tsOff[i], i + 1, 2);
    }
    auto* name = new QPushButton("Name", m_tsFrame);
    name->setObjectName("cmdTSname");
    name->setToolTip("Names of the time signals of this unit");
    g->addWidget(name, 9, 0, 1, 3);
    connect(name, &QPushButton::clicked, this, [this] { emit timeSignalNamesRequested(); });
    return m_tsFrame;
}

int OneChannelView::selectedUnit() const { return std::max(0, m_names->currentIndex()); }

void OneChannelView::selectUnit(int unit) { m_names->setCurrentIndex(unit); }

void OneChannelView::setUnitChoiceEnabled(bool enabled) { m_names->setEnabled(enabled); }

void OneChannelView::namesChanged()
{
    const int keep = m_names->currentIndex();
    const int count = std::clamp<int>(m_state.conditions.UnitCount, 0, kMaxUnits);
    {
        const QSignalBlocker block(m_names);
        m_names->clear();
        for (int u = 0; u < count; ++u)
            m_names->addItem(toQt(m_state.names[u].unit));
        m_names->setCurrentIndex(keep < count ? std::max(0, keep) : 0);
    }
    // A list that lost its choice (fewer units now) has chosen unit 0.
    if (keep >= count && count > 0)
        emit unitChosen(0);
}

void OneChannelView::Tsnameset()
{
    const int unit = selectedUnit();
    for (int i = 0; i < 8; ++i)
        setTextIfChanged(m_ts[i], toQt(m_state.names[unit].timeSignal[i]));
}

void OneChannelView::refresh()
{
    const int unit = selectedUnit();
    if (unit >= m_state.conditions.UnitCount)
        return;
    const DeviceRow& d = m_state.devices[unit];
    const TypeRecord& type = m_state.types[unit];
    const MonitorTexts t = monitorTexts(m_state, unit);
    const int16_t status = d.Status;
    const bool program = status & StatusBit::ProgramMode;
    const bool running = status & StatusBit::Running;
    const bool manual = status & StatusBit::Manual;

    m_comerr->setVisible(d.CommFailed == 1);

    setTextIfChanged(m_pv, toQt(t.pv));
    setTextIfChanged(m_sv, toQt(t.sv));
    setTextIfChanged(m_mv1, toQt(t.mv1));
    setTextIfChanged(m_mv2, toQt(t.mv2));
    setTextIfChanged(m_ptn, toQt(t.pattern));
    setTextIfChanged(m_stp, toQt(t.step));
    setTextIfChanged(m_time, toQt(t.time));
    showStepColours(m_stp, status);
    m_ptn->setEnabled(patternSelectAllowed(m_state, unit));
    m_bar1->setMvValue(d.MV1);
    m_bar2->setMvValue(d.MV2);
    const bool out2 = type.DxOption != 0;
    m_c2->setVisible(out2);

    // Lamps.
    const int16_t alarms = d.AlarmBits;
    showOutputLamp(m_act[0], bit(alarms, 0));
    showOutputLamp(m_act[1], bit(alarms, 1));
    m_act[1]->setVisible(out2);
    for (int a = 0; a < 4; ++a) {
        setTextIfChanged(m_act[2 + a], toQt(std::string(t.alarmLamps[a])));
        showAlarmLamp(m_act[2 + a], bit(alarms, 2 + a));
    }
    m_act[3]->setVisible(type.Alarm2Type != 0);
    showAlarmLamp(m_act[6], bit(alarms, 6));
    m_act[6]->setVisible(type.LaAbsent == 0);
    showAlarmLamp(m_act[7], bit(alarms, 7) || bit(alarms, 8));
    const bool tsFitted = type.TsAbsent == 0;
    for (int n = 0; n < 8; ++n) {
        showOutputLamp(m_ts[n], bit(d.TimeSignalBits, n));
        m_ts[n]->setVisible(tsFitted);
    }

    // Program-only controls.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ptn, m_ptnCaption, m_stp, m_stpCaption, m_time,
                                                      m_timeCaption})
        w->setVisible(program);
    for (QPushButton* b : {m_run, m_hold, m_adv, m_badv})
        b->setVisible(program);

    setButtonColour(m_prg, program ? palette::kLightGreen : palette::kGrey);
    setButtonColour(m_run, running ? palette::kLightGreen : palette::kGrey);
    setButtonColour(m_manu, manual ? palette::kOrange : palette::kGrey);
    setButtonColour(m_hold, (status & StatusBit::Holding) ? palette::kYellow : palette::kGrey);
    setButtonColour(m_at, (status & StatusBit::AutoTuning) ? palette::kYellow : palette::kGrey);

    // Manual output.
    m_manual->setVisible(manual);
    setTextIfChanged(m_manualValue, toQt(t.manualMV));
    if (d.ManualMVSync && !m_manualSpin->hasFocus()) {
        const QSignalBlocker block(m_manualSpin);
        applyManualLimits(m_manualSpin, m_state, unit);
        m_manualSpin->setValue(d.ManualMV);
    }

    // The executing pattern and step, as shown (a number outside the tables shows no parameters).
    const int pattern = running ? (d.PatternStep & 0x0F) : d.RunPattern;
    const int step = (d.PatternStep >> 4) & 0x0F;
    showControlParameters(unit, program, pattern, step);
    const bool tsShown = program && tsFitted;
    m_tsFrame->setVisible(tsShown);
    if (tsShown) {
        showTimeSignals(unit, pattern, step);
        Tsnameset();
    }
    SelMline();
}

void OneChannelView::showControlParameters(int unit, bool program, int pattern, int step)
{
    const bool out2 = m_state.types[unit].DxOption != 0;
    for (QWidget* w : m_out2Captions)
        w->setVisible(out2);
    for (QLabel* l : {m_pid[4], m_out[2], m_out[3]})
        l->setVisible(out2);
    for (QWidget* w : m_programOnlyParameters)
        w->setVisible(program);

    auto set = [](QLabel* l, const std::string& s) { setTextIfChanged(l, toQt(s)); };
    if (program) {
        const ControlParameterTexts c = controlParameterTexts(m_state, unit, pattern, step);
        set(m_blocks[0], c.pidBlock);
        set(m_blocks[1], c.alarmBlock);
        set(m_blocks[2], c.outputBlock);
        set(m_blocks[3], c.waitBlock);
        for (size_t i = 0; i < 5; ++i) {
            set(m_pid[i], c.pid[i]);
            set(m_out[i], c.output[i]);
        }
        for (size_t i = 0; i < 4; ++i)
            set(m_alarm[i], c.alarm[i]);
        set(m_wait, c.wait);
        return;
    }
    // Fixed-value mode runs on the fixed-value parameters, not on a block.
    const FixedSettings& f = m_state.settings.unit[unit].fixed;
    auto tenths = [](int16_t v) { return FormatValue(ValueKind::Tenths, v, 0, 0); };
    auto input = [&](int16_t v) { return FormatValue(m_state, ValueKind::Input, v, unit); };
    auto plain = [](int16_t v) { return std::to_string(v); };
    set(m_pid[0], tenths(f.FP));
    set(m_pid[1], plain(f.FI));
    set(m_pid[2], plain(f.FD));
    set(m_pid[3], plain(f.FArw));
    set(m_pid[4], tenths(f.FPb));
    set(m_alarm[0], input(f.Falm1));
    set(m_alarm[1], input(f.Falm2));
    set(m_alarm[2], input(f.Falm3));
    set(m_alarm[3], input(f.Falm4));
    set(m_out[0], plain(f.FOlh));
    set(m_out[1], plain(f.FOll));
    set(m_out[2], plain(f.FOlhb));
    set(m_out[3], plain(f.FOllb));
    set(m_out[4], plain(f.FOrat));
}

void OneChannelView::showTimeSignals(int unit, int pattern, int step)
{
    const ControlParameterTexts c = controlParameterTexts(m_state, unit, pattern, step);
    for (size_t i = 0; i < 8; ++i) {
        setTextIfChanged(m_tsOn[i], c.tsOn[i].empty() ? kUnfilledTime : toQt(c.tsOn[i]));
        setTextIfChanged(m_tsOff[i], c.tsOff[i].empty() ? kUnfilledTime : toQt(c.tsOff[i]));
    }
}

void OneChannelView::SelMline()
{
    const int unit = selectedUnit();
    const DeviceRow& d = m_state.devices[unit];
    const int16_t status = d.Status;
    const bool program = status & StatusBit::ProgramMode;
    m_profileBox->setVisible(program);
    for (QLabel* l : m_stepLabels)
        l->setVisible(program);
    if (!program)
        return;

    const bool running = status & StatusBit::Running;
    const int pattern = running ? (d.PatternStep & 0x0F) : d.RunPattern;
    const int step = (d.PatternStep >> 4) & 0x0F;
    if (pattern < 0 || pattern >= kPatterns) {
        m_profile->setProfile({}, 0, 0);
        m_profile->setMarker(std::nullopt);
        return;
    }
    const UnitSettings& s = m_state.settings.unit[unit];
    std::array<int, 11> values{};
    values[0] = s.other.Stsv;
    for (int i = 0; i < kSteps; ++i)
        values[size_t(i) + 1] = s.pattern[pattern].step[i].StepSV;
    int low = s.other.Sl, high = s.other.Sh;
    if (high <= low) {
        // Limits not received yet: the input's rated range instead.
        if (const auto rated = unitRatedRange(m_state, unit)) {
            low = rated->low;
            high = rated->high;
        }
    }
    m_profile->setProfile(values, low, high);
    const bool automatic = !(status & StatusBit::Manual);
    m_profile->setMarker(running && automatic && step < kSteps ? std::optional<int>(step) : std::nullopt);
}

void OneChannelView::feedChart()
{
    const int count = std::clamp<int>(m_state.conditions.UnitCount, 0, kMaxUnits);
    m_chart->setChartMaxCh(static_cast<int16_t>(count));
    for (int u = 0; u < count; ++u) {
        const MonitorTexts t = monitorTexts(m_state, u);
        m_chart->setChannelTexts(u, toQt(t.pv), toQt(t.sv), m_state.devices[u].Status);
    }
}

} // namespace vantrel
