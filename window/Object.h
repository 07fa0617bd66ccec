#pragma once

namespace vesperon {

// The base of everything a handler can be called for: its Sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

} // namespace vesperon
