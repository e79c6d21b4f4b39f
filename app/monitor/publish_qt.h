// The windows of publishing to a broker: its settings dialog (Line menu) and
// the broker's state on the main window's status bar.
#pragma once

#include "monitor/publishing.h"
#include "platform/host.h"

#include <QDialog>
#include <QLabel>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace vantrel {

class PublishDialog final : public QDialog {
    Q_OBJECT
public:
    PublishDialog(Publishing& publishing, Prompter& prompter, QWidget* parent = nullptr);

    // The menu entry: the settings in use, then modal until OK or Cancel.
    void openModal();
    // Loads the fields from the settings in use.
    void load();
    // What the fields say.
    PublishSettings shown() const;
    // OK: checks, saves and applies; false (the dialog stays) on a problem.
    bool applyShown();

    QLabel* stateLabel() const { return m_state; }

private:
    void refreshState();
    void enableFields();

    Publishing& m_publishing;
    Prompter& m_prompter;
    QCheckBox* m_enabled;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_clientId;
    QLineEdit* m_prefix;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_tls;
    QLineEdit* m_caFile;
    QPushButton* m_caBrowse;
    QSpinBox* m_queue;
    QLabel* m_topics;
    QLabel* m_state;
    QTimer* m_timer;
};

// lblBrokerState: hidden while publishing is off; red while the broker is
// not reached. A refusal (wrong user or password) is also told once in a box
// that does not wait, for each change of the settings.
class BrokerStateLabel final : public QLabel {
    Q_OBJECT
public:
    BrokerStateLabel(const Publishing& publishing, Prompter& prompter, QWidget* parent = nullptr);
    void refresh();

private:
    const Publishing& m_publishing;
    Prompter& m_prompter;
    QTimer* m_timer;
    int m_refusalToldFor = -1;
};

// The box told when the broker refuses the program.
std::string brokerRefusalNotice(const BrokerStatus& status);

} // namespace vantrel
