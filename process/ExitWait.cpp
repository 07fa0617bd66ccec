/*
 * Carries out the --after-exit wait as a wait condition. Refusal resolves the target, an ID or a
 * name, against the process table into the user's own processes. Line words the waiting message,
 * and Next blocks until one of those processes ends and, for a name, reads the table again.
 * Refusal has to run before Line and Next, because it fills waited_ and named_, which they read. A
 * std::system_error from the table becomes a refusal text or a Failed step instead of leaving
 * these methods. WaitForExit builds the condition and passes it to WaitUntilMet.
 */
#include "ExitWait.h"

#include "IntegerText.h"
#include "PrintableText.h"

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <variant>

namespace vesperon::process {
namespace {

// The waiting line names this many IDs at most.
constexpr std::size_t kIdsNamed = 4;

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

// Takes the vector by value, so the erase works on its own copy and the caller's list stays whole,
// which RefusalOfName needs to name other users' IDs.
std::vector<ProcessEntry> Ours(std::vector<ProcessEntry> processes) {
    std::erase_if(processes, [](const ProcessEntry& entry) { return !entry.ours; });
    return processes;
}

std::string CannotWait(const std::system_error& failure) {
    return std::string("Cannot wait for the process: ") + failure.what();
}

// Only the first line is said: the tests of a line given once, and a caller
// that is not a terminal, see just that.
class SayFirst final : public ILineOut {
public:
    // Keeps only a reference to the caller's function, so that function must outlive this object;
    // WaitForExit's parameter does, since both live through the one WaitUntilMet call.
    explicit SayFirst(const std::function<void(std::string_view)>& say) : say_(say) {}
    void Show(std::string_view line) override {
        // Every line after the first is dropped, so a redrawn line after a list change is never
        // said; End still says a non-empty last line.
        if (!said_) say_(line);
        said_ = true;
    }
    void End(std::string_view last) override {
        if (!last.empty()) say_(last);
    }

private:
    const std::function<void(std::string_view)>& say_;
    bool said_ = false;
};

} // namespace

std::optional<std::string> ExitCondition::Refusal() {
    try {
        // Both lookups run inside this try, so a table that cannot be read gives the "Cannot wait"
        // text as the refusal.
        if (const auto* id = std::get_if<cli::ProcessId>(&target_)) return RefusalOfId(id->value);
        return RefusalOfName(std::get<cli::ProcessName>(target_).text);
    } catch (const std::system_error& failure) {
        return CannotWait(failure);
    }
}

std::optional<std::string> ExitCondition::RefusalOfId(std::uint32_t id) {
    // The checks run in this order: the command's own ID, then a missing process, then another
    // user's, and only then is the process accepted.
    if (id == table_.OwnId()) return "Process " + IdText(id) + " is this command itself";
    const std::optional<ProcessEntry> found = table_.Find(id);
    if (!found) return "No process with the ID " + IdText(id) + " is running";
    // A process the system does not let this user look into may come without its name.
    named_ = IdText(id) + (found->name.empty() ? "" : " (" + PrintableText(found->name) + ")");
    if (!found->ours) return "Process " + named_ + " is another user's: only your own processes can be waited for";
    waited_ = {*found};
    return std::nullopt;
}

std::optional<std::string> ExitCondition::RefusalOfName(const std::string& name) {
    const std::vector<ProcessEntry> every = table_.FindNamed(name);
    // Only the user's processes are kept to wait for, while every is left whole so that the
    // refusal can list the other users' IDs.
    waited_ = Ours(every);
    if (!waited_.empty()) return std::nullopt;
    if (every.empty()) return "No process named '" + name + "' is running";
    return "No process of yours named '" + name + "' is running (only another user's: " + IdList(every) +
           "), and only your own can be waited for";
}

std::string ExitCondition::Line() const {
    if (std::holds_alternative<cli::ProcessId>(target_)) return "Waiting for " + named_ + " to end";
    // For a name, the IDs come from waited_, which Next may have replaced, for example "Waiting
    // for blender (4242, 4250) to end".
    return "Waiting for " + std::get<cli::ProcessName>(target_).text + " (" + IdList(waited_) + ") to end";
}

Step ExitCondition::Next() {
    try {
        const WaitEnd end = table_.WaitForOneToEnd(waited_);
        if (end.kind == WaitEnd::Kind::Interrupted) return {Step::Kind::Interrupted, end.signal, {}};
        // For an ID, one end is the whole wait, so the default step reports it as met.
        if (std::holds_alternative<cli::ProcessId>(target_)) return {};
        // Processes of that name that started meanwhile join the list. An empty list ends the
        // wait, and otherwise the step is Changed, so the line is redrawn with the new IDs.
        std::vector<ProcessEntry> left = Ours(table_.FindNamed(std::get<cli::ProcessName>(target_).text));
        if (left.empty()) return {};
        waited_ = std::move(left);
        return {Step::Kind::Changed, 0, {}};
    } catch (const std::system_error& failure) {
        return {Step::Kind::Failed, 0, CannotWait(failure)};
    }
}

const cli::AfterExit* AfterExitOf(const cli::CommandLine& line) {
    const auto* command = std::get_if<cli::Command>(&line);
    // Gives nullptr when the line is not a Command, or when the Command is not an AfterExit.
    return command != nullptr ? std::get_if<cli::AfterExit>(command) : nullptr;
}

Waited WaitForExit(const cli::AfterExit& command, std::string_view then, IProcessTable& table,
                   const std::function<void(std::string_view)>& say) {
    ExitCondition condition(command.target, table);
    SayFirst out(say);
    return WaitUntilMet(condition, command.arm, then, out);
}

} // namespace vesperon::process
