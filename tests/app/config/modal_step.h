// Driving modal dialogs from a test: a step runs on the dialog once its exec()
// loop is running. A dialog the step leaves open is rejected afterwards, so a
// failing step cannot leave the test waiting.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace vantrel::test {

inline void onNextModal(std::function<void(QDialog&)> step)
{
    QTimer::singleShot(0, [step = std::move(step)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is open";
            return;
        }
        step(*dialog);
        if (dialog->isVisible() && QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
}

} // namespace vantrel::test
