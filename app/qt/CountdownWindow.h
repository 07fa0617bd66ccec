#pragma once

#include "ControlWidgets.h"
#include "Layout.h"
#include "ModelBinding.h"
#include "TForm2.h"

#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

namespace vesperon::qt {

// The last countdown before the action on screen: a small window of its
// own, above the others and centred on the screen, with one widget per row
// of the countdown's layout table. It shows without taking the keyboard
// from the program the user is typing in, yet a screen reader speaks it
// each time it opens, as a notification. It belongs to no other window,
// so the main window stays hidden or shown as it was.
//
// Bind() ties it to the model: the window shows and hides with the model's
// CountdownWindow, the sentence follows CountdownLabel, a click on a button
// and the window's own close box go to the form's one entry point.
class CountdownWindow final : public QWidget {
public:
    CountdownWindow();
    ~CountdownWindow() override;

    // The form must stay alive until Unbind() or the window's end.
    void Bind(TForm2& form);
    void Unbind();

    // The widget of a row of the countdown's table; nullptr for other names.
    QWidget* Control(std::string_view name) const;

    // Told whether the window shows, with its sentence, each time either
    // may have changed.
    using DisplayFollower = std::function<void(bool shown, const QString& sentence)>;
    void SetDisplayFollower(DisplayFollower follower) { follower_ = std::move(follower); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Realise();
    void Follow();
    void Centre();
    void TellFollower();

    std::vector<RealisedControl> realised_; // beside layout::CountdownControls()
    // The sentence keeps the room the table gives it and is its own name.
    ModelBinding binding_{*this, LabelRule{.fitsText = false, .namedByText = true}};
    DisplayFollower follower_;
};

} // namespace vesperon::qt
