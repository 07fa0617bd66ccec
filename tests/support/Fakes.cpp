/*
 * Builds TForm2 over the fixture's fakes, passing time and dialogs twice each, and sets Form2 to
 * it.
 */
#include "Fakes.h"

namespace vesperon::testing {

FormFixture::FormFixture(Moment start) : FormFixture(VirtualTime::At(start)) {}

FormFixture::FormFixture(VirtualTime start) : time(std::move(start)) {
    form = std::make_unique<TForm2>(TForm2Dependencies{time, time, dialogs, dialogs, host, power, notices, awake});
    Form2 = form.get();
}

FormFixture::~FormFixture() {
    form.reset();
}

} // namespace vesperon::testing
