#include "config/printing_qt.h"

#include "config/modal_step.h"
#include "config/print_layout.h"
#include "fakes/qt_app.h"
#include "file_bytes.h"
#include "temp_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using test::child;
using test::onNextModal;
using test::readBytes;

class PrintingTest : public ::testing::Test {
protected:
    test::TempFolder folder{"printing"};

    void SetUp() override { test::qtApp(); }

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

        const QImage picture = CaptureWindowOfForm(&window);
        ASSERT_EQ(picture.size(), QSize(c.width, c.height));
        const auto painted = PrintImageFitted(printer, picture);
        ASSERT_TRUE(painted.has_value());

        EXPECT_EQ(printer.pageLayout().orientation(), c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
        EXPECT_EQ(printable.width() > printable.height(), c.landscape);
        const PrintSize fit = fitPictureToPage(c.width, c.height, printable.width(), printable.height());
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
        ASSERT_GT(bytes.size(), 2000u);
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        EXPECT_NE(bytes.find(c.landscape ? "/MediaBox [0 0 792" : "/MediaBox [0 0 612"), std::string::npos);
        EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
        EXPECT_NE(bytes.find("/Width " + std::to_string(c.width)), std::string::npos);
        EXPECT_NE(bytes.find("/Height " + std::to_string(c.height)), std::string::npos);
    }
}

TEST_F(PrintingTest, PrintWindowFailsQuietlyWhenThePrinterCannotStart)
{
    QLabel window("Monitor");
    window.resize(800, 600);
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, folder.path() / "no such folder" / "out.pdf");
    EXPECT_FALSE(printWindow(&window, printer));
    EXPECT_FALSE(printWindow(nullptr, printer));

    pdfPrinter(printer, folder.path() / "out.pdf");
    EXPECT_TRUE(printWindow(&window, printer));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out.pdf"));
}

TEST_F(PrintingTest, PrinterChoiceOpensOnTheCurrentPrinterAndReportsTheTypedOne)
{
    const QStringList names{"Office", "Plotter"};
    SubDisp_Printer dialog(names, "Plotter");
    EXPECT_EQ(dialog.windowTitle(), "The printer choice");
    auto* list = child<QComboBox>(&dialog, "prnName");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEditable());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "Plotter");
    EXPECT_EQ(dialog.printerChoice(), 1);

    EXPECT_EQ(SubDisp_Printer(names, "Gone").printerChoice(), kPrinterNotFound);

    struct Case {
        QString typed;
        int choice;
    };
    for (const Case& c : {Case{"Office", 0}, Case{"office", kPrinterNotFound}, Case{"", kPrinterNotFound}}) {
        SCOPED_TRACE(c.typed.toStdString());
        list->setCurrentText(c.typed);
        child<QPushButton>(&dialog, "prnOK")->click();
        EXPECT_EQ(dialog.printerChoice(), c.choice);
    }
    child<QPushButton>(&dialog, "prnCancel")->click();
    EXPECT_EQ(dialog.printerChoice(), kPrinterChoiceCancelled);
}

TEST_F(PrintingTest, PrinterChoiceAsksAgainUntilAListedPrinterOrCancel)
{
    const QStringList names{"Office", "Plotter"};
    int shown = 0;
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
    EXPECT_EQ(runPrinterChoice(names, "Office"), std::optional<int>(1));
    EXPECT_EQ(shown, 2);

    onNextModal([](QDialog& dialog) { child<QPushButton>(&dialog, "prnCancel")->click(); });
    EXPECT_EQ(runPrinterChoice(names, "Office"), std::nullopt);

    onNextModal([](QDialog& dialog) { dialog.close(); });
    EXPECT_EQ(runPrinterChoice(names, "Office"), std::nullopt);
}

TEST_F(PrintingTest, CancellingThePrinterChoiceKeepsTheCurrentPrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString before = printer.printerName();
    onNextModal([](QDialog& dialog) { child<QPushButton>(&dialog, "prnCancel")->click(); });
    EXPECT_FALSE(choosePrinter(printer));
    EXPECT_EQ(printer.printerName(), before);
}

} // namespace
} // namespace vantrel
