/*
 * Builds the two modal name dialogs on top of the name file functions. Each dialog fills its line
 * edits from state.names and, on OK, hands all entered texts to SaveChannelNames or
 * SaveTimeSignalNames. Only a Saved result runs the saved callback and closes the dialog. The
 * channel dialog reloads on every showing. The time signal dialog reloads whenever setUnit is
 * called, which runTimeSignalNameDialog does before each run.
 */
#include "config/name_dialogs_qt.h"

#include "core/format_value.h"
#include "platform/qt_host_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

namespace {

constexpr int kNameColumns = 4;
// With 32 units this gives 8 rows in each of the 4 label-and-box column pairs.
constexpr int kNameRowsPerColumn = kMaxUnits / kNameColumns;

QLineEdit* nameBox(int index, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString("txtName(%1)").arg(index));
    // The box limits characters, while the save functions check the CP1252 byte count against the
    // same limit.
    box->setMaxLength(kMaxNameLength);
    // Room for twelve wide characters.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(kMaxNameLength, 'W')) + 12);
    return box;
}

QPushButton* okButton(QWidget* parent)
{
    auto* ok = new QPushButton("OK", parent);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    ok->setMinimumWidth(90);
    return ok;
}

QHBoxLayout* rightAligned(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* w : widgets)
        row->addWidget(w);
    return row;
}

constexpr const char* kTsnameCaption = "The time signal name registration";

// The order of the boxes is kept, so texts[i] belongs to box i.
template <std::size_t N> std::array<std::string, N> textsOf(const std::array<QLineEdit*, N>& boxes)
{
    std::array<std::string, N> texts;
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = fromQt(boxes[i]->text());
    return texts;
}

} // namespace

SubDisp_Name::SubDisp_Name(ProgramState& state, Prompter& prompter, QWidget* parent, std::string nameFilePath)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_path(std::move(nameFilePath))
{
    setObjectName("SubDisp_Name");
    setWindowTitle("The channel name registration");
    setModal(true);

    auto* note = new QLabel(kChannelNameLengthMessage, this);
    note->setObjectName("lblNote");

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    for (int unit = 0; unit < kMaxUnits; ++unit) {
        // Each unit takes a label column and a box column. Unit 13 gives column 13 / 8 * 2 = 2 and
        // row 13 % 8 = 5, with its box in column 3.
        const int column = unit / kNameRowsPerColumn * 2;
        const int row = unit % kNameRowsPerColumn;
        auto* number = new QLabel(QString::number(unit), this);
        number->setObjectName(QString("lblNo(%1)").arg(unit));
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_boxes[unit] = nameBox(unit, this);
        number->setBuddy(m_boxes[unit]);
        grid->addWidget(number, row, column);
        grid->addWidget(m_boxes[unit], row, column + 1);
        // Label columns after the first get a minimum width, which also spaces them from the box
        // column on their left.
        if (column > 0)
            grid->setColumnMinimumWidth(column, number->fontMetrics().horizontalAdvance("00") + 16);
    }

    auto* ok = okButton(this);
    // Nothing typed is kept: the next showing fills the boxes from the table again.
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cmdCancel");
    cancel->setAutoDefault(false);
    cancel->setMinimumWidth(90);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addLayout(rightAligned({ok, cancel}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &SubDisp_Name::cmdOK_Click);
    connect(cancel, &QPushButton::clicked, this, &SubDisp_Name::reject);
    loadNames();
}

void SubDisp_Name::loadNames()
{
    for (int unit = 0; unit < kMaxUnits; ++unit)
        m_boxes[unit]->setText(toQt(m_state.names[unit].unit));
}

void SubDisp_Name::showEvent(QShowEvent* event)
{
    // The boxes are filled before the base handler runs, so they already hold the stored names
    // when the dialog appears.
    loadNames();
    QDialog::showEvent(event);
}

void SubDisp_Name::cmdOK_Click()
{
    // A refusal or a write failure keeps the dialog open with the entries as typed.
    if (SaveChannelNames(m_state, m_prompter, textsOf(m_boxes), m_path) != NameSaveResult::Saved)
        return;
    // The callback runs before accept, while the dialog is still open.
    if (m_saved)
        m_saved();
    accept();
}

SubDisp_Tsname::SubDisp_Tsname(ProgramState& state, Prompter& prompter, QWidget* parent, std::string nameFilePath)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_path(std::move(nameFilePath))
{
    setObjectName("SubDisp_Tsname");
    setWindowTitle(kTsnameCaption);
    setModal(true);

    auto* note = new QLabel(kTimeSignalNameLengthMessage, this);
    note->setObjectName("lblNote");

    auto* grid = new QGridLayout;
    // Row 0 holds the heading, so time signal ts sits in grid row ts + 1 and is labelled ts + 1.
    auto* head = new QLabel("No.    Name", this);
    head->setObjectName("lblHead");
    grid->addWidget(head, 0, 0, 1, 2);
    for (int ts = 0; ts < 8; ++ts) {
        auto* number = new QLabel(QString::number(ts + 1), this);
        number->setObjectName(QString("lblNo(%1)").arg(ts));
        number->setAlignment(Qt::AlignCenter);
        m_boxes[ts] = nameBox(ts, this);
        number->setBuddy(m_boxes[ts]);
        grid->addWidget(number, ts + 1, 0);
        grid->addWidget(m_boxes[ts], ts + 1, 1);
    }

    auto* ok = okButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addLayout(rightAligned({ok}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &SubDisp_Tsname::cmdOK_Click);
    // Starting on unit 0 fills the boxes and the title before any unit is chosen.
    setUnit(0);
}

void SubDisp_Tsname::setUnit(int unit)
{
    // An invalid unit is ignored, so the previous unit, title and box texts stay.
    if (!validUnit(unit))
        return;
    m_unit = unit;
    setWindowTitle(QString("%1 - %2").arg(toQt(unitTitle(m_state, unit)), kTsnameCaption));
    for (int ts = 0; ts < 8; ++ts)
        m_boxes[ts]->setText(toQt(m_state.names[unit].timeSignal[ts]));
}

void SubDisp_Tsname::cmdOK_Click()
{
    if (SaveTimeSignalNames(m_state, m_prompter, m_unit, textsOf(m_boxes), m_path) != NameSaveResult::Saved)
        return;
    // The callback gets the unit the names were saved for.
    if (m_saved)
        m_saved(m_unit);
    accept();
}

void runTimeSignalNameDialog(SubDisp_Tsname& dialog, int unit)
{
    // setUnit refills the boxes, so text left from an earlier run is replaced before exec blocks.
    dialog.setUnit(unit);
    dialog.exec();
}

} // namespace vantrel
