/*
 * Builds a modeless help dialog that deletes itself when closed, with a topic list on the left and
 * an HTML browser on the right. The file is read once. Each h2 heading that has an id becomes a
 * list item that carries the id, and picking an item scrolls the browser to that anchor.
 */
#include "monitor/help_viewer_qt.h"

#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBrowser>

#include <algorithm>

namespace vantrel {

void showHelpViewer(QWidget* parent, const QString& path)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("dlgHelp");
    dialog->setWindowTitle("Vantrel help");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(dialog);
    auto* topics = new QListWidget;
    topics->setObjectName("helpTopics");
    topics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* text = new QTextBrowser;
    text->setObjectName("helpText");
    text->setOpenExternalLinks(false);
    layout->addWidget(topics);
    layout->addWidget(text, 1);

    QFile file(path);
    // If the file cannot be read, the message goes into the browser and the topic list stays
    // empty.
    if (!file.open(QIODevice::ReadOnly)) {
        text->setPlainText(QString("The help file %1 cannot be opened.").arg(path));
    } else {
        const QString html = QString::fromUtf8(file.readAll());
        text->setHtml(html);
        // The lazy (.*?) ends each match at the first closing h2, so neighbouring headings never
        // merge. Tags inside a heading are removed for the list text, and the id is kept as the
        // scroll target.
        static const QRegularExpression heading(R"re(<h2 id="([^"]+)">(.*?)</h2>)re");
        for (auto it = heading.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            auto* item = new QListWidgetItem(QString(m.captured(2)).remove(QRegularExpression("<[^>]*>")));
            item->setData(Qt::UserRole, m.captured(1));
            topics->addItem(item);
        }
    }
    // As wide as the longest topic, with room for a vertical scroll bar on a short screen.
    constexpr int kMinTopicsWidth = 160, kPadding = 8;
    const int scrollBar = topics->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, topics);
    // Example: a longest topic hint of 140 px with a 1 px frame and a 15 px scroll bar gives
    // 140+2+15+8 = 165, which wins over the 160 px minimum.
    topics->setFixedWidth(
        std::max(kMinTopicsWidth, topics->sizeHintForColumn(0) + 2 * topics->frameWidth() + scrollBar + kPadding));
    QObject::connect(topics, &QListWidget::currentItemChanged, text, [text](QListWidgetItem* item) {
        // The current item can become null, for example when the list is cleared, so only a real
        // item scrolls the text.
        if (item)
            text->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    dialog->resize(900, 600);
    dialog->show();
}

} // namespace vantrel
