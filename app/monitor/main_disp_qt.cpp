/*
 * Builds the monitoring main window: menus whose entries either call hooks supplied by the
 * surrounding program or drive the CSV logger, and nested tabs holding the 32-channel, 8-channel
 * and 1 channel views. A 200 ms timer lets the logger run its interval check and then copies the
 * logger's menu state onto the menu entries, the status-bar label and the interval frame. Two
 * frames, communication conditions and logging interval, float over the views; placeFrames moves
 * them on tab changes, central-widget resizes and line-state changes. CRTAllMon redraws the views
 * in front, and closing the window always goes through a Yes/No question that lists writes still
 * waiting.
 */
#include "monitor/main_disp_qt.h"

#include "settings/write_text.h"

#include "config/comm_conditions_file.h"
#include "config/poll_options_file.h"
#include "controls/comm_conditions_panel_qt.h"
#include "controls/up_down_qt.h"
#include "core/format_value.h"
#include "monitor/csv_logger.h"
#include "monitor/help_viewer_qt.h"
#include "monitor/view1_qt.h"
#include "monitor/view32_qt.h"
#include "monitor/view8_qt.h"
#include "platform/program_folder.h"
#include "platform/qt_host_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// Period of the logger's timer check; each tick also copies the logger's menu state onto the
// menus, so logger changes show within this time.
constexpr int kLogCheckMs = 200;
constexpr const char* kCloseQuestion = "Do you want to close the Vantrel? ";
constexpr const char* kCloseTitle = "Vantrel completion";

// Adds an action with its caption and gives it the object name of its menu entry.
QAction* entry(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

} // namespace

// The logging interval frame frmLogitv: the interval shown in a label, its
// up-down control and the OK button that puts it in force.
class LogIntervalFrame final : public QGroupBox {
public:
    // The lambdas hold the logger by reference, so the logger must outlive this frame.
    LogIntervalFrame(CsvLogger& logger, QWidget* parent) : QGroupBox("Loging time interval setting", parent)
    {
        setObjectName("frmLogitv");
        auto* h = new QHBoxLayout(this);
        label = new QLabel(this);
        label->setObjectName("lblLogitv");
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Reserves room for five digits so the label keeps its width as the value changes.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance("18000"));
        setColors(label, palette::kWhite);
        updown = new UpDown(this);
        updown->setObjectName("updLogitv");
        updown->setRange(kLogMinInterval, kLogMaxInterval);
        ok = new QPushButton("OK", this);
        ok->setObjectName("cmdLogitvOK");
        h->addWidget(new QLabel("Loging time (sec)", this));
        h->addWidget(label);
        h->addWidget(updown);
        h->addSpacing(8);
        h->addWidget(ok);
        // Stepping only changes the interval the logger shows and the label; the interval is put
        // in force by OK, through the logger's OK handler.
        connect(updown, &UpDown::stepped, this, [&logger, this](int v) {
            logger.setShownInterval(v);
            label->setText(QString::number(v));
        });
        connect(ok, &QPushButton::clicked, this, [&logger] { logger.cmdLogitvOK_Click(); });
    }
    // Placed by the main window, which knows what the current view leaves free.
    void open(int interval)
    {
        // The up-down and the label both start from the interval passed in, so they agree when the
        // frame appears.
        updown->setValue(interval);
        label->setText(QString::number(interval));
        resize(sizeHint());
        setVisible(true);
        raise();
    }
    UpDown* updown;
    QLabel* label;
    QPushButton* ok;
};

// Menus are built before the views, but their lambdas reach m_commPanel only when triggered, after
// buildViews has created it.
MainDisp::MainDisp(MainDispContext context, QWidget* parent) : QMainWindow(parent), m_ctx(std::move(context))
{
    setObjectName("MainDisp");
    setWindowTitle("KV-310 Monitoring software");
    buildMenus();
    buildViews();

    m_tmrLogitv = new QTimer(this);
    m_tmrLogitv->setObjectName("tmrLogitv");
    m_tmrLogitv->setInterval(kLogCheckMs);
    // Logger work first, then the menu refresh, so a state the logger changed on this tick is
    // shown on the same tick.
    connect(m_tmrLogitv, &QTimer::timeout, this, [this] {
        m_ctx.logger.tmrLogitv_Timer();
        refreshLogMenus();
    });
    m_tmrLogitv->start();
    // Needs the actions from buildMenus and the labels and frame from buildViews, so it can only
    // run after both.
    refreshLogMenus();
    // Fits a 1366 x 768 screen with its window frame and task bar.
    resize(QSize(1300, 700).expandedTo(minimumSizeHint()));
}

