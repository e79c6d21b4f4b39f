/*
 * Builds the modal dialog that loads or saves settings files, either for one unit or for all
 * units, and the two subclasses that fix which kind. The one-unit form has a unit list, and its
 * current row is the unit passed to SettingFiles; the all-units form has no list and passes 0.
 * Each load or save records its result and shows the result text from SettingFiles, and the dialog
 * stays open until End.
 */
#include "settings/load_save_qt.h"

#include "platform/qt_host_qt.h"
#include "settings/dialog_widgets_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

namespace {

const char* const kLoadNote = "A loaded file changes the values in this program only: "
                              "send them to the units afterwards.";

} // namespace

LoadSaveDialog::LoadSaveDialog(ProgramState& state, SettingFiles& files, SettingFileKind kind, QWidget* parent)
    : QDialog(parent), m_state(state), m_files(files), m_kind(kind)
{
    // The kind decides every difference between the two forms: object name, title, and whether the
    // unit list exists.
    const bool oneUnit = kind == SettingFileKind::OneUnit;
    setObjectName(oneUnit ? "SubDisp_LoadSave" : "SubDisp_AllLoadSave");
    setWindowTitle(oneUnit ? "Load/Save(1 unit)" : "Load/Save (32 units)");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    if (oneUnit) {
        // m_names stays null in the all-units form; openModal and Command1_Click test it before
        // use.
        m_names = unitList("cmbName", this);
        auto* label = new QLabel("Channel", this);
        label->setObjectName("lblName");
        label->setBuddy(m_names);
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(m_names, 1);
        layout->addLayout(row);
    } else {
        auto* all = new QLabel("All setting values for 32 units", this);
        all->setObjectName("lblAll");
        all->setAlignment(Qt::AlignCenter);
        QFont bold = all->font();
        bold.setBold(true);
        all->setFont(bold);
        layout->addWidget(all);
    }
    auto* note = new QLabel(kLoadNote, this);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    layout->addWidget(note);
    m_result = new QLabel(this);
    m_result->setObjectName("lblResult");
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_result);
    layout->addSpacing(6);

    const char* const captions[] = {"<<Load", "Save>>", "End"};
    auto* buttons = new QHBoxLayout;
    // Button i reports i to Command1_Click; the stretch added before button 2 pushes End to the
    // right.
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = namedButton(QString("Command1(%1)").arg(i), captions[i], this);
        connect(m_buttons[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        if (i == 2)
            buttons->addStretch();
        buttons->addWidget(m_buttons[i]);
    }
    m_buttons[2]->setDefault(true);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

int LoadSaveDialog::openModal(int shownUnit)
{
    // Reset on each opening, so lastResult covers this opening only and stays Cancelled until Load
    // or Save is pressed.
    m_lastResult = SettingFileResult::Cancelled;
    m_result->clear();
    if (m_names)
        fillUnitList(m_names, m_state, m_state.conditions.UnitCount, shownUnit);
    return exec();
}

void LoadSaveDialog::Command1_Click(int index)
{
    const int unit = m_names ? m_names->currentIndex() : 0;
    switch (index) {
    case 0: m_lastResult = m_files.load(m_kind, unit); break;
    case 1: m_lastResult = m_files.save(m_kind, unit); break;
    // End closes the dialog without touching the result text or lastResult.
    case 2: accept(); return;
    default: return;
    }
    m_result->setText(toQt(m_files.resultText()));
}

SubDisp_LoadSave::SubDisp_LoadSave(ProgramState& state, SettingFiles& files, QWidget* parent)
    : LoadSaveDialog(state, files, SettingFileKind::OneUnit, parent)
{}

SubDisp_AllLoadSave::SubDisp_AllLoadSave(ProgramState& state, SettingFiles& files, QWidget* parent)
    : LoadSaveDialog(state, files, SettingFileKind::AllUnits, parent)
{}

} // namespace vantrel
