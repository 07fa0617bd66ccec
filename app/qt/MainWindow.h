#pragma once

#include "ControlWidgets.h"
#include "Layout.h"
#include "ModelBinding.h"
#include "ModelInterfaces.h"
#include "TForm2.h"

#include <QAccessible>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

class QRadioButton;

namespace vesperon::qt {

// The main window `Form2` on screen: one widget per row of the layout
// table, named after its control. Bind() ties the widgets to the model of
// the controls: every property change of the model reaches its widget,
// every edit of the user reaches the model, and every click or key goes to
// its handler through the form's one dispatch point.
class MainWindow final : public QWidget, public IWindowHost, private QAccessible::ActivationObserver {
public:
    MainWindow();
    ~MainWindow() override;

    // The form must stay alive until Unbind() or the window's end.
    void Bind(TForm2& form);
    void Unbind();

    // What happens once the window has closed (the program ends then).
    void SetClosedHandler(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    // The widget of a control of the layout table; nullptr for other names.
    // A widget not made yet is made now (see MakeWhenNeeded).
    QWidget* Control(std::string_view name) const;
    // The buttons of the items of a radio group, in item order.
    const std::vector<QRadioButton*>& Items(std::string_view radioGroup) const;

    bool IsShown() const override;
    void Show() override;
    void Hide() override;
    void Close() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Realise();
    void SetBuddies();
    void SetTabOrder();
    void MakeReal(const layout::ControlRow& row);
    void accessibilityActiveChanged(bool active) override;

    RealisedControl& Of(const layout::ControlRow& row) { return realised_[layout::IndexOf(row)]; }
    const RealisedControl* Of(std::string_view name) const;

    std::vector<RealisedControl> realised_; // beside the layout table's rows
    std::vector<bool> standIns_;            // which of them hold a stand-in still
    ModelBinding binding_{*this, LabelRule{.fitsText = true, .namedByText = false}};
    std::function<void()> onClosed_;
};

} // namespace vesperon::qt
