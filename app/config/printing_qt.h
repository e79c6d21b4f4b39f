// Printing a window as a picture fitted to one page, and the printer choice.
#pragma once

#include "config/print_layout.h"
#include "platform/host.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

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

// "The printer choice": the entries (the installed printers' names and "PDF
// file") in prnName, a line saying where prints go now.
class SubDisp_Printer final : public QDialog {
    Q_OBJECT
public:
    SubDisp_Printer(const QStringList& choices, const QString& currentChoice, const QString& currentPrinterLine = {},
                    QWidget* parent = nullptr);

    // PrinterChoice: an index into the entries, -1 for a name that is no
    // entry's, -2 after Cancel or closing.
    int printerChoice() const { return m_choice; }

public slots:
    void prnOK_Click();
    void reject() override;

private:
    QStringList m_names;
    QComboBox* m_name;
    int m_choice;
};

// Shows the printer choice dialog until a listed entry is chosen (its index)
// or the dialog is cancelled (nullopt).
std::optional<int> runPrinterChoice(const QStringList& choices, const QString& currentChoice,
                                    const QString& currentPrinterLine = {}, QWidget* parent = nullptr);

// The printer and print menu entries of the main and setting windows. The
// chosen printer is kept by name and given to a fresh printer object for each
// job, so a printer chosen now prints at once.
class WindowPrinter {
public:
    explicit WindowPrinter(Prompter& prompter, std::string pdfFolder = {});

    // The system's printers and its default one, read at each use (a printer
    // added while the program runs is listed at once).
    std::function<QStringList()> installedPrinters;
    std::function<QString()> defaultPrinter;

    // The printer choice dialog; false after Cancel, the choice unchanged.
    bool choosePrinter(QWidget* parent = nullptr);
    // Prints `window`'s picture where the choice says (asking for a PDF file
    // when that is chosen or no printer is installed) and says in the
    // window's status bar where it went. True when printed.
    bool print(QWidget* window);

    const PrinterSelection& selection() const { return m_selection; }

private:
    std::optional<std::string> askPdfPath(QWidget* window);
    void report(QWidget* window, const std::string& text);

    Prompter& m_prompter;
    std::string m_pdfFolder;
    PrinterSelection m_selection;
};

} // namespace vantrel
