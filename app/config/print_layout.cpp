/*
 * Pure functions that decide a print's orientation and scale and where it goes. PrinterSelection
 * holds the user's choice; effectivePrinter resolves it against the printers installed now, and
 * planPrint turns that into a route. chooseEntry maps an index in printerChoiceList back to a
 * selection. The remaining functions build the dialog and status texts from the same inputs.
 */
#include "config/print_layout.h"

namespace vantrel {

// A square picture prints in portrait.
bool printsLandscape(int pictureWidth, int pictureHeight) { return pictureWidth > pictureHeight; }

PrintSize fitPictureToPage(double pictureWidth, double pictureHeight, double printableWidth, double printableHeight)
{
    // Any non-positive dimension gives the zero size.
    if (pictureWidth <= 0 || pictureHeight <= 0 || printableWidth <= 0 || printableHeight <= 0)
        return {};
    const double pictureRatio = pictureWidth / pictureHeight;
    const double printableRatio = printableWidth / printableHeight;
    // Example: an 800x600 picture (ratio 1.33) on a 1000x1400 area (0.71) becomes 1000x750; a
    // 600x800 picture (0.75) on a 1000x500 area (2.0) becomes 375x500.
    if (pictureRatio >= printableRatio)
        return {printableWidth, printableWidth / pictureRatio};
    return {printableHeight * pictureRatio, printableHeight};
}

int printerIndex(const std::vector<std::string>& names, const std::string& name)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With duplicate names, the first one matches.
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return kPrinterNotFound;
}

std::vector<std::string> printerChoiceList(const std::vector<std::string>& printers)
{
    std::vector<std::string> list = printers;
    // "PDF file" is always last, at index printers.size().
    list.emplace_back(kPdfFileChoice);
    return list;
}

namespace {

bool listed(const std::vector<std::string>& printers, const std::string& name)
{
    // An empty name is never listed, even if the list holds an empty entry.
    return !name.empty() && printerIndex(printers, name) != kPrinterNotFound;
}

} // namespace

std::string effectivePrinter(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                             const PrinterSelection& selection)
{
    if (selection.pdfFile)
        return {};
    if (!selection.printerName.empty())
        return listed(printers, selection.printerName) ? selection.printerName : std::string{};
    if (listed(printers, defaultPrinter))
        return defaultPrinter;
    return printers.empty() ? std::string{} : printers.front();
}

std::string currentChoiceText(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                              const PrinterSelection& selection)
{
    if (selection.pdfFile)
        return kPdfFileChoice;
    if (!selection.printerName.empty())
        return selection.printerName;
    const std::string printer = effectivePrinter(printers, defaultPrinter, selection);
    // With no printer to use, the dialog opens on "PDF file".
    return printer.empty() ? std::string(kPdfFileChoice) : printer;
}

std::string currentPrinterText(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                               const PrinterSelection& selection)
{
    if (selection.pdfFile)
        return "Current printer: PDF file";
    const std::string printer = effectivePrinter(printers, defaultPrinter, selection);
    if (!printer.empty())
        return "Current printer: " + printer;
    // Reached only when the chosen printer is not installed now.
    if (!selection.printerName.empty())
        return "Current printer: " + selection.printerName + " (not available now)";
    return "Current printer: none (no printer is installed; choose PDF file to print to a file)";
}

PrinterSelection chooseEntry(const PrinterSelection& before, const std::vector<std::string>& printers, int index)
{
    PrinterSelection after = before;
    const int count = static_cast<int>(printers.size());
    // An out-of-range index, including kPrinterChoiceCancelled, leaves the selection as it was;
    // index == count picks the PDF entry.
    if (index < 0 || index > count)
        return after;
    after.pdfFile = index == count;
    // The remaining fields, including lastPdfPath, come from the copy of before.
    after.printerName = index < count ? printers[static_cast<std::size_t>(index)] : std::string{};
    return after;
}

PrintPlan planPrint(const std::vector<std::string>& printers, const std::string& defaultPrinter,
                    const PrinterSelection& selection)
{
    if (selection.pdfFile)
        return {PrintRoute::PdfFile, {}};
    const std::string printer = effectivePrinter(printers, defaultPrinter, selection);
    if (!printer.empty())
        return {PrintRoute::Printer, printer};
    // The name is empty when nothing was chosen and no printer is installed, which switches the
    // question's wording.
    return {PrintRoute::NoPrinter, selection.printerName};
}

std::string noPrinterQuestion(const PrintPlan& plan)
{
    const std::string what = plan.printerName.empty() ? "No printer is installed."
                                                      : "The printer " + plan.printerName + " is not available.";
    return what + "\nDo you want to print to a PDF file instead?";
}

std::string printedOnPrinterText(const std::string& printer) { return "Printed on the printer " + printer + "."; }

std::string printedToFileText(const std::string& path) { return "Printed to the PDF file " + path + "."; }

std::string printFailedText(const PrintPlan& plan, const std::string& path)
{
    // Any route other than Printer is reported as a PDF file failure.
    if (plan.route == PrintRoute::Printer)
        return "Not printed: the printer " + plan.printerName + " could not start the job.";
    return "Not printed: the PDF file " + path + " could not be written.";
}

} // namespace vantrel
