// The answers a start gives by itself, with no window: nothing here knows
// TForm2, so the command that gives them links none of the window model
// (the window carries a command out in TForm2Carry.cpp).
#include "Commands.h"

#include "CommandHelp.h"
#include "Texts.h"

#include <initializer_list>
#include <string>
#include <variant>

namespace vesperon {

// The date and time as --at takes them, so a status line can be given back.
std::string ArmedStatusLine(Action action, const CivilTime& at, std::string_view timeLeft) {
    const cli::ClockTime moment{cli::CalendarDate{at.year, at.month, at.day}, at.hour, at.minute, at.second};
    std::string line(ActionName(action));
    line += " at";
    for (const std::string& word : cli::MomentWords(moment)) line += " " + word;
    line += " (in ";
    line += timeLeft;
    line += ')';
    return line;
}

std::optional<CommandAnswer> AnswerAtOnce(const cli::CommandLine& line, std::string_view version) {
    if (const auto* refused = std::get_if<cli::UsageError>(&line)) {
        return CommandAnswer{cli::kExitRefused, {}, refused->reason};
    }
    if (const auto* command = std::get_if<cli::Command>(&line)) {
        if (std::holds_alternative<cli::Help>(*command)) return CommandAnswer{cli::kExitDone, cli::HelpText(), {}};
        if (std::holds_alternative<cli::Version>(*command)) {
            return CommandAnswer{cli::kExitDone, cli::VersionText(version), {}};
        }
    }
    return std::nullopt;
}

cli::Command HandedOver(const cli::CommandLine& line) {
    if (const auto* command = std::get_if<cli::Command>(&line)) return *command;
    return cli::Show{};
}

std::optional<CommandAnswer> AnswerWithoutProgram(const cli::Command& command) {
    if (std::holds_alternative<cli::Status>(command)) {
        return CommandAnswer{cli::kExitNothingArmed, std::string(kNotActive), {}};
    }
    if (std::holds_alternative<cli::Postpone>(command)) {
        return CommandAnswer{cli::kExitNothingArmed, std::string(kNothingToPostpone), {}};
    }
    if (std::holds_alternative<cli::Cancel>(command)) {
        return CommandAnswer{cli::kExitDone, std::string(kNothingToCancel), {}};
    }
    return std::nullopt;
}

} // namespace vesperon
