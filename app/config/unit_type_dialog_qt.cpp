/*
 * Builds the two-panel unit type dialog and moves values between its widgets and state.types. The
 * spin box picks the first unit of a page. Each change stores both panels into the records of the
 * old page, m_first, through SpcGet, then loads the new page through SpcSet and moves m_first, so
 * m_first must always name the units on screen. OK hands SpcGet to RegisterTypes as its final
 * store, then closes or stays open depending on the result.
 */
#include "config/unit_type_dialog_qt.h"

#include "core/setting_codes.h"
#include "platform/qt_host_qt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

QComboBox* list(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Each list is as wide as its longest caption.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// One option group of a panel: `first` is the number of its first button (2k or 3k).
template <std::size_t N>
QGroupBox* optionGroup(const QString& title, const char* name, int first, const std::array<const char*, N>& captions,
                       std::array<QRadioButton*, N>& buttons, QWidget* parent)
{
    auto* frame = new QGroupBox(title, parent);
    // mid(3) drops "opt". For example, name "optDx", first 3, N 3 gives a group "frmDx(1)" with
    // buttons "optDx(3)" to "optDx(5)", and "optLA" with first 2 gives "frmLA(1)" with "optLA(2)"
    // and "optLA(3)".
    frame->setObjectName(QString("frm%1(%2)").arg(QString(name).mid(3)).arg(first / static_cast<int>(N)));
    auto* row = new QHBoxLayout(frame);
    for (std::size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(captions[i], frame);
        buttons[i]->setObjectName(QString("%1(%2)").arg(name).arg(first + static_cast<int>(i)));
        row->addWidget(buttons[i]);
    }
    row->addStretch();
    return frame;
}

template <std::size_t N> int checkedIndex(const std::array<QRadioButton*, N>& buttons)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (buttons[i]->isChecked())
            return static_cast<int>(i);
    }
    // With no button checked, the first option is reported.
    return 0;
}

template <std::size_t N> void check(const std::array<QRadioButton*, N>& buttons, int index)
{
    // There is no bounds check. Indices come from specPanelFromRecord, which gives 0 or 1 for
    // flags and clamps Dx to 0 to 2.
    buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

} // namespace

SubDisp_SSet::SubDisp_SSet(ProgramState& state, Prompter& prompter, QWidget* parent, std::string typeFilePath)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_path(std::move(typeFilePath))
{
    setObjectName("SubDisp_SSet");
    setWindowTitle("KV-310 The specification setting");
    setModal(true);

    auto* panels = new QHBoxLayout;
    for (int k = 0; k < 2; ++k)
        panels->addWidget(buildPanel(k), 0, Qt::AlignTop);

    m_updDev = new QSpinBox(this);
    m_updDev->setObjectName("updDev");
    // Only page starts can be chosen with the arrows, 0, 2, 4 and so on. updDev_Change pulls typed
    // odd or too-large values back onto a page.
    m_updDev->setRange(0, kMaxUnits - 2);
    m_updDev->setSingleStep(2);
    m_updDev->setValue(0);
    // valueChanged fires only on Enter, an arrow or leaving the field, so typing "12" does not
    // first jump to unit 1.
    m_updDev->setKeyboardTracking(false);
    auto* devLabel = new QLabel("Equipment number", this);
    devLabel->setObjectName("lblDev");
    devLabel->setBuddy(m_updDev);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cmdCancel");
    // No default button: Enter in the up-down must not register.
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(devLabel);
    bottom->addWidget(m_updDev);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panels);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_updDev, &QSpinBox::valueChanged, this, &SubDisp_SSet::updDev_Change);
    connect(ok, &QPushButton::clicked, this, &SubDisp_SSet::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &SubDisp_SSet::cmdCancel_Click);

    // Always the first page: the panels and P must agree with the up-down.
    SpcSet(0);
    m_first = 0;
    // The second panel is hidden when page 0 holds the last unit of an odd count. For example,
    // with UnitCount 1, first 0 is at least 0 and 1 is odd, so it is hidden.
    m_panels[1].frame->setVisible(specSecondPanelVisible(0, m_state.conditions.UnitCount));
}

