/*
 * Modal dialog over the TransferDialog model that sends a chosen unit's settings to the device or
 * receives them from it. Each button calls the model first and then sets a local Activity that
 * only drives the status text. The model's changed callback, set in the constructor and cleared in
 * the destructor, runs dialogChanged, which marks the activity Ended once the job id is back to 0
 * and an outcome exists. showView redraws every control from the model's view and also holds back
 * new jobs while the LineOwner still has a job. openModal resets the model for the shown unit
 * before exec.
 */
#include "settings/transfer_dialog_qt.h"

#include "settings/dialog_widgets_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

namespace {

const char* const kTransferHelp = "Choose the unit in the list.\n"
                                  "Press the reception button from KV-310 or Transmission button to KV-310.\n"
                                  "When an error occurs while forwarding data, transfer once again after the end.";

} // namespace

SubDisp_TRS::SubDisp_TRS(ProgramState& state, TransferDialog& dialog, LineOwner& owner, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialog(dialog), m_owner(owner)
{
    setObjectName("SubDisp_TRS");
    setWindowTitle("The sending and receiving of the setting value");
    setModal(true);

    m_help = helpBox("txtSendall", kTransferHelp, this);
    m_names = unitList("cmbName", this);
    auto* unitLabelText = new QLabel("Channel", this);
    unitLabelText->setBuddy(m_names);

    m_send = namedButton("cmdTRsend", "Transmits to KV-310", this);
    m_receive = namedButton("cmdTRecive", "Receives from KV-310", this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("prgTRsend");
    // Only the starting range; showView sets the maximum again from the view on each redraw.
    m_progress->setRange(0, m_dialog.view().ProgressMax);
    m_status = new QLabel(this);
    m_status->setObjectName("lblTRstatus");
    m_status->setWordWrap(true);
    // Keeps room for two lines so a status with the close warning appended does not jump the
    // layout.
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 2);
    m_stop = namedButton("cmdTRcancel", "STOP", this);
    m_end = namedButton("cmdTRend", "End", this);
    m_end->setDefault(true);

    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(unitLabelText);
    unitRow->addWidget(m_names, 1);
    auto* jobRow = new QHBoxLayout;
    jobRow->addWidget(m_send);
    jobRow->addWidget(m_receive);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(m_stop);
    endRow->addStretch();
    endRow->addWidget(m_end);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_help);
    layout->addLayout(unitRow);
    layout->addLayout(jobRow);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(endRow);
    setMinimumWidth(460);

    // The list index is narrowed to int16_t for the model's name index.
    connect(m_names, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_dialog.setNameIndex(static_cast<int16_t>(index)); });
    connect(m_send, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRsend_Click);
    connect(m_receive, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRecive_Click);
    connect(m_stop, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRcancel_Click);
    connect(m_end, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRend_Click);

    m_dialog.changed = [this] { dialogChanged(); };
    showView();
}

// The callback captures this, so it is cleared to keep the model from calling into a destroyed
// dialog.
SubDisp_TRS::~SubDisp_TRS() { m_dialog.changed = nullptr; }

int SubDisp_TRS::openModal(int shownUnit)
{
    m_dialog.open(shownUnit);
    m_activity = Activity::Idle;
    m_closeRefused = false;
    const TransferDialogState& view = m_dialog.view();
    // The index fillUnitList picks for the shown unit is written back so the model and the list
    // agree before the first redraw.
    m_dialog.setNameIndex(static_cast<int16_t>(fillUnitList(m_names, m_state, view.NameCount, view.NameIndex)));
    showView();
    return exec();
}

void SubDisp_TRS::start(Activity activity)
{
    // A refused job (a write still waiting, another job running) changes nothing.
    if (m_dialog.jobId() != 0)
        m_activity = activity;
    // Any new press drops the warning left by a refused close.
    m_closeRefused = false;
    showView();
}

