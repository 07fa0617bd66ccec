#pragma once

#include <QGroupBox>

namespace vesperon::qt {

// A group box as the window was designed: the caption sits on an etched
// frame line.
class GroupFrame final : public QGroupBox {
public:
    GroupFrame(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vesperon::qt
