#include "controls/comm_conditions_panel_qt.h"

#include "config/comm_conditions_file.h"
#include "controls/up_down_qt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vantrel {

CommConditionsPanel::CommConditionsPanel(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    auto* form = new QFormLayout(this);
    m_count = new QLabel("1");
    m_count->setObjectName("lblConectDev");
    m_count->setFrameShape(QFrame::Panel);
    m_count->setFrameShadow(QFrame::Sunken);
    m_count->setMinimumWidth(40);
    m_count->setAlignment(Qt::AlignCenter);
    // The count is shown by the label; the arrows beside it change it.
    m_spin = new UpDown;
    m_spin->setObjectName("updConectDev");
    m_spin->setRange(1, kMaxUnits);
    connect(m_spin, &UpDown::stepped, m_count, [this](int v) { m_count->setText(QString::number(v)); });
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(m_count);
    countRow->addWidget(m_spin);
    countRow->addStretch(1);
    form->addRow("Max connections", countRow);

    m_port = new QComboBox;
    m_port->setObjectName("cmbPort");
    for (const char* p : kPortNames)
        m_port->addItem(p);
    form->addRow("Communication port", m_port);
    m_speed = new QComboBox;
    m_speed->setObjectName("cmbSpeed");
    for (const char* s : kSpeedNames)
        m_speed->addItem(s);
    form->addRow("Communication speed", m_speed);
    m_read = new QComboBox;
    m_read->setObjectName("cmbRead");
    for (const char* r : kReadSettingsNames)
        m_read->addItem(r);
    form->addRow("Setting value reading", m_read);
    m_ok = new QPushButton("OK");
    m_ok->setObjectName("cmdCommOK");
    m_cancel = new QPushButton("Cancel");
    m_cancel->setObjectName("cmdCommCancel");
    m_cancel->setToolTip("Close without changing the communication conditions");
    // Locked and unlocked panels take the same room, so nothing under the
    // pointer moves when the buttons appear.
    for (QPushButton* b : {m_ok, m_cancel}) {
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    form->addRow(buttons);
    connect(m_ok, &QPushButton::clicked, this, &CommConditionsPanel::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &CommConditionsPanel::cancelClicked);
}

void CommConditionsPanel::setConditions(const CommConditions& c)
{
    m_spin->setValue(c.UnitCount);
    m_count->setText(QString::number(c.UnitCount));
    m_port->setCurrentIndex(c.PortIndex);
    m_speed->setCurrentIndex(c.SpeedIndex);
    m_read->setCurrentIndex(c.ReadSettingsIndex);
}

CommConditions CommConditionsPanel::shown() const
{
    CommConditions c;
    c.UnitCount = static_cast<int16_t>(m_spin->value());
    c.PortIndex = static_cast<int16_t>(std::max(0, m_port->currentIndex()));
    c.SpeedIndex = static_cast<int16_t>(std::max(0, m_speed->currentIndex()));
    c.ReadSettingsIndex = static_cast<int16_t>(std::max(0, m_read->currentIndex()));
    return c;
}

void CommConditionsPanel::setEditable(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_count, m_spin, m_port, m_speed, m_read})
        w->setEnabled(on);
    m_ok->setVisible(on);
    m_cancel->setVisible(on);
}

} // namespace vantrel