QGroupBox* SubDisp_SSet::buildPanel(int k)
{
    Panel& p = m_panels[static_cast<std::size_t>(k)];
    p.frame = new QGroupBox(QString("Equipment number %1").arg(k), this);
    p.frame->setObjectName(QString("frmDev(%1)").arg(k));

    p.range = list(QString("cmbSSReng(%1)").arg(k), p.frame);
    // An input type the list does not hold arrives as index -1, which leaves no item selected.
    // specRecordFromPanel then keeps the stored value.
    for (int t = 0; t < kListedInputTypes; ++t)
        p.range->addItem(kInputTypes[static_cast<std::size_t>(t)].caption);
    p.alarm1 = list(QString("cmbSSA1(%1)").arg(k), p.frame);
    p.alarm2 = list(QString("cmbSSA2(%1)").arg(k), p.frame);
    for (std::string_view text : kAlarmTypeTexts) {
        const QString item = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        p.alarm1->addItem(item);
        p.alarm2->addItem(item);
    }

    auto* lists = new QFormLayout;
    lists->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lists->addRow("Input range", p.range);
    lists->addRow("Alarm 1 type", p.alarm1);
    lists->addRow("Alarm 2 type", p.alarm2);

    auto* layout = new QVBoxLayout(p.frame);
    layout->addLayout(lists);
    layout->addWidget(optionGroup("Option LA", "optLA", 2 * k, std::array{"None", "LA"}, p.la, p.frame));
    layout->addWidget(optionGroup("Option Dx", "optDx", 3 * k, std::array{"None", "DRorDS", "DA"}, p.dx, p.frame));
    layout->addWidget(optionGroup("Option Tx", "optTx", 2 * k, std::array{"None", "TAorTV"}, p.tx, p.frame));
    layout->addWidget(optionGroup("Option TS", "optTs", 2 * k, std::array{"None", "TS"}, p.ts, p.frame));
    layout->addWidget(
        optionGroup("Model", "optType", 2 * k, std::array{kFirstModelCaption, kSecondModelCaption}, p.model, p.frame));
    return p.frame;
}

void SubDisp_SSet::showPanel(int k, int unit)
{
    Panel& p = m_panels[static_cast<std::size_t>(k)];
    const SpecPanelChoice c = specPanelFromRecord(m_state.types[static_cast<std::size_t>(unit)]);
    // The panel's title becomes the unit's name, replacing the "Equipment number k" caption.
    p.frame->setTitle(toQt(m_state.names[static_cast<std::size_t>(unit)].unit));
    p.range->setCurrentIndex(c.inputRange);
    p.alarm1->setCurrentIndex(c.alarm1);
    p.alarm2->setCurrentIndex(c.alarm2);
    check(p.la, c.la);
    check(p.dx, c.dx);
    check(p.tx, c.tx);
    check(p.ts, c.ts);
    check(p.model, c.model);
}

SpecPanelChoice SubDisp_SSet::panelChoice(int k) const
{
    const Panel& p = m_panels[static_cast<std::size_t>(k)];
    SpecPanelChoice c;
    c.inputRange = p.range->currentIndex();
    c.alarm1 = p.alarm1->currentIndex();
    c.alarm2 = p.alarm2->currentIndex();
    c.la = checkedIndex(p.la);
    c.dx = checkedIndex(p.dx);
    c.tx = checkedIndex(p.tx);
    c.ts = checkedIndex(p.ts);
    c.model = checkedIndex(p.model);
    return c;
}

void SubDisp_SSet::SpcSet(int Dv)
{
    // The clamp keeps unit first + 1 inside the table.
    const int first = std::clamp(Dv, 0, kMaxUnits - 2);
    for (int k = 0; k < 2; ++k)
        showPanel(k, first + k);
}

void SubDisp_SSet::SpcGet()
{
    for (int k = 0; k < 2; ++k) {
        // Writes into the records of m_first, not of the spin box's new value, so it must run
        // before m_first moves.
        TypeRecord& record = m_state.types[static_cast<std::size_t>(m_first) + static_cast<std::size_t>(k)];
        record = specRecordFromPanel(panelChoice(k), record);
    }
}

void SubDisp_SSet::updDev_Change(int value)
{
    const int unitCount = m_state.conditions.UnitCount;
    // For example, with 5 units and a typed 6, the last page is (5 - 1) / 2 * 2 = 4, so the page
    // is 4. The spin box is set back with its signals blocked so this slot does not run again.
    const int page = specPageStart(value, unitCount);
    if (page != value) {
        const QSignalBlocker quiet(m_updDev);
        m_updDev->setValue(page);
    }
    m_panels[1].frame->setVisible(specSecondPanelVisible(page, unitCount));
    // The order matters: store the old page, show the new one, then move m_first.
    SpcGet();
    SpcSet(page);
    m_first = page;
}

void SubDisp_SSet::cmdOK_Click()
{
    // SpcGet runs inside RegisterTypes only after any overwrite question has been accepted.
    m_lastRegistration = RegisterTypes(
        m_state, m_prompter, [this] { SpcGet(); }, m_path);
    switch (m_lastRegistration) {
    // Declined closes without a callback, and WriteFailed keeps the dialog open for another try.
    // Written closes before the callback, so the refresh runs with the dialog already hidden.
    case TypeRegistration::Declined: reject(); return;
    case TypeRegistration::Written:
        accept();
        if (m_registered)
            m_registered();
        return;
    case TypeRegistration::WriteFailed: return;
    }
}

void SubDisp_SSet::cmdCancel_Click() { reject(); }

bool runUnitTypeDialog(ProgramState& state, Prompter& prompter, QWidget* parent, std::function<void()> registered,
                       const std::string& typeFilePath)
{
    SubDisp_SSet dialog(state, prompter, parent, typeFilePath);
    dialog.setRegistered(std::move(registered));
    dialog.exec();
    // m_lastRegistration starts as Declined and holds only the last OK's result, so a Cancel, or a
    // failed write followed by a Cancel, gives false.
    return dialog.lastRegistration() == TypeRegistration::Written;
}

} // namespace vantrel
