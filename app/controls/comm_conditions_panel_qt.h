// The communication-condition controls shared by Opuning and the main window.
#pragma once

#include "core/program_state.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QPushButton;

namespace vantrel {

class UpDown;

class CommConditionsPanel final : public QGroupBox {
    Q_OBJECT
public:
    explicit CommConditionsPanel(const QString& title, QWidget* parent = nullptr);
    void setConditions(const CommConditions& c);
    CommConditions shown() const;
    // Enables the controls and shows cmdCommOK and cmdCommCancel, or locks
    // them and hides the buttons (their room stays).
    void setEditable(bool on);

signals:
    void okClicked();
    void cancelClicked(); // the shown conditions are to be dropped

private:
    QLabel* m_count;
    UpDown* m_spin;
    QComboBox *m_port, *m_speed, *m_read;
    QPushButton *m_ok, *m_cancel;
};

} // namespace vantrel
