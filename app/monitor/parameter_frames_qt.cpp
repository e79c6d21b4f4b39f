/*
 * Builds two group boxes of the monitor view. In the control parameter frame, labels sit under the
 * column names of fixed-pitch heading lines; the time signal frame is a grid of eight on/off times
 * with a Name button. Both frames only display: showParameters and showTimes copy prepared texts
 * into labels, changing a label only when its text differs, and showParameters also hides the
 * output-2 and program-only items according to the mode.
 */
#include "monitor/parameter_frames_qt.h"

#include "monitor/monitor_view_qt.h"
#include "monitor/monitor_widgets_qt.h"
#include "platform/qt_host_qt.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

namespace {

constexpr const char* kUnfilledTime = "xx:xx";

// A section of frmSelcpara: a fixed-pitch heading line with the values placed
// under its column names.
struct ParameterColumn {
    int at;    // character column
    int width; // characters
    QLabel* value;
};

// Positions are counted in character cells of the system fixed font, so a column at 15 in a font 7
// px wide starts at 105 px. Values sit one line below the heading, and the section is fixed at
// widthChars cells plus a small margin. Columns must match the heading's text, or the values drift
// away from their names.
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
        // The label is moved into this section, so each label passed in is created without a
        // parent, as parameterValue does.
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

void set(QLabel* l, const std::string& s) { setTextIfChanged(l, toQt(s)); }

} // namespace

// ---- ControlParameterFrame ------------------------------------------------------

ControlParameterFrame::ControlParameterFrame(QWidget* parent) : QGroupBox("Control parameter", parent)
{
    setObjectName("frmSelcpara");
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(4);

    // The block labels go 0 PID, 1 alarm, 2 output, 3 wait, matching what showParameters writes
    // into them.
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
    QWidget* pid = parameterSection(this, "Block   No     P        I         D        ARW ", mono,
                                    {{8, 5, m_blocks[0]},
                                     {15, 8, m_pid[0]},
                                     {24, 9, m_pid[1]},
                                     {34, 8, m_pid[2]},
                                     {43, 6, m_pid[3]},
                                     {50, 6, m_pid[4]}},
                                    56);
    // The PB caption is laid over the heading at column 50, above the fifth PID value, and both
    // are shown only with output 2.
    QLabel* pb = out2Caption("PB");
    pb->setParent(pid);
    pb->move(50 * QFontMetrics(mono).horizontalAdvance('0'), 0);
    QWidget* alarm = parameterSection(
        this, "No    A1        A2         A3        A4", mono,
        {{0, 5, m_blocks[1]}, {6, 9, m_alarm[0]}, {16, 10, m_alarm[1]}, {27, 9, m_alarm[2]}, {37, 9, m_alarm[3]}}, 56);
    QWidget* out = parameterSection(this, "No    OLH    OLL                               ORAT", mono,
                                    {{0, 5, m_blocks[2]},
                                     {6, 6, m_out[0]},
                                     {13, 6, m_out[1]},
                                     {22, 6, m_out[2]},
                                     {30, 6, m_out[3]},
                                     {45, 6, m_out[4]}},
                                    56);
    const int cw = QFontMetrics(mono).horizontalAdvance('0');
    // OLHB and OLLB fill the blank stretch of the output heading at columns 22 and 30, above
    // m_out[2] and m_out[3], which are also shown only with output 2.
    QLabel* olhb = out2Caption("OLHB");
    olhb->setParent(out);
    olhb->move(22 * cw, 0);
    QLabel* ollb = out2Caption("OLLB");
    ollb->setParent(out);
    ollb->move(30 * cw, 0);
    QWidget* wait = parameterSection(this, "No    WAIT", mono, {{0, 5, m_blocks[3]}, {6, 8, m_wait}}, 56);
    for (QWidget* w : {pid, alarm, out, wait})
        v->addWidget(w);
    // The first three block numbers and the whole wait section are shown only in program mode; the
    // wait section keeps its place when hidden.
    m_programOnlyParameters = {m_blocks[0], m_blocks[1], m_blocks[2], wait};
    keepPlaceWhenHidden(wait);
}

// Visibility is set first, and the texts are written even into hidden labels, so they are current
// as soon as the mode changes.
void ControlParameterFrame::showParameters(const ControlParameterTexts& c, bool program, bool out2)
{
    for (QWidget* w : m_out2Captions)
        w->setVisible(out2);
    for (QLabel* l : {m_pid[4], m_out[2], m_out[3]})
        l->setVisible(out2);
    for (QWidget* w : m_programOnlyParameters)
        w->setVisible(program);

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
}

// ---- TimeSignalFrame -------------------------------------------------------------

TimeSignalFrame::TimeSignalFrame(QWidget* parent) : QGroupBox("Time signal parameter", parent)
{
    setObjectName("frmSelts");
    keepPlaceWhenHidden(this);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 4, 6, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    g->addWidget(new QLabel("No.", this), 0, 0);
    g->addWidget(new QLabel("ON", this), 0, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel("OFF", this), 0, 2, Qt::AlignHCenter);
    // Rows 1 to 8 hold the time signals numbered from 1, and each starts with the unfilled
    // placeholder.
    for (int i = 0; i < 8; ++i) {
        g->addWidget(new QLabel(QString::number(i + 1), this), i + 1, 0);
        m_on[i] = makeValueLabel(this, indexedName("lblStson", i), 56, 18, Qt::AlignHCenter);
        m_off[i] = makeValueLabel(this, indexedName("lblStsoff", i), 56, 18, Qt::AlignHCenter);
        m_on[i]->setText(kUnfilledTime);
        m_off[i]->setText(kUnfilledTime);
        g->addWidget(m_on[i], i + 1, 1);
        g->addWidget(m_off[i], i + 1, 2);
    }
    auto* name = new QPushButton("Name", this);
    name->setObjectName("cmdTSname");
    name->setToolTip("Names of the time signals of this unit");
    g->addWidget(name, 9, 0, 1, 3);
    // The button only forwards its click as namesRequested.
    connect(name, &QPushButton::clicked, this, &TimeSignalFrame::namesRequested);
}

void TimeSignalFrame::showTimes(const ControlParameterTexts& c)
{
    for (size_t i = 0; i < 8; ++i) {
        // An empty time shows as the placeholder rather than as a blank label.
        setTextIfChanged(m_on[i], c.tsOn[i].empty() ? kUnfilledTime : toQt(c.tsOn[i]));
        setTextIfChanged(m_off[i], c.tsOff[i].empty() ? kUnfilledTime : toQt(c.tsOff[i]));
    }
}

} // namespace vantrel
