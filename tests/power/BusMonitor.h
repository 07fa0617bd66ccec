#pragma once

#include <chrono>
#include <optional>
#include <string>

struct sd_bus;

namespace vesperon::power::test {

// A monitor on a bus (the bus's own BecomeMonitor): it sees every method
// call to one interface as it went over the bus, header flags included,
// which the mock's own log of calls cannot show. Every failure throws
// std::runtime_error with the bus's reason.
class BusMonitor {
public:
    BusMonitor(const std::string& address, const std::string& interface);
    ~BusMonitor();
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    struct Call {
        std::string member;
        std::optional<bool> argument; // the first argument, when it is a boolean
        bool allowsInteractiveAuthorization; // the message's header flag
    };
    // The next call seen since the last one read, waiting for it up to
    // `limit`; nothing when none came.
    std::optional<Call> Next(std::chrono::milliseconds limit);

private:
    sd_bus* bus_ = nullptr;
    std::string interface_;
};

} // namespace vesperon::power::test
