// SubDisp_SSet, the unit type dialog: two unit panels paged over the
// connected units, registered into KV3TYPE.DAT.
#pragma once

#include "config/type_file.h"
#include "config/unit_type_panels.h"
#include "core/program_state.h"
#include "platform/host.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace vantrel {

// The captions of optType(2k) and optType(2k + 1).
inline constexpr const char* kFirstModelCaption = "Standard";
inline constexpr const char* kSecondModelCaption = "KV-372";

class SubDisp_SSet final : public QDialog {
    Q_OBJECT
public:
    // Opens on the first page (units 0 and 1), loaded from the type table.
    SubDisp_SSet(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr,
                 std::string typeFilePath = kTypeFileName);

    // Runs after a registration, once Datainitial has run (the setting window's SetDispUpDate).
    void setRegistered(std::function<void()> callback) { m_registered = std::move(callback); }

    // Panels 0 and 1 from type records Dv and Dv + 1.
    void SpcSet(int Dv);
    // Panels 0 and 1 back into type records P and P + 1 (P: the first unit shown).
    void SpcGet();
    int firstUnit() const { return m_first; }

    TypeRegistration lastRegistration() const { return m_lastRegistration; }

public slots:
    void updDev_Change(int value);
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    struct Panel {
        QGroupBox* frame = nullptr;
        QComboBox* range = nullptr;
        QComboBox* alarm1 = nullptr;
        QComboBox* alarm2 = nullptr;
        std::array<QRadioButton*, 2> la{};
        std::array<QRadioButton*, 3> dx{};
        std::array<QRadioButton*, 2> tx{};
        std::array<QRadioButton*, 2> ts{};
        std::array<QRadioButton*, 2> model{};
    };
    QGroupBox* buildPanel(int k);
    void showPanel(int k, int unit);
    SpecPanelChoice panelChoice(int k) const;

    ProgramState& m_state;
    Prompter& m_prompter;
    std::string m_path;
    std::array<Panel, 2> m_panels{};
    QSpinBox* m_updDev = nullptr;
    int m_first = 0;
    TypeRegistration m_lastRegistration = TypeRegistration::Declined;
    std::function<void()> m_registered;
};

// The unit type dialog, modally: from the setting window's menu entry, and
// at start-up when KV3TYPE.DAT is missing or damaged (no callback then: the
// setting window does not exist yet). True when the table was registered.
bool runUnitTypeDialog(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr,
                       std::function<void()> registered = {}, const std::string& typeFilePath = kTypeFileName);

} // namespace vantrel
