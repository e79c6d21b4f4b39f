/*
 * Builds the modeless about box, which does not grow to fit its texts: a large bold product title,
 * a description line, a row with a caption and the version text, and an OK button at the right,
 * stacked in one vertical layout. The constructor creates every widget as a child of the dialog,
 * so Qt deletes them along with it. open() only shows the dialog that already exists and brings it
 * to the front.
 */
#include "config/version_window_qt.h"

#include "config/program_version.h"
#include "platform/qt_host_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

SubDisp_Version::SubDisp_Version(QWidget* parent) : QDialog(parent)
{
    setObjectName("SubDisp_Version");
    setWindowTitle("The version information");

    auto* product = new QLabel(kProgramTitle, this);
    product->setObjectName("lblProduct");
    QFont big = product->font();
    // The title is 1.6 times the inherited point size, so it scales with the default font instead
    // of using a fixed size.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    product->setFont(big);
    auto* description = new QLabel("KV-310 Monitoring software", this);
    description->setObjectName("lblDescription");
    auto* versionCaption = new QLabel("Version", this);
    versionCaption->setObjectName("lblVersionCaption");
    auto* version = new QLabel(toQt(versionText()), this);
    version->setObjectName("lblVersion");

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("cmdOK");
    // As the default button, OK is triggered by Enter anywhere in the dialog, and accept() then
    // hides the dialog.
    ok->setDefault(true);
    ok->setMinimumWidth(90);
    connect(ok, &QPushButton::clicked, this, &SubDisp_Version::accept);

    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(8);
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(version);
    versionRow->addStretch();
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);

    // Room around the texts, so the box does not look squeezed around its title.
    constexpr int kMargin = 24, kMinTextWidth = 300;
    description->setMinimumWidth(kMinTextWidth);
    auto* layout = new QVBoxLayout(this);
    // The margins are 24 at the sides, 20 at the top and 16 at the bottom, so the OK row sits
    // lower than the title sits high.
    layout->setContentsMargins(kMargin, kMargin - 4, kMargin, kMargin - 8);
    layout->setSpacing(6);
    layout->addWidget(product);
    layout->addSpacing(4);
    layout->addWidget(description);
    layout->addLayout(versionRow);
    layout->addSpacing(20);
    layout->addLayout(okRow);
    // SetFixedSize pins the dialog to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SubDisp_Version::open()
{
    // show() is used, not exec(), so the window that opened the dialog is not blocked. Choosing
    // the menu entry again brings the open box forward.
    show();
    raise();
    activateWindow();
}

} // namespace vantrel
