#include "Fakes.h"

namespace vesperon::testing {

FormFixture::FormFixture(Moment start) : time(VirtualTime::At(start)) {
    form = std::make_unique<TForm2>(TForm2Services{time, time, dialogs, dialogs, host, power});
    Form2 = form.get();
}

FormFixture::~FormFixture() {
    form.reset();
}

} // namespace vesperon::testing
