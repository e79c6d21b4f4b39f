#include "controls/comm_conditions_panel_qt.h"

#include "config/comm_conditions_file.h"
#include "controls/up_down_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>

namespace vantrel {

CommConditionsPanel::CommConditionsPanel(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    m_grid = new QGridLayout(this);
    m_count = new QLineEdit("1");
    m_count->setObjectName("lblConectDev");
    m_count->setFixedWidth(40);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setValidator(new QRegularExpressionValidator(QRegularExpression(R"(\s*\d{0,2}\s*)"), m_count));
    // The count is typed, or changed by the arrows beside it; a typed count
    // out of 1..32 is brought into range when the box is left.
    m_spin = new UpDown;
    m_spin->setObjectName("updConectDev");
    m_spin->setRange(1, kMaxUnits);
    connect(m_spin, &UpDown::stepped, m_count, [this](int v) { m_count->setText(QString::number(v)); });
    // The arrows go on from what was typed.
    connect(m_count, &QLineEdit::textEdited, this, [this] { m_spin->setValue(typedCount()); });
    connect(m_count, &QLineEdit::editingFinished, this, [this] {
        m_spin->setValue(typedCount());
        m_count->setText(QString::number(m_spin->value()));
    });
    m_countBox = new QWidget(this);
    auto* countRow = new QHBoxLayout(m_countBox);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->addWidget(m_count);
    countRow->addWidget(m_spin);
    countRow->addStretch(1);

    m_port = new QComboBox;
    m_port->setObjectName("cmbPort");
    for (const char* p : kPortNames)
        m_port->addItem(p);
    m_speed = new QComboBox;
    m_speed->setObjectName("cmbSpeed");
    for (const char* s : kSpeedNames)
        m_speed->addItem(s);
    m_read = new QComboBox;
    m_read->setObjectName("cmbRead");
    for (const char* r : kReadSettingsNames)
        m_read->addItem(r);
    const char* captions[] = {"Max connections", "Communication port", "Communication speed", "Setting value reading"};
    for (size_t i = 0; i < m_captions.size(); ++i)
        m_captions[i] = new QLabel(captions[i], this);

    m_askSilentOnce = new QCheckBox("Ask a silent unit one item per pass", this);
    m_askSilentOnce->setObjectName("chkAskSilentOnce");
    m_askSilentOnce->setToolTip("A unit that leaves an item unanswered is asked no more items in that pass, so "
                                "that it does not slow every other unit. It keeps its communication error, and "
                                "is asked all items again once it answers.");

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
    m_buttonBox = new QWidget(this);
    m_buttonRow = new QHBoxLayout(m_buttonBox);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_buttonRow->addStretch(1);
    m_buttonRow->addWidget(m_ok);
    m_buttonRow->addWidget(m_cancel);
    arrange();
    connect(m_ok, &QPushButton::clicked, this, &CommConditionsPanel::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &CommConditionsPanel::cancelClicked);
}

void CommConditionsPanel::setCompact(bool on)
{
    if (on == m_compact)
        return;
    m_compact = on;
    arrange();
}

// The same widgets in either arrangement, so what is shown and typed stays.
void CommConditionsPanel::arrange()
{
    while (QLayoutItem* item = m_grid->takeAt(0))
        delete item; // the wrapper only; the widget stays a child of the panel
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnStretch(c, 0);
    const std::array<QWidget*, 4> fields{m_countBox, m_port, m_speed, m_read};
    if (m_compact) {
        for (int i = 0; i < 4; ++i) {
            m_grid->addWidget(m_captions[i], i / 2, (i % 2) * 2);
            m_grid->addWidget(fields[i], i / 2, (i % 2) * 2 + 1);
        }
        // Room between the pairs, so a caption is not read as the field's before it.
        for (QLabel* right : {m_captions[1], m_captions[3]})
            right->setContentsMargins(10, 0, 0, 0);
        m_buttonRow->setDirection(QBoxLayout::TopToBottom);
        m_grid->addWidget(m_buttonBox, 0, 4, 2, 1);
        // The strip this arrangement fits in has no room for a third row: the
        // option goes beside the title, outside the grid (see resizeEvent).
        placeOptionBesideTitle();
    } else {
        for (int i = 0; i < 4; ++i) {
            m_grid->addWidget(m_captions[i], i, 0);
            m_grid->addWidget(fields[i], i, 1);
            m_captions[i]->setContentsMargins(0, 0, 0, 0);
        }
        m_grid->addWidget(m_askSilentOnce, 4, 0, 1, 2);
        m_buttonRow->setDirection(QBoxLayout::LeftToRight);
        m_grid->addWidget(m_buttonBox, 5, 0, 1, 2);
    }
    m_grid->invalidate();
    resize(sizeHint());
    placeOptionBesideTitle();
}

void CommConditionsPanel::placeOptionBesideTitle()
{
    // Beside the title it covers the frame's line; inside the frame it shows the frame's own shade.
    m_askSilentOnce->setAutoFillBackground(m_compact);
    if (!m_compact)
        return;
    const QSize hint = m_askSilentOnce->sizeHint();
    const int right = width() - m_grid->contentsMargins().right() - 2;
    m_askSilentOnce->setGeometry(right - hint.width(), 0, hint.width(), hint.height());
    m_askSilentOnce->raise();
}

void CommConditionsPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeOptionBesideTitle();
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
    c.UnitCount = static_cast<int16_t>(typedCount());
    c.PortIndex = static_cast<int16_t>(std::max(0, m_port->currentIndex()));
    c.SpeedIndex = static_cast<int16_t>(std::max(0, m_speed->currentIndex()));
    c.ReadSettingsIndex = static_cast<int16_t>(std::max(0, m_read->currentIndex()));
    return c;
}

void CommConditionsPanel::setPollOptions(const PollOptions& options)
{
    m_askSilentOnce->setChecked(options.AskSilentOnce);
}

PollOptions CommConditionsPanel::shownPollOptions() const
{
    PollOptions options;
    options.AskSilentOnce = m_askSilentOnce->isChecked();
    return options;
}

int CommConditionsPanel::typedCount() const
{
    bool number = false;
    const int typed = m_count->text().trimmed().toInt(&number);
    return number ? std::clamp(typed, 1, kMaxUnits) : m_spin->value();
}

void CommConditionsPanel::setEditable(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_count, m_spin, m_port, m_speed, m_read, m_askSilentOnce})
        w->setEnabled(on);
    m_ok->setVisible(on);
    m_cancel->setVisible(on);
}

} // namespace vantrel
