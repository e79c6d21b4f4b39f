/*
 * Exercises the Qt printing layer against real QPrinter PDF output and scripted dialogs. It covers
 * capturing a widget as an image and painting it fitted onto one page, the printer-choice dialog
 * SubDisp_Printer with its ask-again loop, and WindowPrinter's print and choosePrinter entries.
 * PrintingTest supplies the Qt application and a temp folder. WindowPrinterTest adds a
 * ScriptedPrompter, which feeds yes/no and save answers and records every question and save
 * dialog, plus a main window. Its printer list and default come from fields the tests change
 * between calls. Modal dialogs are handled by onNextModal callbacks registered before the call
 * that opens the dialog.
 */
#include "config/printing_qt.h"

#include "config/modal_step.h"
#include "config/print_layout.h"
#include "fakes/fake_host.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

namespace vantrel {
namespace {

using test::child;
using test::onNextModal;
using test::readBytes;

class PrintingTest : public ::testing::Test {
protected:
    test::TempFolder folder{"printing"};

    // Makes sure the application object exists before any widget or printer is built.
    void SetUp() override { test::qtApp(); }

    // Sends the printer's output to a PDF file on US Letter, so page size and orientation can be
    // checked in the file's bytes.
    static void pdfPrinter(QPrinter& printer, const std::filesystem::path& file)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(file.string()));
        printer.setPageSize(QPageSize(QPageSize::Letter));
    }
};

TEST_F(PrintingTest, WindowPrintsOnOnePageFittedByItsAspect)
{
    struct Case {
        int width, height;
        bool landscape;
        bool fullWidth; // else full height
    };
    // US Letter's printable area is narrower than 4:3 in landscape, so 800 x 600 takes the full width.
    const Case cases[] = {{800, 600, true, true}, {400, 900, false, false}, {1600, 400, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        QLabel window("Monitor");
        window.setStyleSheet("background: #2060c0; color: white;");
        window.resize(c.width, c.height);
        const auto pdf = folder.path() / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".pdf");
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, pdf);

        // The capture must have the widget's own pixel size.
        const QImage picture = CaptureWindowOfForm(&window);
        ASSERT_EQ(picture.size(), QSize(c.width, c.height));
        const auto painted = PrintImageFitted(printer, picture);
        ASSERT_TRUE(painted.has_value());

        // The orientation is expected to be left set on the printer, so the paint rect read next
        // is already in the chosen orientation.
        EXPECT_EQ(printer.pageLayout().orientation(), c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
        EXPECT_EQ(printable.width() > printable.height(), c.landscape);
        // The expected size is recomputed with the pure helper on the same printable area and
        // truncated to int, matching the integer QRect that was painted.
        const PrintSize fit = fitPictureToPage(c.width, c.height, printable.width(), printable.height());
        // The picture is drawn from the paint rect's top-left corner, with no centring.
        EXPECT_EQ(painted->topLeft(), QPoint(0, 0));
        EXPECT_EQ(painted->width(), static_cast<int>(fit.width));
        EXPECT_EQ(painted->height(), static_cast<int>(fit.height));
        if (c.fullWidth)
            EXPECT_EQ(painted->width(), printable.width());
        else
            EXPECT_EQ(painted->height(), printable.height());
        EXPECT_LE(painted->height(), printable.height());
        EXPECT_LE(painted->width(), printable.width());

        // The file: one page of the right orientation holding the window's picture.
        const std::string bytes = readBytes(pdf.string());
        // A size floor shows image data was written, not just an empty page.
        ASSERT_GT(bytes.size(), 2000u);
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        // A MediaBox 792 points wide is landscape Letter; 612 is portrait.
        EXPECT_NE(bytes.find(c.landscape ? "/MediaBox [0 0 792" : "/MediaBox [0 0 612"), std::string::npos);
        EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
        // The image object is expected to carry the window's own pixel width and height, so the
        // scaling is done in the page drawing.
        EXPECT_NE(bytes.find("/Width " + std::to_string(c.width)), std::string::npos);
        EXPECT_NE(bytes.find("/Height " + std::to_string(c.height)), std::string::npos);
    }
}

