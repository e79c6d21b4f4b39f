/*
 * Checks the pure print-layout helpers: page orientation from a picture's size, scaling a picture
 * into a printable area, finding a printer by its name, and the printer-choice rules. The choice
 * rules turn three inputs into dialog texts, a print plan and a new selection: the listed
 * printers, the system default and a stored PrinterSelection. Everything takes plain numbers and
 * string lists, so no printer or Qt object is needed. One table of cases feeds currentChoiceText,
 * currentPrinterText, planPrint and printerChoiceList together, so the four views of one state are
 * checked against each other.
 */
#include "config/print_layout.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(PrintLayout, OrientationFollowsThePicturesAspect)
{
    EXPECT_TRUE(printsLandscape(800, 600));
    EXPECT_FALSE(printsLandscape(600, 800));
    // A square picture counts as portrait: landscape needs the width strictly greater than the
    // height.
    EXPECT_FALSE(printsLandscape(500, 500));
}

TEST(PrintLayout, PictureFillsTheLimitingSideWithItsAspectKept)
{
    struct Case {
        // Picture width and height, area width and height, then the expected fitted width and
        // height.
        double pw, ph, aw, ah, w, h;
    };
    // The limiting side is the one with the smaller area-to-picture ratio. For 800x600 in 1000x700
    // the ratios are 1.25 and about 1.167, so the height limits and the width becomes 700·4/3,
    // about 933.3. A zero side in either the picture or the area is expected to give 0x0.
    const Case cases[] = {
        {800, 600, 1000, 800, 1000, 750},          // wider than the area: full width
        {800, 600, 1000, 700, 700 * 4.0 / 3, 700}, // area wider than 4:3: full height
        {800, 600, 1200, 900, 1200, 900},          // same aspect: both
        {400, 900, 1000, 1300, 1300 * 4.0 / 9, 1300},
        {100, 50, 10000, 8000, 10000, 5000}, // small pictures grow
        {0, 600, 1000, 800, 0, 0},
        {800, 600, 0, 800, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah);
        const PrintSize s = fitPictureToPage(c.pw, c.ph, c.aw, c.ah);
        EXPECT_DOUBLE_EQ(s.width, c.w);
        EXPECT_DOUBLE_EQ(s.height, c.h);
        // Whatever the case, the fit must never exceed the area on either side.
        EXPECT_LE(s.width, c.aw);
        EXPECT_LE(s.height, c.ah);
    }
}

TEST(PrintLayout, PrinterIsFoundByItsExactName)
{
    const std::vector<std::string> names{"Office", "Plotter", "office"};
    EXPECT_EQ(printerIndex(names, "Plotter"), 1);
    // Names differing only in case are separate entries, so "office" must find index 2 and not the
    // "Office" at 0.
    EXPECT_EQ(printerIndex(names, "office"), 2);
    // A trailing space is not trimmed, and an empty name or an empty list finds nothing.
    EXPECT_EQ(printerIndex(names, "Plotter "), kPrinterNotFound);
    EXPECT_EQ(printerIndex(names, ""), kPrinterNotFound);
    EXPECT_EQ(printerIndex({}, "Office"), kPrinterNotFound);
}

TEST(PrintLayout, PrinterChoiceOverTheListedPrinters)
{
    using Names = std::vector<std::string>;
    // Fields are printer name, PDF flag and last PDF path. A default selection names nothing, so
    // the cases expect the system default, or else the first printer.
    const PrinterSelection automatic{};
    const PrinterSelection office{"Office", false, ""};
    const PrinterSelection pdf{"", true, "/tmp/a.pdf"};
    struct Case {
        const char* what;
        Names printers;
        std::string systemDefault;
        PrinterSelection selection;
        std::string shown; // the dialog's entry text
        std::string line;  // its current-printer line
        PrintRoute route;
        std::string printer; // the plan's printer name
    };
    // In "the chosen one gone" the missing name still appears in the texts and in the plan while
    // the route is NoPrinter, so a caller can say which printer is missing.
    const Case cases[] = {
        {"no printers",
         {},
         "",
         automatic,
         "PDF file",
         "Current printer: none (no printer is installed; choose PDF file to print to a file)",
         PrintRoute::NoPrinter,
         ""},
        {"the system default",
         {"Office", "Plotter"},
         "Plotter",
         automatic,
         "Plotter",
         "Current printer: Plotter",
         PrintRoute::Printer,
         "Plotter"},
        {"no default: the first",
         {"Office", "Plotter"},
         "",
         automatic,
         "Office",
         "Current printer: Office",
         PrintRoute::Printer,
         "Office"},
        {"the chosen one over the default",
         {"Office", "Plotter"},
         "Plotter",
         office,
         "Office",
         "Current printer: Office",
         PrintRoute::Printer,
         "Office"},
        {"the chosen one gone",
         {"Plotter"},
         "Plotter",
         office,
         "Office",
         "Current printer: Office (not available now)",
         PrintRoute::NoPrinter,
         "Office"},
        {"PDF chosen", {"Office"}, "Office", pdf, "PDF file", "Current printer: PDF file", PrintRoute::PdfFile, ""},
        {"PDF chosen, no printers", {}, "", pdf, "PDF file", "Current printer: PDF file", PrintRoute::PdfFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(currentChoiceText(c.printers, c.systemDefault, c.selection), c.shown);
        EXPECT_EQ(currentPrinterText(c.printers, c.systemDefault, c.selection), c.line);
        const PrintPlan plan = planPrint(c.printers, c.systemDefault, c.selection);
        EXPECT_EQ(plan.route, c.route);
        EXPECT_EQ(plan.printerName, c.printer);
        // "PDF file" is always offered, after the printers.
        const Names list = printerChoiceList(c.printers);
        // The list is the printers in order plus one entry, so index printers.size() is "PDF
        // file".
        ASSERT_EQ(list.size(), c.printers.size() + 1);
        EXPECT_EQ(list.back(), "PDF file");
    }
}

TEST(PrintLayout, ChoosingAnEntryOfTheListAsReadNow)
{
    const PrinterSelection pdf{"", true, "/tmp/a.pdf"};
    // A printer that appeared since the last look is chosen by its index in the new list.
    const std::vector<std::string> now{"Office", "New one"};
    // Index 1 is resolved against the list read now, not against anything stored. Choosing a
    // printer clears pdfFile but keeps lastPdfPath for the next PDF save.
    PrinterSelection chosen = chooseEntry(pdf, now, 1);
    EXPECT_FALSE(chosen.pdfFile);
    EXPECT_EQ(chosen.printerName, "New one");
    EXPECT_EQ(chosen.lastPdfPath, "/tmp/a.pdf");
    EXPECT_EQ(planPrint(now, "Office", chosen).printerName, "New one");

    chosen = chooseEntry(chosen, now, 2); // "PDF file"
    EXPECT_TRUE(chosen.pdfFile);
    EXPECT_EQ(planPrint(now, "Office", chosen).route, PrintRoute::PdfFile);

    // For a two-printer list the valid indexes are 0 to 2. Anything below 0 or past the PDF entry
    // leaves the selection as it was.
    for (int outside : {-2, -1, 3}) {
        const PrinterSelection kept = chooseEntry(chosen, now, outside);
        EXPECT_TRUE(kept.pdfFile);
        EXPECT_EQ(kept.printerName, "");
    }
}

} // namespace
} // namespace vantrel
