#include "monitor/wait_disp_qt.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

WaitDisp::WaitDisp(QWidget* parent) : QDialog(parent)
{
    setObjectName("WaitDisp");
    setWindowTitle("Wait for a moment");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* v = new QVBoxLayout(this);
    auto* text = new QLabel("Wait for a moment", this);
    text->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("PrgWait");
    m_progress->setTextVisible(false);
    m_progress->setMinimumWidth(320);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("cmdWaitCancel");
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Once is enough: the receive ends at its next item.
        m_cancel->setEnabled(false);
        if (cancelRequested)
            cancelRequested();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    v->addWidget(text);
    v->addWidget(m_progress);
    v->addLayout(buttons);
    setFixedSize(sizeHint());
}

void WaitDisp::showWait(bool shown)
{
    if (shown) {
        m_cancel->setEnabled(true);
        show();
        raise();
    } else {
        hide();
    }
}

void WaitDisp::closeEvent(QCloseEvent* event) { event->ignore(); }

void WaitDisp::reject() {}

} // namespace vantrel
