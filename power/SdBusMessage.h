#pragma once

#include <systemd/sd-bus.h>

#include <memory>

// An sd-bus message owned once: its reference is dropped when it goes out
// of scope, on every path out of a call. Shared by everything that speaks
// sd-bus (the exit request here, the `vesperon` command's client), each of
// which closes its own connection the way it needs.
namespace vesperon::power {

struct SdBusMessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

} // namespace vesperon::power
