// "The version information": product, description and version.
#pragma once

#include <QDialog>

namespace vantrel {

class SubDisp_Version final : public QDialog {
    Q_OBJECT
public:
    explicit SubDisp_Version(QWidget* parent = nullptr);

    // The about menu entry: modeless.
    void open() override;
};

} // namespace vantrel