TEST_F(PrintingTest, PrintWindowFailsQuietlyWhenThePrinterCannotStart)
{
    QLabel window("Monitor");
    window.resize(800, 600);
    QPrinter printer(QPrinter::HighResolution);
    // A folder that does not exist stops the PDF printer from starting, and printWindow then just
    // returns false.
    pdfPrinter(printer, folder.path() / "no such folder" / "out.pdf");
    EXPECT_FALSE(printWindow(&window, printer));
    EXPECT_FALSE(printWindow(nullptr, printer));

    // The same printer, given a writable path after the failures, prints normally.
    pdfPrinter(printer, folder.path() / "out.pdf");
    EXPECT_TRUE(printWindow(&window, printer));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out.pdf"));
}

TEST_F(PrintingTest, PrinterChoiceOpensOnTheCurrentPrinterAndReportsTheTypedOne)
{
    const QStringList names{"Office", "Plotter"};
    // The second argument picks the initial entry; the third becomes the current-printer line.
    SubDisp_Printer dialog(names, "Plotter", "Current printer: Plotter");
    EXPECT_EQ(dialog.windowTitle(), "The printer choice");
    auto* list = child<QComboBox>(&dialog, "prnName");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEditable());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "Plotter");
    // printerChoice is the index of the current text among the names, 1 for Plotter.
    EXPECT_EQ(dialog.printerChoice(), 1);
    EXPECT_EQ(child<QLabel>(&dialog, "lblCurrentPrinter")->text(), "Current printer: Plotter");
    bool captioned = false; // the list has a caption that focuses it
    for (auto* label : dialog.findChildren<QLabel*>())
        captioned = captioned || label->buddy() == list;
    EXPECT_TRUE(captioned);

    // An initial name not in the list gives kPrinterNotFound before any button is pressed.
    EXPECT_EQ(SubDisp_Printer(names, "Gone").printerChoice(), kPrinterNotFound);

    struct Case {
        QString typed;
        int choice;
    };
    // Typed text is matched exactly, as printerIndex does. "office" and empty text are not found
    // even though OK was clicked.
    for (const Case& c : {Case{"Office", 0}, Case{"office", kPrinterNotFound}, Case{"", kPrinterNotFound}}) {
        SCOPED_TRACE(c.typed.toStdString());
        list->setCurrentText(c.typed);
        // The same dialog is reused; each OK click updates printerChoice from the text typed at
        // that moment.
        child<QPushButton>(&dialog, "prnOK")->click();
        EXPECT_EQ(dialog.printerChoice(), c.choice);
    }
    child<QPushButton>(&dialog, "prnCancel")->click();
    // Cancel reports its own value, distinct from kPrinterNotFound.
    EXPECT_EQ(dialog.printerChoice(), kPrinterChoiceCancelled);
}

TEST_F(PrintingTest, PrinterChoiceAsksAgainUntilAListedPrinterOrCancel)
{
    const QStringList names{"Office", "Plotter"};
    int shown = 0;
    // The first dialog gets an unlisted name. The callback registered inside it handles the second
    // dialog, which must reopen on the original current printer, not on the rejected text.
    onNextModal([&](QDialog& first) {
        ++shown;
        child<QComboBox>(&first, "prnName")->setCurrentText("Plotter 2");
        onNextModal([&](QDialog& second) {
            ++shown;
            EXPECT_EQ(child<QComboBox>(&second, "prnName")->currentText(), "Office"); // still the current one
            child<QComboBox>(&second, "prnName")->setCurrentText("Plotter");
            child<QPushButton>(&second, "prnOK")->click();
        });
        child<QPushButton>(&first, "prnOK")->click();
    });
    // The result is the index in names, and shown being 2 proves exactly one retry.
    EXPECT_EQ(runPrinterChoice(names, "Office"), std::optional<int>(1));
    EXPECT_EQ(shown, 2);

    onNextModal([](QDialog& dialog) { child<QPushButton>(&dialog, "prnCancel")->click(); });
    EXPECT_EQ(runPrinterChoice(names, "Office"), std::nullopt);

    // Closing the window counts the same as Cancel.
    onNextModal([](QDialog& dialog) { dialog.close(); });
    EXPECT_EQ(runPrinterChoice(names, "Office"), std::nullopt);
}

// The print menu entries over an injected printer list, printing into a temp folder.
class WindowPrinterTest : public PrintingTest {
protected:
    test::ScriptedPrompter prompter;
    QStringList printers;
    QString systemDefault;
    // The folder given here is where the first PDF save dialog opens.
    WindowPrinter printing{prompter, folder.path().string()};
    std::unique_ptr<QMainWindow> window; // made once the application exists

