// SubDisp_Set, "KV-310 The setting screen": one unit's settings for one
// pattern on four pages. Numeric labels open the keypad on a double-click (or
// Enter while focused); drop-downs write at once. Everything shown comes from
// the setting-window model; the window only binds it to controls by name.
#pragma once

#include "core/program_state.h"
#include "device/line_owner.h"
#include "platform/host.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace vantrel {

class SubDisp_Tenkey;
struct KeypadOutcome;
class SettingProfileView;
struct OutOfRangeMark;

// What the setting window opens or asks of the program around it. Every
// entry is pure: a program that leaves one unwired does not compile.
class SettingWindowHooks {
public:
    virtual ~SettingWindowHooks() = default;
    // Receives a unit's settings if they never were; returns once the receive has ended.
    virtual void receiveUnitSettings(int unit) = 0;
    virtual void choosePrinter(QWidget* parent) = 0;
    virtual void printWindow(QWidget* window) = 0;
    virtual void openUnitCopy() = 0;   // mnuDevCopy
    virtual void openScreenCopy() = 0; // mnuSvCopy
    virtual void openOneUnitFile() = 0;
    virtual void openAllUnitsFile() = 0;
    virtual void openTransfer() = 0;  // mnuCom
    virtual void openUnitTypes() = 0; // mnuSSet
};

class SubDisp_Set final : public QMainWindow {
    Q_OBJECT
public:
    SubDisp_Set(ProgramState& state, LineOwner& owner, Prompter& prompter, SubDisp_Tenkey& keypad,
                SettingWindowHooks& hooks, QWidget* parent = nullptr);
    ~SubDisp_Set() override;

    // The main window's "Setting operation": names of the connected units,
    // the given unit and pattern chosen, redrawn and shown; a unit never
    // received is received first.
    void open(int unit, int pattern);
    // Redraws every control for the chosen unit and pattern.
    void SetDispUpDate();
    // frmComerrSet for the shown unit; run after every monitor refresh.
    void refreshCommError();
    // txtSetWait: a single write is waiting for the unit.
    void showSetWait(bool shown);

    int shownUnit() const;
    int shownPattern() const;

    // Opens the keypad on a numeric label by its object name ("lblSV(3)").
    bool openKeypadOn(const QString& objectName);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    QWidget* buildPatternPage();
    QWidget* buildBlockPage();
    QWidget* buildAttachedPage();
    QWidget* buildFixedPage();
    QGroupBox* frame(const char* name, const QString& caption);
    QLabel* settingLabel(int code, int index, int timePart);
    QComboBox* choiceBox(int code);
    QLabel* caption(int code, const QString& text, int timePart = 0);
    void addItemRows(QGroupBox* box, const std::vector<int>& codes);
    void unitChosen(int unit);
    void choiceChanged(int code, int index);
    void keypadFinished(const KeypadOutcome& outcome);
    void applyEditing(bool enabled);
    void updateTimeCaptions(int unit);
    void showReceiving();
    void markOutOfRange(const std::vector<OutOfRangeMark>& marks);

    ProgramState& m_state;
    LineOwner& m_owner;
    Prompter& m_prompter;
    SubDisp_Tenkey& m_keypad;
    QPointer<QWidget> m_keypadHome; // the keypad's parent before this window took it
    SettingWindowHooks& m_hooks;
    QComboBox* m_cmbName = nullptr;
    QComboBox* m_cmbSelptn = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_lblStatus = nullptr;
    QGroupBox* m_frmComerrSet = nullptr;
    QLabel* m_txtSetWait = nullptr;
    SettingProfileView* m_picSprog = nullptr;
    std::map<std::string, QLabel*> m_labels;               // by object name
    std::map<std::string, QComboBox*> m_choices;           // by object name
    std::map<std::string, std::vector<QWidget*>> m_byBase; // a control's set and its captions
    std::map<std::string, QGroupBox*> m_frames;
    std::vector<QLabel*> m_timeCaptions; // first and second part captions of Tm
    std::set<QLabel*> m_marked;          // labels shown out of range
    bool m_receiving = false;
    // The job receiving a unit's settings, while it runs: the shown values of
    // that unit are not its own until it ends.
    std::optional<LineJob> m_receiveJob;
    std::unique_ptr<LineEvents> m_receiveWatch;
};

} // namespace vantrel
