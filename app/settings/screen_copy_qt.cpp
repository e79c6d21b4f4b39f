/*
 * Qt view of the settings copy dialog. The widgets are built once, and each click or list change
 * is passed to the ScreenCopyDialog model. showView then reads the model's view state back to
 * enable buttons, show or hide the two frames and pick the default button. The model holds the
 * state and the widgets mirror it; list changes reach it through setNameIndex and setPtnIndex.
 * openModal first lets the model start from the shown unit and pattern, then sets the lists to
 * match before running the dialog.
 */
#include "settings/screen_copy_qt.h"

#include "settings/dialog_widgets_qt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vantrel {

namespace {

const char* const kCopyHelp =
    "Data copy is for operation on the monitor software. It changes the setting values held by this program; "
    "the KV-310 units keep theirs.\n"
    "Setting value copy among the channel: choose the unit to copy from and the unit to copy to, then press "
    "Copy. Every setting value of the first unit (patterns, blocks, fixed value mode and the other settings) "
    "replaces those of the second.\n"
    "Setting value copy among the patterns: choose a unit and pattern to copy from and a unit and pattern to copy "
    "to, then press Copy. The ten steps of the pattern are copied; the repeat count and the pattern link of the "
    "pattern copied to stay as they are.\n"
    "To put the result into a unit, send it with \"Sending and receiving of the setting value\".";

// Adds one row per pattern from 0, so a row index is the pattern number passed to the model.
QComboBox* patternList(const QString& name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (int p = 0; p < kPatterns; ++p)
        list->addItem(QString("Pattern %1").arg(p));
    return list;
}

// "The copy origin" / "The end of the copy" rows of a frame, with the frame's
// run and cancel buttons under them.
QGroupBox* copyFrame(const QString& name, const QString& title, const std::array<QComboBox*, 2>& units,
                     const std::array<QComboBox*, 2>& patterns, const std::array<QPushButton*, 2>& buttons,
                     QWidget* parent)
{
    // Row 0 is the copy source and row 1 the target. A null pattern list leaves column 2 empty,
    // which is how the channel frame is built.
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(name);
    auto* grid = new QGridLayout;
    const char* const rows[] = {"The copy origin", "The end of the copy"};
    for (int r = 0; r < 2; ++r) {
        auto* label = new QLabel(rows[r], frame);
        label->setBuddy(units[r]);
        grid->addWidget(label, r, 0);
        grid->addWidget(units[r], r, 1);
        if (patterns[r])
            grid->addWidget(patterns[r], r, 2);
    }
    grid->setColumnStretch(1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(buttons[0]);
    row->addWidget(buttons[1]);
    auto* v = new QVBoxLayout(frame);
    v->addLayout(grid);
    v->addLayout(row);
    return frame;
}

} // namespace

SubDisp_File::SubDisp_File(ProgramState& state, ScreenCopyDialog& dialog, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialog(dialog)
{
    setObjectName("SubDisp_File");
    setWindowTitle("Setting value copy on the screen");
    setModal(true);

    m_help = helpBox("txtFilemsg", kCopyHelp, this);

    m_fileall = namedButton("cmdFileall", "Copy among the channels", this);
    m_filesel = namedButton("cmdFilesel", "Copy among the patterns", this);

    // Lists 0 and 1 belong to the channel frame and lists 2 and 3 to the pattern frame; each
    // change is passed on with its list number.
    for (int i = 0; i < 4; ++i) {
        m_names[i] = unitList(QString("cmbName(%1)").arg(i), this);
        connect(m_names[i], &QComboBox::currentIndexChanged, this,
                [this, i](int index) { m_dialog.setNameIndex(i, static_cast<int16_t>(index)); });
    }
    for (int i = 0; i < 2; ++i) {
        m_patterns[i] = patternList(QString("cmbPtn(%1)").arg(i), this);
        connect(m_patterns[i], &QComboBox::currentIndexChanged, this,
                [this, i](int index) { m_dialog.setPtnIndex(i, static_cast<int16_t>(index)); });
        // In each frame button 0 runs the copy and button 1 backs out; the index goes to the model
        // unchanged.
        const QString caption = i == 0 ? "Copy" : "Back"; // "Cancel" closes the dialog
        m_fileallRun[i] = namedButton(QString("cmdFileallrun(%1)").arg(i), caption, this);
        m_fileselRun[i] = namedButton(QString("cmdFileselrun(%1)").arg(i), caption, this);
        connect(m_fileallRun[i], &QPushButton::clicked, this, [this, i] { cmdFileallrun_Click(i); });
        connect(m_fileselRun[i], &QPushButton::clicked, this, [this, i] { cmdFileselrun_Click(i); });
    }
    m_frmFileall = copyFrame("frmFileall", "Setting value copy among the channel", {m_names[0], m_names[1]},
                             {nullptr, nullptr}, m_fileallRun, this);
    m_frmFilesel = copyFrame("frmFilesel", "Setting value copy among the patterns", {m_names[2], m_names[3]},
                             m_patterns, m_fileselRun, this);
    m_cancel = namedButton("cmdFileCan", "Cancel", this);
    // Tab goes through a frame as it reads: origin, then end, then its buttons.
    QWidget* const order[] = {m_fileall,       m_filesel,       m_names[0],    m_names[1], m_fileallRun[0],
                              m_fileallRun[1], m_names[2],      m_patterns[0], m_names[3], m_patterns[1],
                              m_fileselRun[0], m_fileselRun[1], m_cancel};
    // Chains each widget to the next, so Tab follows the array order.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    auto* modes = new QHBoxLayout;
    modes->addWidget(m_fileall);
    modes->addWidget(m_filesel);
    auto* end = new QHBoxLayout;
    end->addStretch();
    end->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_help);
    layout->addLayout(modes);
    layout->addWidget(m_frmFileall);
    layout->addWidget(m_frmFilesel);
    layout->addStretch();
    layout->addLayout(end);
    // The window follows the frames as they come and go.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_help->setMinimumWidth(520);

    connect(m_fileall, &QPushButton::clicked, this, &SubDisp_File::cmdFileall_Click);
    connect(m_filesel, &QPushButton::clicked, this, &SubDisp_File::cmdFilesel_Click);
    connect(m_cancel, &QPushButton::clicked, this, &SubDisp_File::cmdFileCan_Click);
    showView();
}

int SubDisp_File::openModal(int shownUnit, int shownPattern)
{
    // The model is reset first so that the lists are filled from its fresh indexes.
    m_dialog.mnuSvCopy_Click(shownUnit, shownPattern);
    const ScreenCopyDialogState& view = m_dialog.view();
    // The model holds what the lists show: a unit beyond the list is no choice.
    for (int i = 0; i < 4; ++i)
        m_dialog.setNameIndex(i, static_cast<int16_t>(fillUnitList(m_names[i], m_state, view.NameCount,
                                                                   view.NameIndex[static_cast<std::size_t>(i)])));
    // Signals are blocked while the preset is applied, so the list change does not reach the model
    // mid-fill. The index the list actually shows is then written back explicitly.
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker quiet(m_patterns[i]);
        m_patterns[i]->setCurrentIndex(view.PtnIndex[static_cast<std::size_t>(i)]);
        m_dialog.setPtnIndex(i, static_cast<int16_t>(m_patterns[i]->currentIndex()));
    }
    showView();
    m_fileall->setFocus();
    return exec();
}

