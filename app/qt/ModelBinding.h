#pragma once

#include "ControlWidgets.h"
#include "KeyPressFilter.h"
#include "Layout.h"
#include "TForm2.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>
#include <vector>

namespace vesperon::qt {

// How the labels of a window follow their captions.
struct LabelRule {
    bool fitsText = true;     // a label is as large as its text, as the main window's are
    bool namedByText = false; // it is announced by all it says, as the countdown's sentence is
};

// The tie between a window's widgets and the model of its controls, the
// same for both windows: every property change of a model reaches its
// widgets, and every edit, click or typed character of the user goes to the
// form's one entry point.
class ModelBinding {
public:
    // `context` is the window, for the widgets' connections.
    ModelBinding(QObject& context, LabelRule labels) : context_(context), labels_(labels) {}
    ~ModelBinding() { Clear(); }
    ModelBinding(const ModelBinding&) = delete;
    ModelBinding& operator=(const ModelBinding&) = delete;

    // Starts a binding to `form`, which must stay alive until Clear().
    void Attach(TForm2& form);
    // Ties the widgets of a row, which must stay where they are, to the
    // model of its control.
    void Bind(const layout::ControlRow& row, const RealisedControl& widgets, TControl& model);
    // Ties a row whose widgets are made only once its model is first
    // shown: `make` makes them then and ties them with Bind(). Until then
    // a picker's model refuses what its editor would clamp.
    template <typename Make>
    void BindOnceShown(TControl& model, Make make) {
        WaitForWidgets(model);
        // Bind() replaces this very observer: nothing of it is used after.
        model.SetChangedObserver([&model, make] {
            if (model.Visible()) make();
        });
    }
    // Lets go of every model, widget and field.
    void Clear();

    // nullptr when not attached.
    TForm2* Form() const { return form_; }

    // Called after every change of a bound model has reached its widgets.
    void SetAfterChange(std::function<void()> afterChange) { afterChange_ = std::move(afterChange); }

private:
    template <typename Display>
    void Observe(TControl& model, Display show);
    void BindLabel(const layout::ControlRow& row, QWidget* widget, TControl& model);
    void BindRadioButton(QWidget* widget, TControl& model);
    void BindRadioGroup(const RealisedControl& realised, TControl& model);
    void BindPicker(QWidget* widget, TControl& model);
    void BindEdit(QWidget* widget, TControl& model);
    void BindVisibility(QWidget* widget, TControl& model);
    void BindButton(QWidget* widget, TControl& model);
    void WaitForWidgets(TControl& model);

    // Connects a widget's signal for as long as the binding lasts.
    template <typename Sender, typename Signal, typename Slot>
    void Connect(Sender* sender, Signal signal, Slot slot) {
        connections_.push_back(QObject::connect(sender, signal, &context_, std::move(slot)));
    }

    // Runs a change of a widget made on behalf of the model, so that the
    // widget's own signals do not take it for an edit of the user.
    template <typename Change>
    void Mirror(Change&& change) {
        const bool outer = mirroring_;
        mirroring_ = true;
        change();
        mirroring_ = outer;
    }

    QObject& context_;
    const LabelRule labels_;
    std::vector<TControl*> observed_;
    std::vector<QMetaObject::Connection> connections_;
    KeyPressFilter keys_;
    TForm2* form_ = nullptr;
    bool mirroring_ = false;
    std::function<void()> afterChange_;
};

} // namespace vesperon::qt
