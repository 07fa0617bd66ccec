#include "ModalBoxes.h"

namespace vesperon::win32 {
namespace {

struct Counted {
    explicit Counted(int& open) : open_(open) { ++open_; }
    ~Counted() { --open_; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int& open_;
};

} // namespace

void ModalBoxes::ShowMessage(std::string_view text) {
    const Counted counted(open_);
    messages_.ShowMessage(text);
}

void ModalBoxes::ShowError(std::string_view text) {
    const Counted counted(open_);
    errors_.ShowError(text);
}

} // namespace vesperon::win32
