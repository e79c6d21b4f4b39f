// The communication-condition controls shared by Opuning and the main window.
#pragma once

#include "core/program_state.h"

#include <QGroupBox>

#include <array>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class UpDown;

class CommConditionsPanel final : public QGroupBox {
    Q_OBJECT
public:
    explicit CommConditionsPanel(const QString& title, QWidget* parent = nullptr);
    void setConditions(const CommConditions& c);
    CommConditions shown() const;
    // The polling options, shown with the conditions but kept apart from them.
    void setPollOptions(const PollOptions& options);
    PollOptions shownPollOptions() const;
    // Enables the controls and shows cmdCommOK and cmdCommCancel, or locks
    // them and hides the buttons (their room stays).
    void setEditable(bool on);
    // Two label-and-field pairs a row with the buttons at the side, for a
    // place that is wide but low; otherwise one pair a row.
    void setCompact(bool on);
    bool compact() const { return m_compact; }

signals:
    void okClicked();
    void cancelClicked(); // the shown conditions are to be dropped

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void placeOptionBesideTitle();
    int typedCount() const;

    QGridLayout* m_grid;
    QBoxLayout* m_buttonRow;
    QWidget *m_countBox, *m_buttonBox;
    std::array<QLabel*, 4> m_captions{};
    bool m_compact = false;
    QLineEdit* m_count; // typed digits or the arrows beside it
    UpDown* m_spin;
    QComboBox *m_port, *m_speed, *m_read;
    QCheckBox* m_askSilentOnce;
    QPushButton *m_ok, *m_cancel;
};

} // namespace vantrel
