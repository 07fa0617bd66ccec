// The program owns the form and everything it is bound to, as the Qt
// front end's does, so one object says in what order they are made and
// go: the services and the window before the form, which takes them at its
// making; the form first at the end, after the window has let it go. The
// global Form2 names the form only while all of it stands.
#include "Program.h"

#include <commctrl.h>

namespace vesperon::win32 {

Program::Program(HINSTANCE instance, const ProgramDependencies& services)
    : timers_(instance), awake_(instance), window_(instance, services.shell, services.dpi, services.trayRetry) {
    // The date-time pickers' class, and version 6's look of the others.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
    boxes_.emplace(services.messages != nullptr ? *services.messages : dialogs_,
                   services.errors != nullptr ? *services.errors : dialogs_);
    form_ = std::make_unique<TForm2>(TForm2Dependencies{services.clock != nullptr ? *services.clock : clock_,
                                                    services.timers != nullptr ? *services.timers : timers_, *boxes_,
                                                    *boxes_, window_, services.power, window_,
                                                    services.awake != nullptr ? *services.awake : awake_});
    window_.Bind(*form_);
    dialogs_.SetOwner(window_.Handle());
    Form2 = form_.get();
}

Program::~Program() {
    Form2 = nullptr;
    dialogs_.SetOwner(nullptr);
    window_.Unbind();
    form_.reset();
}

void Program::Start() {
    window_.ShowFirst();
}

} // namespace vesperon::win32
