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

SubDisp_TRS::SubDisp_TRS(ProgramState& state, TransferDialog& dialog, SettingsTransfer& transfer, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialog(dialog), m_transfer(transfer)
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
    m_progress->setRange(0, m_dialog.view().ProgressMax);
    m_status = new QLabel(this);
    m_status->setObjectName("lblTRstatus");
    m_status->setWordWrap(true);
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

    connect(m_names, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_dialog.setNameIndex(static_cast<int16_t>(index)); });
    connect(m_send, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRsend_Click);
    connect(m_receive, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRecive_Click);
    connect(m_stop, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRcancel_Click);
    connect(m_end, &QPushButton::clicked, this, &SubDisp_TRS::cmdTRend_Click);

    m_progressSink.setBar(m_progress);
    m_transfer.transferProgress().view = &m_progressSink;
    m_transfer.dialogChanged = [this] { jobEnded(); };
    showView();
}

SubDisp_TRS::~SubDisp_TRS()
{
    m_transfer.transferProgress().view = nullptr;
    m_transfer.dialogChanged = nullptr;
}

int SubDisp_TRS::openModal()
{
    m_dialog.open();
    m_activity = Activity::Idle;
    m_closeRefused = false;
    const TransferDialogState& view = m_dialog.view();
    m_dialog.setNameIndex(static_cast<int16_t>(fillUnitList(m_names, m_state, view.NameCount, view.NameIndex)));
    showView();
    return exec();
}

void SubDisp_TRS::start(Activity activity)
{
    const int index = m_dialog.view().NameIndex;
    m_jobUnit = std::max(index, 0); // the job takes no choice as the first unit
    m_activity = activity;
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
    if (m_activity == Activity::Sending || m_activity == Activity::Receiving)
        m_activity = Activity::Stopped;
    m_closeRefused = false;
    showView();
}

void SubDisp_TRS::cmdTRend_Click()
{
    m_dialog.cmdTRend();
    QDialog::accept();
}

void SubDisp_TRS::reject()
{
    // The model keeps END disabled from the start of a job until it ends or is stopped.
    if (!m_dialog.view().EndEnabled) {
        m_closeRefused = true;
        showView();
        return;
    }
    cmdTRend_Click();
}

void SubDisp_TRS::jobEnded()
{
    if (m_activity == Activity::Sending || m_activity == Activity::Receiving) {
        const bool answered = !validUnit(m_jobUnit) || !m_state.devices[m_jobUnit].CommFailed;
        m_activity = !answered                         ? Activity::NoAnswer
                     : m_activity == Activity::Sending ? Activity::Sent
                                                       : Activity::Received;
    }
    m_closeRefused = false;
    showView();
}

QString SubDisp_TRS::activityText() const
{
    const QString unit = unitLabel(m_state, m_jobUnit);
    switch (m_activity) {
    case Activity::Idle: return "Choose a unit, then send or receive.";
    case Activity::Sending: return QString("Sending the setting values to %1...").arg(unit);
    case Activity::Receiving: return QString("Receiving the setting values from %1...").arg(unit);
    case Activity::Stopped: return "Stopped: only part of the setting values was transferred.";
    case Activity::Sent: return QString("The setting values were sent to %1.").arg(unit);
    case Activity::Received: return QString("The setting values were received from %1.").arg(unit);
    case Activity::NoAnswer: return QString("%1 did not answer: check the line, then transfer again.").arg(unit);
    }
    return {};
}

void SubDisp_TRS::showView()
{
    const TransferDialogState& view = m_dialog.view();
    // A stopped job still holds the line until its next request: no new job before it has returned.
    const bool lineFree = !m_state.TransferJobRunning;
    m_names->setEnabled(view.NameEnabled && lineFree);
    if (m_names->currentIndex() != view.NameIndex) {
        const QSignalBlocker quiet(m_names);
        m_names->setCurrentIndex(view.NameIndex);
    }
    m_send->setEnabled(view.SendEnabled && lineFree);
    m_receive->setEnabled(view.ReceiveEnabled && lineFree);
    m_end->setEnabled(view.EndEnabled);
    m_progress->setMaximum(view.ProgressMax);
    m_progress->setValue(std::clamp(view.ProgressValue, 0, view.ProgressMax));
    QString text = activityText();
    if (m_closeRefused)
        text += "\nA transfer is running: press STOP before closing.";
    m_status->setText(text);
}

} // namespace vantrel