// Every widget created here has this window or one of its children as parent and is deleted with
// it.
MainDisp::~MainDisp() = default;

void MainDisp::buildMenus()
{
    QMenu* file = menuBar()->addMenu("File(&F)");
    file->setObjectName("mnuFI");
    connect(entry(file, "mnupsel", "Printer Selection(&S)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.choosePrinter(this); });
    connect(entry(file, "mnuPrint", "Print(&P)"), &QAction::triggered, this, [this] { m_ctx.hooks.printWindow(this); });
    file->addSeparator();
    connect(entry(file, "mnuEnd", "End(&E)"), &QAction::triggered, this, [this] { endRequested(); });

    QMenu* set = menuBar()->addMenu("Setting(&S)");
    set->setObjectName("mnuSET");
    connect(entry(set, "mnuName", "Channel name(&N)"), &QAction::triggered, this, [this] {
        // Channel names, the setting window and publishing open only when loginGuard returns true;
        // otherwise the click does nothing.
        if (guarded())
            m_ctx.hooks.openChannelNames();
    });
    set->addSeparator();
    connect(entry(set, "mnuSetDisp", "Setting operation(&S)"), &QAction::triggered, this, [this] {
        if (guarded())
            m_ctx.hooks.openSettingWindow();
    });

    QMenu* disp = menuBar()->addMenu("Disp(&D)");
    disp->setObjectName("mnuDisp");
    connect(entry(disp, "mnunom", "Normal view(&W)"), &QAction::triggered, this, [this] { showNormal(); });
    disp->addSeparator();
    connect(entry(disp, "mnuMin", "Min(&N)"), &QAction::triggered, this, [this] { showMinimized(); });
    connect(entry(disp, "mnuMax", "Full screen(&X)"), &QAction::triggered, this, [this] { showMaximized(); });

    QMenu* user = menuBar()->addMenu("User(&U)");
    user->setObjectName("mnuUSE");
    QMenu* log = user->addMenu("Logging(&L)");
    log->setObjectName("mnuLog");
    log->setToolTipsVisible(true); // the Start entry says what it needs first
    // The logging actions are kept as members so refreshLogMenus can set their checked and enabled
    // states; each handler below refreshes at once instead of waiting for the next tick.
    m_logStart = entry(log, "mnulogin", "Start(&S)");
    m_logStart->setCheckable(true);
    connect(m_logStart, &QAction::triggered, this, [this] {
        m_ctx.logger.mnulogin_Click();
        refreshLogMenus();
    });
    QMenu* logName = log->addMenu("File name(&N)");
    logName->setObjectName("mnuLogname");
    // The submenu is enabled and disabled through its menu action.
    m_logName = logName->menuAction();
    m_logNameS = entry(logName, "mnuLognameS", "Select file(&S)");
    m_logNameD = entry(logName, "mnuLognameD", "Default(&D)");
    m_logNameS->setCheckable(true);
    m_logNameD->setCheckable(true);
    connect(m_logNameS, &QAction::triggered, this, [this] {
        m_ctx.logger.mnuLognameS_Click();
        refreshLogMenus();
    });
    connect(m_logNameD, &QAction::triggered, this, [this] {
        m_ctx.logger.mnuLognameD_Click();
        refreshLogMenus();
    });
    m_logItv = entry(log, "mnuLogitv", "Time interval(&T)");
    connect(m_logItv, &QAction::triggered, this, [this] {
        m_ctx.logger.mnuLogitv_Click();
        refreshLogMenus();
    });
    user->addSeparator();
    connect(entry(user, "mnuHyst", "Alarm history(&A)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.openHistory(); });
    user->addSeparator();
    connect(entry(user, "mnuPassChg", "Password registration(&P)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.openPasswordRegistration(); });
    user->addSeparator();
    connect(entry(user, "mnuComm", "Communication condition(&C)"), &QAction::triggered, this, [this] {
        // Each opening reloads the stored conditions and polling options, so values left by a
        // cancelled edit do not reappear.
        m_commPanel->setConditions(m_ctx.state.conditions);
        m_commPanel->setPollOptions(m_ctx.state.pollOptions);
        m_commPanel->setEditable(true);
        m_commPanel->resize(m_commPanel->sizeHint());
        // Placed after the resize, because placeFrames reads the panel's current size.
        placeFrames();
        m_commPanel->show();
        m_commPanel->raise();
    });

    QMenu* line = menuBar()->addMenu("Line(&L)");
    line->setObjectName("mnuLine");
    connect(entry(line, "mnuLineStatus", "Communication status(&S)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.openLineStatus(); });
    connect(entry(line, "mnuFrameMonitor", "Frame monitor(&F)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.openFrameMonitor(); });
    connect(entry(line, "mnuWriteQueue", "Writes waiting(&W)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.openWriteQueue(); });
    line->addSeparator();
    // It holds the broker's password: behind the login, as the settings are.
    connect(entry(line, "mnuPublish", "Publish to broker(&B)..."), &QAction::triggered, this, [this] {
        if (guarded())
            m_ctx.hooks.openPublishing();
    });

    QMenu* help = menuBar()->addMenu("Help(&H)");
    help->setObjectName("mnuHelp");
    connect(entry(help, "mnuHelp2", "Help(&M)"), &QAction::triggered, this, [this] { showHelp(); });
    help->addSeparator();
    connect(entry(help, "mnuAbout", "Version information(&V)"), &QAction::triggered, this,
            [this] { m_ctx.hooks.openVersion(); });
}

void MainDisp::buildViews()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tab1 = new QTabWidget(central);
    m_tab1->setObjectName("SSTab1");
    // Created without a parent; adding it as a tab of m_tab1 reparents it.
    m_tab2 = new QTabWidget;
    m_tab2->setObjectName("SSTab2");
    m_view32 = new AllMon32View(m_ctx.state, *this);
    m_view8 = new AllMon8View(m_ctx.state, *this);
    m_view1 = new OneChannelView(m_ctx.state, *this, *m_ctx.host.prompter);
    // The views CRTAllMon and NameSet walk through.
    m_views = {m_view32, m_view8, m_view1};
    m_tab2->addTab(m_view32, "32-Channel monitor");
    m_tab2->addTab(m_view8, "8-Channel monitor");
    m_tab1->addTab(m_tab2, "The numerous channel screen");
    m_tab1->addTab(m_view1, "The 1 channel screen");
    // The line's state above the views, shown only while the line is down.
    m_lineState = new QLabel(central);
    m_lineState->setObjectName("lblLineState");
    m_lineState->setStyleSheet("QLabel { background: #ffd7d7; color: #900000; font-weight: bold; padding: 3px; }");
    m_lineState->hide();
    layout->addWidget(m_lineState);
    layout->addWidget(m_tab1);
    setCentralWidget(central);
    // Logging runs unseen otherwise: the file, interval and lines written stay
    // on the status bar (menu status tips take its left part while hovered).
    m_logState = new QLabel(this);
    m_logState->setObjectName("lblLogState");
    statusBar()->addPermanentWidget(m_logState);
    m_logState->hide();
    // The newly shown view is redrawn at once, since CRTAllMon refreshes only visible views; the
    // frames move because the 8-channel page puts them elsewhere.
    for (QTabWidget* tabs : {m_tab1, m_tab2})
        connect(tabs, &QTabWidget::currentChanged, this, [this] {
            placeFrames();
            CRTAllMon();
        });
    // Both views' manual-entry requests go through chooseManualValue, which checks the unit before
    // opening the keypad.
    connect(m_view8, &AllMon8View::manualEntryRequested, this, [this](int unit) { chooseManualValue(unit); });
    connect(m_view1, &OneChannelView::manualEntryRequested, this, [this](int unit) { chooseManualValue(unit); });
    connect(m_view1, &OneChannelView::unitChosen, this, [this](int unit) { unitChosen(unit); });
    connect(m_view1, &OneChannelView::timeSignalNamesRequested, this, [this] {
        if (guarded())
            m_ctx.hooks.openTimeSignalNames(selectedUnit());
    });

    // Frames shown over the views on demand.
    m_commPanel = new CommConditionsPanel("Communication condition", central);
    m_commPanel->setObjectName("frmCommInit");
    m_commPanel->setAutoFillBackground(true);
    m_commPanel->hide();
    // Tight, so it fits the corner under the chart of the 1 channel screen.
    m_commPanel->layout()->setContentsMargins(8, 4, 8, 4);
    m_commPanel->layout()->setSpacing(3);
    m_commPanel->resize(m_commPanel->sizeHint());
    // Nothing is stored before OK; the next opening loads the conditions again.
    connect(m_commPanel, &CommConditionsPanel::cancelClicked, m_commPanel, &QWidget::hide);
    connect(m_commPanel, &CommConditionsPanel::okClicked, this, [this] {
        // Polling options, names and the redraw follow only when MainCommOK reports the conditions
        // applied; otherwise the panel stays open unchanged.
        const MainCommOkResult r = MainCommOK(m_ctx.state, *m_ctx.host.prompter, m_commPanel->shown());
        if (r.applied) {
            // The polling options take effect at the line's next request; a
            // failed write leaves the panel open with the file message.
            const bool optionsStored =
                ApplyPollOptions(m_ctx.state, *m_ctx.host.prompter, m_commPanel->shownPollOptions());
            NameSet();
            if (optionsStored)
                m_commPanel->hide();
            CRTAllMon();
        }
    });

    m_logFrame = new LogIntervalFrame(m_ctx.logger, central);
    m_logFrame->setAutoFillBackground(true);
    m_logFrame->hide();
    // The frame goes as soon as its interval is stored, not at the next timer check.
    connect(m_logFrame->ok, &QPushButton::clicked, this, [this] { refreshLogMenus(); });
    // Resizes of the central widget reach eventFilter, which moves the frames.
    central->installEventFilter(this);
}

// Where the frames over the views cover no value. The 32-channel rows and the
// 1 channel screen keep the bottom right corner free: the logging frame goes
// there and the condition frame above it. The 8-channel pages fill their
// height, but their tabs leave the strip beside the tab rows free: there the
// frames sit side by side, the condition frame in its low arrangement.
void MainDisp::placeFrames()
{
    QWidget* area = centralWidget();
    // True only when the outer tab shows the numerous-channel tabs and the inner one shows the
    // 8-channel page.
    const bool eightChannels = m_tab1->currentWidget() == m_tab2 && m_tab2->currentWidget() == m_view8;
    m_commPanel->setCompact(eightChannels);
    // A hidden logging frame still counts with its size hint, so the condition frame leaves its
    // place free.
    const QSize log = m_logFrame->isVisible() ? m_logFrame->size() : m_logFrame->sizeHint();
    const QSize comm = m_commPanel->size();
    // Worked example, central area 1300 x 650, logging frame 300 x 60, condition frame 250 x 200:
    // right is 1288; outside the 8-channel page the logging frame goes to (988, 578) and the
    // condition frame to (1038, 370); on it both sit at the tab row's top, the condition frame at
    // x 730.
    const int right = area->width() - 12;
    if (eightChannels) {
        const int top = m_tab1->geometry().top();
        m_logFrame->move(right - log.width(), top);
        m_commPanel->move(right - log.width() - 8 - comm.width(), top);
    } else {
        m_logFrame->move(right - log.width(), area->height() - 12 - log.height());
        m_commPanel->move(right - comm.width(), area->height() - 12 - log.height() - 8 - comm.height());
    }
}

bool MainDisp::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the central widget are handled; every event still goes on to the base class.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeFrames();
    return QMainWindow::eventFilter(watched, event);
}

void MainDisp::refreshLogMenus()
{
    // The logger's menu state is copied onto the actions on every call.
    const LogMenuState& m = m_ctx.logger.menu();
    m_logStart->setChecked(m.LoginChecked);
    m_logStart->setEnabled(m.LoginEnabled);
    m_logName->setEnabled(m.LognameEnabled);
    m_logNameS->setChecked(m.LognameSChecked);
    m_logNameD->setChecked(m.LognameDChecked);
    m_logItv->setEnabled(m.LogitvEnabled);
    const LogStatus status = m_ctx.logger.status();
    const QString hint = toQt(logStartHint(m, status));
    // Tips are set only when their text changed, not on every 200 ms tick.
    if (m_logStart->toolTip() != hint) {
        m_logStart->setToolTip(hint);
        m_logStart->setStatusTip(hint);
    }
    const QString text = toQt(logStatusText(status));
    if (m_logState->text() != text) {
        m_logState->setText(text);
        // The status text may be short; the tooltip carries the full file name.
        m_logState->setToolTip(toQt(status.fileName));
        // An empty status text hides the label.
        m_logState->setVisible(!text.isEmpty());
    }
    // open runs only when the frame goes from hidden to shown, so the up-down is not reset on
    // every tick while it is open.
    if (m_logFrame->isVisible() != m.IntervalFrameVisible) {
        if (m.IntervalFrameVisible) {
            // open resizes the frame before placeFrames reads its size.
            m_logFrame->open(m.ShownInterval);
            placeFrames();
        } else
            m_logFrame->hide();
    }
}

void MainDisp::CRTAllMon()
{
    // An empty text means the line is up.
    const std::string lineText = lineStateText(m_ctx.state.line);
    m_lineState->setText(toQt(lineText));
    const bool lineDown = !lineText.empty();
    // Visibility equal to isHidden() means it must change.
    if (m_lineState->isHidden() == lineDown) {
        // The state line moves the views down; the frames over them follow.
        m_lineState->setVisible(lineDown);
        // Forces the layout now, so placeFrames reads the tab widget's new top instead of the old
        // one.
        centralWidget()->layout()->activate();
        placeFrames();
    }
    for (MonitorView* v : m_views)
        if (v->isVisible())
            v->refresh();
    // Runs on every redraw, whether or not the 1 channel screen is in front.
    m_view1->feedChart();
    // Other windows showing monitor state update after this window.
    m_ctx.hooks.afterMonitorRefresh();
}

void MainDisp::NameSet()
{
    for (MonitorView* v : m_views)
        v->namesChanged();
}

void MainDisp::Tsnameset() { m_view1->Tsnameset(); }

int MainDisp::selectedUnit() const { return m_view1->selectedUnit(); }

void MainDisp::unitChosen(int unit)
{
    // The receive yields to the window system, so a second choice could arrive during it; it is
    // ignored.
    if (m_receiving)
        return;
    m_receiving = true;
    // The receive yields to the window system: no second choice meanwhile.
    m_view1->setUnitChoiceEnabled(false);
    m_ctx.hooks.receiveUnitSettings(unit);
    m_view1->setUnitChoiceEnabled(true);
    m_receiving = false;
    // The redraw runs after the choice is enabled again.
    CRTAllMon();
}

void MainDisp::operation(int unit, Operation op)
{
    requestOperation(m_ctx.state, m_ctx.owner, *m_ctx.host.prompter, unit, op);
}

void MainDisp::manualValue(int unit, int16_t value)
{
    manualValueChanged(m_ctx.state, m_ctx.owner, *m_ctx.host.prompter, unit, value);
}

// The keypad fills the write request only when a number is accepted, so a
// write still waiting for the next tick is not redirected by opening it.
void MainDisp::choosePattern(int unit)
{
    if (patternSelectAllowed(m_ctx.state, unit))
        m_ctx.hooks.openKeypadForPattern(unit);
}

void MainDisp::chooseManualValue(int unit)
{
    // Nothing opens for an invalid unit or a unit whose status lacks the Manual bit.
    if (!validUnit(unit) || !(m_ctx.state.devices[unit].Status & StatusBit::Manual))
        return;
    m_ctx.hooks.openKeypadForManualOutput(unit);
}

bool MainDisp::guarded() { return m_ctx.hooks.loginGuard(); }

void MainDisp::showHelp()
{
    // The help file is looked for in the program folder.
    const QString path = QDir(QString::fromStdString(m_ctx.programFolder)).filePath(kHelpFileName);
    showHelpViewer(this, path);
}

void MainDisp::endRequested()
{
    // Writes not sent yet are named: closing drops them.
    std::string question = kCloseQuestion;
    // Each waiting write is listed as text under the question.
    const std::vector<WriteRequest> waiting = m_ctx.owner.writes();
    if (!waiting.empty()) {
        question += "\n\nThese values have not been written to the units yet; closing drops them:";
        for (const WriteRequest& w : waiting)
            question += "\n" + writeText(m_ctx.state, w);
    }
    if (!m_ctx.host.prompter->askYesNo(question, kCloseTitle))
        return;
    // Set before requestQuit, so a close event that follows is accepted without asking again.
    m_closingConfirmed = true;
    m_ctx.hooks.requestQuit();
}

void MainDisp::closeEvent(QCloseEvent* event)
{
    // A confirmed close goes through; any other close is refused and turned into the question.
    if (m_closingConfirmed) {
        event->accept();
        return;
    }
    // The window stays open here; closing follows only from a Yes, through requestQuit.
    event->ignore();
    endRequested();
}

} // namespace vantrel
