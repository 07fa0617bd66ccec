#include "ExitWait.h"

#include "Error.h"
#include "IntegerText.h"
#include "PrintableText.h"
#include "TimeArithmetic.h"

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <variant>

namespace vesperon::process {
namespace {

// The waiting line names this many IDs at most.
constexpr std::size_t kIdsNamed = 4;

Waited Refused(std::string reason) {
    return {Waited::Kind::Refused, std::move(reason), 0};
}

std::string IdText(std::uint32_t id) {
    return IntToStr(static_cast<std::int64_t>(id));
}

// "4242", "4242, 4250", "4242, 4250, 4251, 4260, ..."
std::string IdList(std::span<const ProcessEntry> processes) {
    std::string list;
    for (std::size_t i = 0; i < processes.size() && i < kIdsNamed; ++i) {
        if (i > 0) list += ", ";
        list += IdText(processes[i].id);
    }
    if (processes.size() > kIdsNamed) list += ", ...";
    return list;
}

std::vector<ProcessEntry> Ours(std::vector<ProcessEntry> processes) {
    std::erase_if(processes, [](const ProcessEntry& entry) { return !entry.ours; });
    return processes;
}

// Until one of them ends: true, or false for an interruption (put in `stopped`).
bool OneEnded(IProcessTable& table, std::span<const ProcessEntry> processes, Waited& stopped) {
    const WaitEnd end = table.WaitForOneToEnd(processes);
    if (end.kind == WaitEnd::Kind::OneEnded) return true;
    stopped = {Waited::Kind::Interrupted, "Stopped waiting: nothing is armed", end.signal};
    return false;
}

Waited WaitForId(std::uint32_t id, std::string_view then, IProcessTable& table,
                 const std::function<void(std::string_view)>& say) {
    if (id == table.OwnId()) return Refused("Process " + IdText(id) + " is this command itself");
    const std::optional<ProcessEntry> found = table.Find(id);
    if (!found) return Refused("No process with the ID " + IdText(id) + " is running");
    // A process the system does not let this user look into may come without its name.
    const std::string named = IdText(id) + (found->name.empty() ? "" : " (" + PrintableText(found->name) + ")");
    if (!found->ours) {
        return Refused("Process " + named + " is another user's: only your own processes can be waited for");
    }
    say("Waiting for " + named + " to end; then " + std::string(then));
    Waited stopped;
    if (!OneEnded(table, std::span(&*found, 1), stopped)) return stopped;
    return {};
}

Waited WaitForName(const std::string& name, std::string_view then, IProcessTable& table,
                   const std::function<void(std::string_view)>& say) {
    const std::vector<ProcessEntry> every = table.FindNamed(name);
    std::vector<ProcessEntry> ours = Ours(every);
    if (ours.empty()) {
        if (every.empty()) return Refused("No process named '" + name + "' is running");
        return Refused("No process of yours named '" + name + "' is running (only another user's: " + IdList(every) +
                       "), and only your own can be waited for");
    }
    say("Waiting for " + name + " (" + IdList(ours) + ") to end; then " + std::string(then));
    Waited stopped;
    while (!ours.empty()) {
        if (!OneEnded(table, ours, stopped)) return stopped;
        ours = Ours(table.FindNamed(name));
    }
    return {};
}

} // namespace

const cli::AfterExit* AfterExitOf(const cli::CommandLine& line) {
    const auto* command = std::get_if<cli::Command>(&line);
    return command != nullptr ? std::get_if<cli::AfterExit>(command) : nullptr;
}

Waited WaitForExit(const cli::AfterExit& command, std::string_view then, IProcessTable& table,
                   const std::function<void(std::string_view)>& say) {
    // The window's own rule for a delay, asked before the wait rather
    // than after it: a wait of hours must not end in a refusal known from
    // the start. The window still judges the arming when it comes.
    if (const auto* delay = std::get_if<cli::Delay>(&command.arm.when)) {
        try {
            FieldDelayInterval(delay->hours, delay->minutes, delay->seconds);
        } catch (const Error& refused) {
            return Refused(ErrorReportText(refused.what()));
        }
    }
    try {
        if (const auto* id = std::get_if<cli::ProcessId>(&command.target)) {
            return WaitForId(id->value, then, table, say);
        }
        return WaitForName(std::get<cli::ProcessName>(command.target).text, then, table, say);
    } catch (const std::system_error& failure) {
        return Refused(std::string("Cannot wait for the process: ") + failure.what());
    }
}

} // namespace vesperon::process
