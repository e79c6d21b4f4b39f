/*
 * Prints a window by grabbing its current picture and painting it, scaled, onto one page of a
 * printer or a PDF file, and lets the user choose where prints go. WindowPrinter::print asks
 * planPrint for a route and prepares a fresh QPrinter, either by printer name or as a PDF writer
 * whose path comes from askPdfPath. It then calls printWindow, which captures through
 * CaptureWindowOfForm and paints through PrintImageFitted. The choice dialog SubDisp_Printer is
 * run by runPrinterChoice, which reopens it until an entry index or a cancel comes back, and
 * choosePrinter folds that index into m_selection. Every outcome of print is written to one label
 * in the main window's status bar by report.
 */
#include "config/printing_qt.h"

#include "config/print_layout.h"
#include "platform/qt_host_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <filesystem>

namespace vantrel {

namespace {

constexpr const char* kPdfFileFilter = "PDF file|*.pdf";
// report both looks up and creates the status label by this object name, so repeated reports reuse
// one label instead of adding another.
constexpr const char* kPrintStatusName = "lblPrintStatus";

// Keeps the vector's order, so an index into the returned list is the same index into the input
// vector.
QStringList toQtList(const std::vector<std::string>& names)
{
    QStringList out;
    for (const std::string& n : names)
        out.push_back(toQt(n));
    return out;
}

std::string pdfReplaceQuestion(const std::string& path)
{
    return "The file " + path + " exists.\nWould you like to replace it?";
}

// The reverse of toQtList, also order-preserving, so printerIndex sees the names in the same order
// as the combo's items.
std::vector<std::string> stdNames(const QStringList& names)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& n : names)
        out.push_back(fromQt(n));
    return out;
}

} // namespace

QImage CaptureWindowOfForm(QWidget* window)
{
    // A null window gives a null image, which PrintImageFitted turns into nullopt, so print
    // reports a failure instead of opening a page.
    if (!window)
        return {};
    return window->grab().toImage();
}