void SubDisp_TRS::cmdTRsend_Click()
{
    m_dialog.cmdTRsend();
    start(Activity::Sending);
}

void SubDisp_TRS::cmdTRecive_Click()
{
    m_dialog.cmdTRecive();
    start(Activity::Receiving);
}

void SubDisp_TRS::cmdTRcancel_Click()
{
    m_dialog.cmdTRcancel();
    // A running job ends at its next request; its end says what it did.
    if (m_dialog.jobId() != 0)
        m_activity = Activity::Stopping;
    else if (m_activity != Activity::Idle)
        m_activity = m_dialog.lastOutcome() ? Activity::Ended : Activity::Idle;
    // Stopping hides the close warning too; END is enabled again once the model allows it.
    m_closeRefused = false;
    showView();
}

void SubDisp_TRS::cmdTRend_Click()
{
    m_dialog.cmdTRend();
    // accept rather than reject, so closing through End does not loop back into reject.
    QDialog::accept();
}

void SubDisp_TRS::reject()
{
    // The model keeps END disabled from the start of a job until it ends or is stopped.
    if (!m_dialog.view().EndEnabled) {
        // The warning stays shown until the next start, stop or job end clears this flag.
        m_closeRefused = true;
        showView();
        return;
    }
    cmdTRend_Click();
}

void SubDisp_TRS::dialogChanged()
{
    // Example: a receive ends with an outcome and jobId returns 0 while the activity is Receiving,
    // so the status turns to the job's result text; with the activity already Idle nothing
    // changes.
    if (m_dialog.jobId() == 0 && m_dialog.lastOutcome() && m_activity != Activity::Idle) {
        m_activity = Activity::Ended;
        m_closeRefused = false;
    }
    showView();
}

QString SubDisp_TRS::activityText() const
{
    const QString unit = unitLabel(m_state, m_dialog.jobUnit());
    switch (m_activity) {
    case Activity::Idle: return "Choose a unit, then send or receive.";
    case Activity::Sending: return QString("Sending the setting values to %1...").arg(unit);
    case Activity::Receiving: return QString("Receiving the setting values from %1...").arg(unit);
    case Activity::Stopping: return QString("Stopping at the next item of %1...").arg(unit);
    // Ended with no outcome shows an empty status.
    case Activity::Ended: return m_dialog.lastOutcome() ? toQt(jobResultText(m_state, *m_dialog.lastOutcome())) : "";
    }
    // Reached only for a value outside the Activity cases.
    return {};
}

void SubDisp_TRS::showView()
{
    const TransferDialogState& view = m_dialog.view();
    // A stopped job still holds the line until its next request: no new job before it has returned.
    const bool lineFree = m_owner.heldJob() == nullptr;
    m_names->setEnabled(view.NameEnabled && lineFree);
    if (m_names->currentIndex() != view.NameIndex) {
        // Blocks the list's signal so setting the index from the view does not call setNameIndex
        // again.
        const QSignalBlocker quiet(m_names);
        m_names->setCurrentIndex(view.NameIndex);
    }
    m_send->setEnabled(view.SendEnabled && lineFree);
    m_receive->setEnabled(view.ReceiveEnabled && lineFree);
    // END is gated by the model alone, not by the line, so the dialog can close while a stopped
    // job still holds the line.
    m_end->setEnabled(view.EndEnabled);
    m_progress->setMaximum(view.ProgressMax);
    // Keeps the bar inside its range: with ProgressMax 100, a value of 120 shows as 100 and -5 as
    // 0.
    m_progress->setValue(std::clamp(view.ProgressValue, 0, view.ProgressMax));
    QString text = activityText();
    if (m_closeRefused)
        text += "\nA transfer is running: press STOP before closing.";
    m_status->setText(text);
    // Wrapped texts need more height than the window had: it grows rather
    // than squeeze the help above them.
    const int wanted = heightForWidth(width());
    if (wanted > height())
        resize(width(), wanted);
}

} // namespace vantrel
