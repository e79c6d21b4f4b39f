#include "monitor/wait_disp_qt.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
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
    v->addWidget(text);
    v->addWidget(m_progress);
    setFixedSize(sizeHint());
}

void WaitDisp::showWait(bool shown)
{
    if (shown) {
        show();
        raise();
    } else {
        hide();
    }
}

void WaitDisp::closeEvent(QCloseEvent* event) { event->ignore(); }

void WaitDisp::reject() {}

} // namespace vantrel
