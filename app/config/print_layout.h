// Printing a window's picture on one page, and the printer choice, as plain
// arithmetic and look-ups.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

// Landscape when the picture is wider than high.
bool printsLandscape(int pictureWidth, int pictureHeight);

struct PrintSize {
    double width = 0;
    double height = 0;
};

// The largest size of the picture's aspect ratio inside the printable area:
// the full printable width when the picture is at least as wide (relative to
// its height) as the area, else the full printable height. Zero for an empty
// picture or area.
PrintSize fitPictureToPage(double pictureWidth, double pictureHeight, double printableWidth, double printableHeight);

// PrinterChoice values besides an index into the printer list.
constexpr int kPrinterNotFound = -1;
constexpr int kPrinterChoiceCancelled = -2;

// The index of the printer whose device name equals `name` exactly, or -1.
int printerIndex(const std::vector<std::string>& names, const std::string& name);

// The printer choice's entry besides the system's printers.
inline constexpr const char* kPdfFileChoice = "PDF file";

// Where prints go: a system printer by name (empty: the system's default
// one), or a PDF file asked for at each print.
struct PrinterSelection {
    std::string printerName;
    bool pdfFile = false;
    std::string lastPdfPath; // proposed by the next PDF print's save dialog
};

// The printer choice's entries: the system's printers in their order, then
// "PDF file".
std::vector<std::string> printerChoiceList(const std::vector<std::string>& printers);

// The printer a print would use now: the chosen one, else the system's
// default, else the first installed one; empty when none is installed, when
// the chosen one is gone, or when a PDF file is chosen.
std::string effectivePrinter(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                             const PrinterSelection& selection);

// The entry the choice dialog opens on: the chosen printer's name (even when
// it is gone, so the user sees it), else the effective printer, else "PDF
// file".
std::string currentChoiceText(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                              const PrinterSelection& selection);

// The choice dialog's line about where prints go now.
std::string currentPrinterText(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                               const PrinterSelection& selection);

// The selection after choosing entry `index` of printerChoiceList(printers);
// the last PDF path is kept.
PrinterSelection chooseEntry(const PrinterSelection& before, const std::vector<std::string>& printers, int index);

enum class PrintRoute {
    Printer,   // printerName
    PdfFile,   // a save dialog asks for the file
    NoPrinter, // ask first whether to print to a PDF file instead
};

struct PrintPlan {
    PrintRoute route = PrintRoute::NoPrinter;
    std::string printerName; // Printer: the one to use; NoPrinter: the chosen one that is gone, if any
};

PrintPlan planPrint(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                    const PrinterSelection& selection);

// The Yes/No question of a NoPrinter plan.
std::string noPrinterQuestion(const PrintPlan& plan);

// The status text after a print job.
std::string printedOnPrinterText(const std::string& printer);
std::string printedToFileText(const std::string& path);
std::string printFailedText(const PrintPlan& plan, const std::string& path);
inline constexpr const char* kNotPrintedText = "Not printed.";

} // namespace vantrel
