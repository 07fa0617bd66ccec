#pragma once

#include "TimeArithmetic.h"

#include <cstdint>
#include <string>
#include <variant>

namespace vesperon {

// What a user did to a control, as a front end reports it: the front end
// says what happened and the window decides what it means.
namespace user {
struct Click {};                            // a push button, or the tray icon
struct Check {};                            // a radio button became checked
struct ChooseItem { std::int32_t index; };  // an item of a radio group became checked
struct EditText { std::string text; };      // a field's whole text after an edit
struct PickValue { Moment value; };         // a picker's value after an edit of its shown part
struct KeyPress { char16_t key; };          // a character typed into a field, before it goes in
struct CloseBox {};                         // a window's own close box
} // namespace user
using UserInput = std::variant<user::Click, user::Check, user::ChooseItem, user::EditText, user::PickValue, user::KeyPress,
                               user::CloseBox>;

} // namespace vesperon
