// A key-press handler sees a character before the field does and may
// discard it, as it does in the window system the program was written
// for. Qt has no such handler, so an event filter on the field asks the
// model first; a character the handler discards is not inserted. Keys
// that type nothing pass untouched and keep their usual effect.
#include "KeyPressFilter.h"

#include "DigitKeys.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace vesperon::qt {

void KeyPressFilter::Watch(QObject& field, TControl& model, TForm2& form) {
    form_ = &form;
    field.installEventFilter(this);
    fields_.emplace_back(&field, &model);
}

void KeyPressFilter::Clear() {
    for (const auto& [field, model] : fields_) field->removeEventFilter(this);
    fields_.clear();
    form_ = nullptr;
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event) {
    const auto field = std::ranges::find(fields_, watched, &std::pair<QObject*, TControl*>::first);
    if (form_ == nullptr || event->type() != QEvent::KeyPress || field == fields_.end()) {
        return QObject::eventFilter(watched, event);
    }
    const std::optional<char16_t> typed = TypedCharacter(*static_cast<QKeyEvent*>(event));
    if (!typed) return false;
    return form_->Input(*field->second, user::KeyPress{*typed}) == 0;
}

} // namespace vesperon::qt
