#include "config/printing_qt.h"

#include "config/print_layout.h"
#include "platform/qt_host_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace vantrel {

namespace {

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
    if (!window)
        return {};
    return window->grab().toImage();
}

std::optional<QRect> PrintImageFitted(QPrinter& printer, const QImage& picture)
{
    if (picture.isNull())
        return std::nullopt;
    printer.setPageOrientation(printsLandscape(picture.width(), picture.height()) ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return std::nullopt;
    // The painter's origin is the printable area's top-left corner.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    const PrintSize size = fitPictureToPage(picture.width(), picture.height(), printable.width(), printable.height());
    const QRect target(0, 0, static_cast<int>(std::floor(size.width)), static_cast<int>(std::floor(size.height)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    if (!painter.end())
        return std::nullopt;
    return target;
}

bool printWindow(QWidget* window, QPrinter& printer)
{
    return PrintImageFitted(printer, CaptureWindowOfForm(window)).has_value();
}

SubDisp_Printer::SubDisp_Printer(const QStringList& printerNames, const QString& currentPrinter, QWidget* parent)
    : QDialog(parent), m_names(printerNames)
{
    setObjectName("SubDisp_Printer");
    setWindowTitle("The printer choice");
    setModal(true);

    m_name = new QComboBox(this);
    m_name->setObjectName("prnName");
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->addItems(m_names);
    m_name->setCurrentText(currentPrinter);
    m_name->setMinimumWidth(300);
    m_choice = printerIndex(stdNames(m_names), fromQt(currentPrinter));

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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &SubDisp_Printer::prnOK_Click);
    connect(cancel, &QPushButton::clicked, this, &SubDisp_Printer::reject);
}

void SubDisp_Printer::prnOK_Click()
{
    m_choice = printerIndex(stdNames(m_names), fromQt(m_name->currentText()));
    accept();
}

void SubDisp_Printer::reject()
{
    m_choice = kPrinterChoiceCancelled;
    QDialog::reject();
}

std::optional<int> runPrinterChoice(const QStringList& printerNames, const QString& currentPrinter, QWidget* parent)
{
    for (;;) {
        SubDisp_Printer dialog(printerNames, currentPrinter, parent);
        dialog.exec();
        const int choice = dialog.printerChoice();
        if (choice == kPrinterChoiceCancelled)
            return std::nullopt;
        if (choice >= 0 && choice < printerNames.size())
            return choice;
    }
}

bool choosePrinter(QPrinter& printer, QWidget* parent)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    const auto choice = runPrinterChoice(names, printer.printerName(), parent);
    if (!choice)
        return false;
    printer.setPrinterName(names[*choice]);
    return true;
}

} // namespace vantrel