std::optional<QRect> PrintImageFitted(QPrinter& printer, const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    // The orientation is set before begin opens the first page, so the paint rectangle read below
    // is already in the chosen orientation.
    printer.setPageOrientation(printsLandscape(picture.width(), picture.height()) ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
    QPainter painter;
    // If the printer or the PDF output cannot be opened, this returns without painting anything.
    if (!painter.begin(&printer))
        return std::nullopt;
    // The painter's origin is the printable area's top-left corner.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    const PrintSize size = fitPictureToPage(picture.width(), picture.height(), printable.width(), printable.height());
    // fitPictureToPage gives fractional sizes, and flooring keeps the target inside the printable
    // area, for example 4800.7 by 3600.2 becomes 4800 by 3600.
    const QRect target(0, 0, static_cast<int>(std::floor(size.width)), static_cast<int>(std::floor(size.height)));
    // The screen-sized picture is rescaled to the printer-pixel target, so smooth filtering is
    // used instead of nearest-pixel sampling.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    // end finishes the job, and a failure there also counts as not printed.
    if (!painter.end())
        return std::nullopt;
    return target;
}

bool printWindow(QWidget* window, QPrinter& printer)
{
    // True only when capture, begin, painting and end all succeeded, and the painted rectangle is
    // dropped.
    return PrintImageFitted(printer, CaptureWindowOfForm(window)).has_value();
}

// m_names keeps the list that fills the combo, so the index lookups here and in prnOK_Click
// compare against exactly the listed entries.
SubDisp_Printer::SubDisp_Printer(const QStringList& choices, const QString& currentChoice,
                                 const QString& currentPrinterLine, QWidget* parent)
    : QDialog(parent), m_names(choices)
{
    setObjectName("SubDisp_Printer");
    setWindowTitle("The printer choice");
    setModal(true);

    auto* current = new QLabel(currentPrinterLine, this);
    current->setObjectName("lblCurrentPrinter");
    current->setWordWrap(true);
    current->setVisible(!currentPrinterLine.isEmpty());

    m_name = new QComboBox(this);
    m_name->setObjectName("prnName");
    m_name->setEditable(true);
    // The combo is editable so a name can be typed, but NoInsert keeps typed text out of the list,
    // so the items always match m_names.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->addItems(m_names);
    m_name->setCurrentText(currentChoice);
    m_name->setMinimumWidth(300);
    // Gives m_choice a defined value from the preselected text before either button is pressed.
    m_choice = printerIndex(stdNames(m_names), fromQt(currentChoice));
    auto* caption = new QLabel("&Print on:", this);
    caption->setBuddy(m_name);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("prnOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("prnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {ok, cancel}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }

    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(caption);
    choiceRow->addWidget(m_name, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(current);
    layout->addLayout(choiceRow);
    layout->addLayout(buttons);
    // The dialog stays at its layout's size hint, so hiding the empty current-printer line shrinks
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &SubDisp_Printer::prnOK_Click);
    // Cancel goes to the overridden reject, so Cancel, Escape and the close button all leave
    // kPrinterChoiceCancelled.
    connect(cancel, &QPushButton::clicked, this, &SubDisp_Printer::reject);
}

void SubDisp_Printer::prnOK_Click()
{
    // Reads the text rather than currentIndex because the combo is editable: a typed name equal to
    // an entry selects it, and any other text gives an index outside the list.
    m_choice = printerIndex(stdNames(m_names), fromQt(m_name->currentText()));
    accept();
}

void SubDisp_Printer::reject()
{
    m_choice = kPrinterChoiceCancelled;
    QDialog::reject();
}

std::optional<int> runPrinterChoice(const QStringList& choices, const QString& currentChoice,
                                    const QString& currentPrinterLine, QWidget* parent)
{
    // An out-of-range index, meaning a typed name that no entry has, opens a new dialog with the
    // original preselection. Only a listed entry or a cancel ends the loop.
    for (;;) {
        SubDisp_Printer dialog(choices, currentChoice, currentPrinterLine, parent);
        dialog.exec();
        const int choice = dialog.printerChoice();
        if (choice == kPrinterChoiceCancelled)
            return std::nullopt;
        if (choice >= 0 && choice < choices.size())
            return choice;
    }
}

// The providers ask the system on every call. Since they are public members, they can be replaced.
WindowPrinter::WindowPrinter(Prompter& prompter, std::string pdfFolder)
    : installedPrinters([] { return QPrinterInfo::availablePrinterNames(); }),
      defaultPrinter([] { return QPrinterInfo::defaultPrinterName(); }), m_prompter(prompter),
      m_pdfFolder(std::move(pdfFolder))
{}

bool WindowPrinter::choosePrinter(QWidget* parent)
{
    // The printers are read again on each call, so the dialog lists the system's printers as they
    // are now.
    const std::vector<std::string> printers = stdNames(installedPrinters());
    const std::string fallback = fromQt(defaultPrinter());
    const auto choice = runPrinterChoice(toQtList(printerChoiceList(printers)),
                                         toQt(currentChoiceText(printers, fallback, m_selection)),
                                         toQt(currentPrinterText(printers, fallback, m_selection)), parent);
    if (!choice)
        return false;
    // The returned index counts into printerChoiceList(printers), and chooseEntry turns it into
    // the new selection.
    m_selection = chooseEntry(m_selection, printers, *choice);
    return true;
}

std::optional<std::string> WindowPrinter::askPdfPath(QWidget* window)
{
    namespace fs = std::filesystem;
    FileDialogRequest request;
    request.title = "Print to a PDF file";
    request.filter = kPdfFileFilter;
    request.defaultExtension = "pdf";
    // After a PDF print, the save dialog reopens on the last file's folder and name. Otherwise it
    // opens m_pdfFolder with a name taken from the window title.
    if (!m_selection.lastPdfPath.empty()) {
        const fs::path last(m_selection.lastPdfPath);
        request.folder = last.parent_path().string();
        request.fileName = last.filename().string();
    } else {
        request.folder = m_pdfFolder;
        QString title = window ? window->window()->windowTitle() : QString();
        // A '/' would be read as a folder separator, so it becomes a space. A blank title falls
        // back to "Vantrel.pdf", and "Setting / Unit 1" becomes "Setting   Unit 1.pdf".
        title.replace('/', ' ');
        request.fileName = fromQt(title.trimmed().isEmpty() ? QStringLiteral("Vantrel") : title.trimmed()) + ".pdf";
    }
    const auto path = m_prompter.saveFileName(request);
    if (!path)
        return std::nullopt;
    // With the error_code overload, a failed check does not throw but counts as not existing, so
    // no replace question is asked.
    std::error_code error;
    if (fs::exists(fs::path(*path), error) &&
        !m_prompter.askYesNo(pdfReplaceQuestion(*path), {}, QuestionIcon::Warning))
        return std::nullopt;
    return path;
}

bool WindowPrinter::print(QWidget* window)
{
    const std::vector<std::string> printers = stdNames(installedPrinters());
    const PrintPlan plan = planPrint(printers, fromQt(defaultPrinter()), m_selection);
    // With no printer installed, the user is asked whether to print anyway. Yes falls through to
    // the PDF branch below, and No reports that nothing was printed.
    if (plan.route == PrintRoute::NoPrinter && !m_prompter.askYesNo(noPrinterQuestion(plan))) {
        report(window, kNotPrintedText);
        return false;
    }
    std::string path;
    // A new printer object for each job, so a printer chosen just before takes effect at once.
    QPrinter printer(QPrinter::HighResolution);
    if (plan.route == PrintRoute::Printer) {
        printer.setPrinterName(toQt(plan.printerName));
    } else {
        const auto chosen = askPdfPath(window);
        if (!chosen) {
            report(window, kNotPrintedText);
            return false;
        }
        path = *chosen;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(toQt(path));
    }
    if (!printWindow(window, printer)) {
        // path is empty on the printer route and holds the file on the PDF route.
        report(window, printFailedText(plan, path));
        return false;
    }
    if (plan.route == PrintRoute::Printer) {
        report(window, printedOnPrinterText(plan.printerName));
    } else {
        // lastPdfPath changes only after a successful PDF print, so a failed file never becomes
        // the next default.
        m_selection.lastPdfPath = path;
        report(window, printedToFileText(path));
    }
    return true;
}

void WindowPrinter::report(QWidget* window, const std::string& text)
{
    // Reports only when the window's top-level window is a QMainWindow, and otherwise the text is
    // dropped.
    auto* main = qobject_cast<QMainWindow*>(window ? window->window() : nullptr);
    if (!main)
        return;
    // A label of its own, not a temporary message: a menu's status tips would wipe that.
    auto* label = main->statusBar()->findChild<QLabel*>(kPrintStatusName);
    // The label is created on first use with stretch 1, so it takes the free width of the status
    // bar.
    if (!label) {
        label = new QLabel(main->statusBar());
        label->setObjectName(kPrintStatusName);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setContentsMargins(6, 0, 6, 0);
        main->statusBar()->addWidget(label, 1);
    }
    label->setText(toQt(text));
}

} // namespace vantrel