    void SetUp() override
    {
        PrintingTest::SetUp();
        window = std::make_unique<QMainWindow>();
        // The lambdas read the fields at each call, so a test can add or remove printers between
        // calls.
        printing.installedPrinters = [this] { return printers; };
        printing.defaultPrinter = [this] { return systemDefault; };
        // The save dialog proposes the title plus ".pdf" as the file name.
        window->setWindowTitle("KV-310 Monitor");
        auto* face = new QLabel("Monitor", window.get());
        face->setStyleSheet("background: #2060c0; color: white;");
        window->setCentralWidget(face);
        window->resize(800, 600);
    }

    QString status() const
    {
        // The print status lives in a named status-bar label; the helper gives an empty string
        // while that label is absent.
        auto* label = window->statusBar()->findChild<QLabel*>("lblPrintStatus");
        return label ? label->text() : QString();
    }

    // Runs the choice dialog, choosing `entry` (or cancelling when empty); returns what it showed.
    struct Shown {
        QStringList entries;
        QString current, line;
    };
    Shown choose(const QString& entry)
    {
        Shown shown;
        onNextModal([&](QDialog& dialog) {
            auto* list = child<QComboBox>(&dialog, "prnName");
            for (int i = 0; i < list->count(); ++i)
                shown.entries << list->itemText(i);
            shown.current = list->currentText();
            shown.line = child<QLabel>(&dialog, "lblCurrentPrinter")->text();
            // An empty entry cancels, and choosePrinter must then return false.
            if (entry.isEmpty()) {
                child<QPushButton>(&dialog, "prnCancel")->click();
                return;
            }
            list->setCurrentText(entry);
            child<QPushButton>(&dialog, "prnOK")->click();
        });
        const bool chosen = printing.choosePrinter(window.get());
        EXPECT_EQ(chosen, !entry.isEmpty());
        return shown;
    }

    static void expectPdf(const std::filesystem::path& file)
    {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(readBytes(file.string()).substr(0, 4), "%PDF");
    }
};

TEST_F(WindowPrinterTest, WithoutPrintersThePrintOffersAPdfFileAndSaysWhereItWent)
{
    const auto pdf = folder.path() / "monitor.pdf";
    // With no printers, the first yes/no answer accepts the PDF fallback, and the save answer
    // gives the path.
    prompter.yesNoAnswers = {true};
    prompter.saveAnswers = {pdf.string()};
    EXPECT_TRUE(printing.print(window.get()));
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].text, "No printer is installed.\nDo you want to print to a PDF file instead?");
    ASSERT_EQ(prompter.saveDialogs.size(), 1u);
    // The first save dialog opens in WindowPrinter's folder, named after the window title.
    EXPECT_EQ(prompter.saveDialogs[0].folder, folder.path().string());
    EXPECT_EQ(prompter.saveDialogs[0].fileName, "KV-310 Monitor.pdf");
    EXPECT_EQ(prompter.saveDialogs[0].defaultExtension, "pdf");
    expectPdf(pdf);
    EXPECT_EQ(status(), QString::fromStdString("Printed to the PDF file " + pdf.string() + "."));

    // No: nothing is asked or written, and the status says so.
    prompter.yesNoAnswers = {false};
    // Answering No returns false and opens no further save dialog.
    EXPECT_FALSE(printing.print(window.get()));
    EXPECT_EQ(prompter.saveDialogs.size(), 1u);
    EXPECT_EQ(status(), "Not printed.");
    EXPECT_EQ(prompter.unanswered, 0);
}

