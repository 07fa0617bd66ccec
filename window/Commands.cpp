// The answers a start gives by itself, with no window: nothing here knows
// TForm2, so the command that gives them links none of the window model
// (the window carries a command out in TForm2Carry.cpp).
#include "Commands.h"

#include "Texts.h"

#include <initializer_list>
#include <string>
#include <variant>

namespace vesperon {
namespace {

void AppendPadded(std::string& text, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) text.append(static_cast<std::size_t>(width) - digits.size(), '0');
    text += digits;
}

} // namespace

std::string ArmedStatusLine(Action action, const CivilTime& at, std::string_view timeLeft) {
    struct Field {
        int value;
        int width;
        const char* after;
    };
    std::string line(ActionName(action));
    line += " at ";
    for (const Field& field : {Field{at.year, 4, "-"}, Field{at.month, 2, "-"}, Field{at.day, 2, " "},
                               Field{at.hour, 2, ":"}, Field{at.minute, 2, ":"}, Field{at.second, 2, " (in "}}) {
        AppendPadded(line, field.value, field.width);
        line += field.after;
    }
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
    if (std::holds_alternative<cli::Cancel>(command)) {
        return CommandAnswer{cli::kExitDone, std::string(kNothingToCancel), {}};
    }
    return std::nullopt;
}

} // namespace vesperon
