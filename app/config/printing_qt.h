// Printing a window as a picture fitted to one page, and the printer choice.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <optional>

class QComboBox;
class QPrinter;

namespace vantrel {

// The window's picture as it is drawn now (its client area: the frame and
// title bar belong to the window manager).
QImage CaptureWindowOfForm(QWidget* window);

// Sets the orientation by the picture's aspect, opens a page on `printer` and
// paints the picture at the printable area's top-left corner, as large as
// fits with its aspect kept. Ends the job. The painted rectangle in the
// printer's device pixels, or nullopt when printing failed (silently).
std::optional<QRect> PrintImageFitted(QPrinter& printer, const QImage& picture);

// The main and setting windows' print menu entry.
bool printWindow(QWidget* window, QPrinter& printer);

// "The printer choice": the installed printers' names in prnName.
class SubDisp_Printer final : public QDialog {
    Q_OBJECT
public:
    SubDisp_Printer(const QStringList& printerNames, const QString& currentPrinter, QWidget* parent = nullptr);

    // PrinterChoice: an index into the list, -1 for a name that is no
    // printer's, -2 after Cancel or closing.
    int printerChoice() const { return m_choice; }

public slots:
    void prnOK_Click();
    void reject() override;

private:
    QStringList m_names;
    QComboBox* m_name;
    int m_choice;
};

// Shows the printer choice dialog until a listed printer is chosen (its
// index) or the dialog is cancelled (nullopt).
std::optional<int> runPrinterChoice(const QStringList& printerNames, const QString& currentPrinter,
                                    QWidget* parent = nullptr);

// The printer menu entry over the installed printers: makes the chosen one
// `printer`'s printer. False after Cancel, the printer unchanged.
bool choosePrinter(QPrinter& printer, QWidget* parent = nullptr);

} // namespace vantrel