void SubDisp_File::cmdFileall_Click()
{
    m_dialog.cmdFileall_Click();
    showView();
    // Focus moves to the source unit list of the frame just opened.
    m_names[0]->setFocus();
}

void SubDisp_File::cmdFilesel_Click()
{
    m_dialog.cmdFilesel_Click();
    showView();
    m_names[2]->setFocus();
}

void SubDisp_File::cmdFileallrun_Click(int index)
{
    m_dialog.cmdFileallrun_Click(index);
    showView();
    // A run or back closes its frame, so focus returns to the mode buttons.
    focusModes();
}

void SubDisp_File::cmdFileselrun_Click(int index)
{
    m_dialog.cmdFileselrun_Click(index);
    showView();
    focusModes();
}

// The model is told first, then the dialog closes with accept, so exec in openModal returns
// Accepted even for Cancel and Escape.
void SubDisp_File::cmdFileCan_Click()
{
    m_dialog.cmdFileCan_Click();
    QDialog::accept();
}

void SubDisp_File::reject() { cmdFileCan_Click(); }

void SubDisp_File::showView()
{
    const ScreenCopyDialogState& view = m_dialog.view();
    m_fileall->setEnabled(view.FileallEnabled);
    m_filesel->setEnabled(view.FileselEnabled);
    m_frmFileall->setVisible(view.FileallVisible);
    m_frmFilesel->setVisible(view.FileselVisible);
    m_fileallRun[0]->setEnabled(view.FileallRunEnabled);
    m_fileselRun[0]->setEnabled(view.FileselRunEnabled);
    // Enter runs the copy of the open frame; with none open it closes.
    m_fileallRun[0]->setDefault(view.FileallVisible);
    // Only one button is default at a time: with both frames shown, the channel frame's Copy wins.
    m_fileselRun[0]->setDefault(view.FileselVisible && !view.FileallVisible);
    m_cancel->setDefault(!view.FileallVisible && !view.FileselVisible);
}

// Focus moves only if cmdFileall is enabled; otherwise it stays where Qt put it.
void SubDisp_File::focusModes()
{
    // A frame that closed took the focused control with it.
    if (m_fileall->isEnabled())
        m_fileall->setFocus();
}

} // namespace vantrel