TEST_F(WindowPrinterTest, ChoosingPdfFilePrintsThereAndProposesTheLastFileNextTime)
{
    printers = {"Office"};
    systemDefault = "Office";
    // With one printer the list is that printer plus "PDF file", and the current entry is the
    // system default.
    const Shown shown = choose("PDF file");
    EXPECT_EQ(shown.entries, QStringList({"Office", "PDF file"}));
    EXPECT_EQ(shown.current, "Office");
    EXPECT_EQ(shown.line, "Current printer: Office");
    EXPECT_TRUE(printing.selection().pdfFile);

    const auto sub = folder.path() / "prints";
    std::filesystem::create_directories(sub);
    const auto pdf = sub / "first.pdf";
    prompter.saveAnswers = {pdf.string()};
    EXPECT_TRUE(printing.print(window.get()));
    EXPECT_TRUE(prompter.questions.empty()); // a printer exists, PDF was chosen: no question
    expectPdf(pdf);
    EXPECT_TRUE(status().endsWith("first.pdf."));

    // The same file again: proposed, and replaced only after a Yes.
    const auto size = std::filesystem::file_size(pdf);
    // Shrinking the file to 3 bytes lets the next steps tell a kept file, still 3 bytes, from a
    // rewritten one.
    std::filesystem::resize_file(pdf, 3);
    prompter.saveAnswers = {pdf.string(), pdf.string()};
    // The first print gets the same path and answers No to the replace question, so nothing is
    // written. The second print answers Yes and rewrites the file.
    prompter.yesNoAnswers = {false, true};
    EXPECT_FALSE(printing.print(window.get()));
    EXPECT_EQ(std::filesystem::file_size(pdf), 3u);
    EXPECT_EQ(status(), "Not printed.");
    EXPECT_TRUE(printing.print(window.get()));
    // Half the original size leaves room for a rewritten PDF that differs slightly in size.
    EXPECT_GE(std::filesystem::file_size(pdf), size / 2);
    ASSERT_EQ(prompter.saveDialogs.size(), 3u);
    // The second save dialog proposes the folder and name of the last PDF written, not
    // WindowPrinter's folder.
    EXPECT_EQ(prompter.saveDialogs[1].folder, sub.string());
    EXPECT_EQ(prompter.saveDialogs[1].fileName, "first.pdf");
    ASSERT_EQ(prompter.questions.size(), 2u);
    // The replace question is asked with the warning icon.
    EXPECT_EQ(prompter.questions[0].icon, QuestionIcon::Warning);

    // A file that cannot be written is told in the status text.
    prompter.saveAnswers = {(folder.path() / "missing" / "x.pdf").string()};
    EXPECT_FALSE(printing.print(window.get()));
    EXPECT_TRUE(status().startsWith("Not printed: the PDF file ")) << status().toStdString();
    // Cancelling the save dialog prints nothing.
    EXPECT_FALSE(printing.print(window.get()));
    EXPECT_EQ(status(), "Not printed.");
}

TEST_F(WindowPrinterTest, TheListIsReadWhenTheDialogOpensAndCancelKeepsTheChoice)
{
    // With no printers, "PDF file" is the only entry and is shown as current, yet cancelling
    // leaves pdfFile false: Cancel does not change the selection.
    Shown shown = choose("");
    EXPECT_EQ(shown.entries, QStringList({"PDF file"}));
    EXPECT_EQ(shown.current, "PDF file");
    EXPECT_TRUE(shown.line.startsWith("Current printer: none"));
    EXPECT_FALSE(printing.selection().pdfFile);

    printers = {"Office", "Plotter"}; // added while the program runs
    shown = choose("Plotter");
    EXPECT_EQ(shown.entries, QStringList({"Office", "Plotter", "PDF file"}));
    EXPECT_EQ(printing.selection().printerName, "Plotter");
    // The print goes to the newly chosen printer without a restart (whether it can start depends on the machine).
    printing.print(window.get());
    EXPECT_TRUE(status().contains("printer Plotter")) << status().toStdString();
    EXPECT_TRUE(prompter.saveDialogs.empty());

    // Cancelling again keeps Plotter as the choice.
    shown = choose("");
    EXPECT_EQ(shown.current, "Plotter");
    EXPECT_EQ(shown.line, "Current printer: Plotter");
    EXPECT_EQ(printing.selection().printerName, "Plotter");

    // Removed again: the choice stays visible, and printing offers a PDF file.
    printers = {"Office"};
    // Plotter is removed, but the dialog still shows it as current, with the not-available mark.
    shown = choose("");
    EXPECT_EQ(shown.current, "Plotter");
    EXPECT_EQ(shown.line, "Current printer: Plotter (not available now)");
    // Printing now asks the PDF question naming the missing printer, and No prints nothing.
    prompter.yesNoAnswers = {false};
    EXPECT_FALSE(printing.print(window.get()));
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0].text,
              "The printer Plotter is not available.\nDo you want to print to a PDF file instead?");
}

} // namespace
} // namespace vantrel
