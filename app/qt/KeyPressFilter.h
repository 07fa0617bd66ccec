#pragma once

#include "TForm2.h"

#include <QObject>

#include <utility>
#include <vector>

namespace vesperon::qt {

// Passes each character typed into a watched field to the field's
// key-press handler before the field sees it.
class KeyPressFilter final : public QObject {
public:
    // The form must stay alive until Clear() or the filter's end.
    void Watch(QObject& field, TControl& model, TForm2& form);
    void Clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<QObject*, TControl*>> fields_;
    TForm2* form_ = nullptr;
};

} // namespace vesperon::qt
