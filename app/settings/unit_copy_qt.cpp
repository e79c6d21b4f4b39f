/*
 * Builds the copy window on top of the UnitCopyDialog model and mirrors its view into Qt widgets.
 * Choices in the lists and button clicks go to the model, and the model's changed hook calls
 * showView back. The window keeps two flags of its own: a STOP still waiting for the job to let go
 * of the line, and a close attempt refused while a copy runs. Both are cleared once the model
 * holds no job.
 */
#include "settings/unit_copy_qt.h"

#include "settings/dialog_widgets_qt.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace vantrel {

SubDisp_Copy::SubDisp_Copy(ProgramState& state, UnitCopyDialog& dialog, const std::string& programFolder,
                           QWidget* parent)
    : QDialog(parent), m_state(state), m_dialog(dialog)
{
    setObjectName("SubDisp_Copy");
    setWindowTitle("Unit-to-unit Setting value copy");
    setModal(false);

    auto* grid = new QGridLayout;
    const char* const rows[] = {"The copy origin", "The end of the copy"};
    for (int i = 0; i < 2; ++i) {
        // Each list writes its index straight into the model. showView blocks this signal when it
        // sets the index back, so the two do not echo.
        m_names[i] = unitList(QString("cmbName(%1)").arg(i), this);
        connect(m_names[i], &QComboBox::currentIndexChanged, this,
                [this, i](int index) { m_dialog.setNameIndex(i, static_cast<int16_t>(index)); });
        auto* label = new QLabel(rows[i], this);
        label->setBuddy(m_names[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(m_names[i], i, 1);
    }
    grid->setColumnStretch(1, 1);

    m_animation = new QLabel(this);
    m_animation->setObjectName("Animation1");
    m_animation->setAlignment(Qt::AlignCenter);
    const QString clipPath = QDir(toQt(programFolder)).filePath(kCopyClipFile);
    auto* clip = new QMovie(clipPath, QByteArray(), this);
    if (clip->isValid()) {
        m_clip = clip;
        m_clip->setCacheMode(QMovie::CacheAll);
        m_clip->jumpToFrame(0);
        m_animation->setMovie(m_clip);
        m_animation->setFixedSize(m_clip->currentImage().size());
    } else {
        // The window owns the movie as its child, so an unreadable one is deleted here and m_clip
        // stays null. showView then skips the animation.
        delete clip; // no clip, no animation: the copy itself does not need it
    }
    m_status = new QLabel(this);
    m_status->setObjectName("lblStatus");
    m_status->setWordWrap(true);
    // The label is reserved room for twice the width of the copying text, so the layout does not
    // jump as the status changes.
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(kCopyingText) * 2);
    auto* activity = new QHBoxLayout;
    activity->addWidget(m_animation);
    activity->addWidget(m_status, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setRange(0, m_dialog.view().ProgressMax);

    const char* const captions[] = {"OK", "STOP", "END"};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_run[i] = namedButton(QString("cmdFileallrun(%1)").arg(i), captions[i], this);
        connect(m_run[i], &QPushButton::clicked, this, [this, i] { cmdFileallrun_Click(i); });
        // A stretch before END pushes it to the far side, away from OK and STOP.
        if (i == 2)
            buttons->addStretch();
        buttons->addWidget(m_run[i]);
    }
    m_run[0]->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(activity);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // The hook is replaced, so only one window can follow the model. The destructor clears it so
    // the model never calls a destroyed window.
    m_dialog.changed = [this] {
        // The job has ended once the dialog holds none.
        if (m_dialog.jobId() == 0) {
            m_stopPending = false;
            m_closeRefused = false;
        }
        showView();
    };
    showView();
}

SubDisp_Copy::~SubDisp_Copy() { m_dialog.changed = nullptr; }

void SubDisp_Copy::openWindow(int shownUnit)
{
    m_dialog.mnuDevCopy_Click(shownUnit);
    const UnitCopyDialogState& view = m_dialog.view();
    // The index that fillUnitList returns is written back to the model, so the model holds the
    // list's real choice even when the preset is not in the list.
    for (int i = 0; i < 2; ++i)
        m_dialog.setNameIndex(i, static_cast<int16_t>(fillUnitList(m_names[i], m_state, view.NameCount,
                                                                   view.NameIndex[static_cast<std::size_t>(i)])));
    m_closeRefused = false;
    showView();
    show();
    raise();
    activateWindow();
}

void SubDisp_Copy::cmdFileallrun_Click(int index)
{
    switch (index) {
    case 0:
        // While a STOP is pending, OK does nothing, so a new copy cannot be queued behind the job
        // that still holds the line.
        if (m_stopPending)
            return;
        m_dialog.cmdFileallrun_Click(0);
        break;
    case 1:
        m_dialog.cmdFileallrun_Click(1);
        // The STOP stays pending only if the model still holds a job after the click. The changed
        // hook clears it when the job ends.
        m_stopPending = m_dialog.jobId() != 0;
        break;
    case 2: m_dialog.cmdFileallrun_Click(2); break;
    default: return;
    }
    m_closeRefused = false;
    showView();
    if (index == 2)
        QDialog::done(QDialog::Accepted);
}

void SubDisp_Copy::reject()
{
    // "END" is disabled from "OK" until the copy ends or is stopped.
    if (!m_dialog.view().RunEnabled[2]) {
        m_closeRefused = true;
        showView();
        return;
    }
    cmdFileallrun_Click(2);
}

void SubDisp_Copy::showView()
{
    const UnitCopyDialogState& view = m_dialog.view();
    for (int i = 0; i < 2; ++i) {
        m_names[i]->setEnabled(view.NamesEnabled && !m_stopPending);
        const int16_t chosen = view.NameIndex[static_cast<std::size_t>(i)];
        if (m_names[i]->currentIndex() != chosen) {
            // Setting the index programmatically would emit currentIndexChanged and write the
            // model back, so the signal is blocked for this one call.
            const QSignalBlocker quiet(m_names[i]);
            m_names[i]->setCurrentIndex(chosen);
        }
    }
    m_run[0]->setEnabled(view.RunEnabled[0] && !m_stopPending);
    m_run[1]->setEnabled(view.RunEnabled[1]);
    m_run[2]->setEnabled(view.RunEnabled[2]);
    QString status = toQt(view.Status);
    // The status is chosen in order: the model's own text first, then the stopping notice, then
    // the result of the last job.
    if (status.isEmpty() && m_stopPending)
        status = "Stopping at the next item...";
    else if (status.isEmpty() && m_dialog.lastOutcome())
        status = toQt(jobResultText(m_state, *m_dialog.lastOutcome()));
    if (m_closeRefused)
        status += "\nA copy is running: press STOP before closing.";
    m_status->setText(status);
    m_progress->setMaximum(view.ProgressMax);
    // The value is clamped so a value outside the range cannot show as an empty or overfull bar.
    m_progress->setValue(std::clamp(view.ProgressValue, 0, view.ProgressMax));
    if (m_clip) {
        if (view.AnimationPlaying && m_clip->state() != QMovie::Running) {
            m_clip->start();
        } else if (!view.AnimationPlaying && m_clip->state() != QMovie::NotRunning) {
            // When stopped, the clip is rewound to frame 0, so the idle window shows its first
            // frame.
            m_clip->stop();
            m_clip->jumpToFrame(0);
        }
    }
}

} // namespace vantrel
