// The command line's grammar as one table of arguments and what they say:
// the words that stand alone, the options in any order, --after-exit, and
// every mistake of the whole line with the exact reason given for it. Each
// value's own forms and mistakes are in the tables of its reader
// (DurationArgumentTests.cpp, MomentArgumentTests.cpp).
#include "CommandLineCases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesperon::cli {
namespace {

// These reasons are shared by several rows; each one names the option and the forms its value
// takes.
const std::string kNeedsDuration = "'--in' needs a duration: H:M:S, or a number with units (90s, 45m, 1h30m)";
const std::string kNeedsTime = "'--at' needs a time: HH:MM or HH:MM:SS, with a date YYYY-MM-DD before it if wanted";
const std::string kNeedsProcess = "'--after-exit' needs a process: its ID (4242) or its program's name (blender)";
// This is the middle of a process refusal: the quoted argument comes before it and the particular
// rule after it, as in "'0' is not a process: a process ID is at least 1".
const std::string kNotAProcess = " is not a process: ";

// Among the --after-exit rows, "007" reads as 7 and "000" as the refused 0. The largest ID is
// 4294967295, and one more than that is refused. Anything else is a name, "-bash" and a non-ASCII
// digit included, though "-5" is refused as a negative ID and a path is refused as a path. A name
// may be 255 bytes long; at 256 bytes the refusal quotes only its first 40 bytes followed by
// "...". Without --in, the arming is a shutdown after 0:1:0.
std::vector<Case> Cases() {
    // The --after-quiet rows fix its units. The suffixes k and m multiply a network rate by 1024
    // and 1024 * 1024, so the default 50k is 51,200. A cpu share counts tenths of a percent, so
    // 2.5% is 25 and the default 100 is 10%. --for takes a duration from 0:0:10 to 24:0:0, where
    // 24h is 86400 s, and it defaults to 300 s. A --below level is judged against the activity
    // even when it comes first.
    return {
        // No arguments: the program starts as it always has.
        {{}, NoCommand{}},

        // The words that stand alone.
        {{"--cancel"}, Command{Cancel{}}},
        {{"--status"}, Command{Status{}}},
        {{"--postpone"}, Command{Postpone{}}},
        {{"--show"}, Command{Show{}}},
        {{"--help"}, Command{Help{}}},
        {{"/?"}, Command{Help{}}},
        {{"--version"}, Command{Version{}}},


        // The action, in any order with the trigger.
        {{"--shutdown", "--in", "5m"}, In(kShutdown, 0, 5, 0)},
        {{"--restart", "--in", "5m"}, In(kRestart, 0, 5, 0)},
        {{"--in", "5m", "--restart"}, In(kRestart, 0, 5, 0)},


        // --after-exit: digits alone are an ID, anything else a name; the
        // arming after it is a delay, one minute unless --in says otherwise.
        {{"--after-exit", "4242"}, AfterId(4242, kShutdown, 0, 1, 0)},
        {{"--after-exit", "007"}, AfterId(7, kShutdown, 0, 1, 0)},
        {{"--after-exit", "4294967295"}, AfterId(4294967295U, kShutdown, 0, 1, 0)},
        {{"--restart", "--after-exit", "blender", "--in", "5m"}, AfterName("blender", kRestart, 0, 5, 0)},
        {{"--in", "0:0:90", "--after-exit", "Steam.exe", "--restart"}, AfterName("Steam.exe", kRestart, 0, 0, 90)},
        {{"--after-exit", "Render Queue"}, AfterName("Render Queue", kShutdown, 0, 1, 0)},
        {{"--after-exit", "-bash"}, AfterName("-bash", kShutdown, 0, 1, 0)},
        {{"--after-exit", "4242x"}, AfterName("4242x", kShutdown, 0, 1, 0)},
        {{"--after-exit", "٣"}, AfterName("٣", kShutdown, 0, 1, 0)},
        {{"--after-exit", std::string(255, 'n')}, AfterName(std::string(255, 'n'), kShutdown, 0, 1, 0)},
        // The window judges the delay, as for --in alone.
        {{"--after-exit", "1", "--in", "0s"}, AfterId(1, kShutdown, 0, 0, 0)},
        // No process could have it.
        {{"--after-exit"}, Refused(kNeedsProcess)},
        {{"--after-exit", "--in", "5m"}, Refused(kNeedsProcess)},
        {{"--after-exit", "0"}, Refused("'0'" + kNotAProcess + "a process ID is at least 1")},
        {{"--after-exit", "000"}, Refused("'000'" + kNotAProcess + "a process ID is at least 1")},
        {{"--after-exit", "4294967296"}, Refused("'4294967296'" + kNotAProcess + "a process ID is at most 4294967295")},
        {{"--after-exit", "99999999999999999999999999"},
         Refused("'99999999999999999999999999'" + kNotAProcess + "a process ID is at most 4294967295")},
        {{"--after-exit", "-5"}, Refused("'-5'" + kNotAProcess + "a process ID is never negative")},
        {{"--after-exit", "/usr/bin/blender"},
         Refused("'/usr/bin/blender'" + kNotAProcess + "give the program's name alone (blender), not a path")},
        {{"--after-exit", "C:\\Games\\Steam.exe"},
         Refused("'C:\\Games\\Steam.exe'" + kNotAProcess + "give the program's name alone (blender), not a path")},
        {{"--after-exit", "bl\x1b[2Jender"},
         Refused("'bl?[2Jender'" + kNotAProcess + "a program's name has no control characters")},
        {{"--after-exit", std::string(256, 'n')},
         Refused("'" + std::string(40, 'n') + "...'" + kNotAProcess + "a program's name is at most 255 bytes long")},
        // Given twice, with a moment, with a word that stands alone, or
        // with a bad duration.
        {{"--after-exit", "1", "--after-exit", "2"}, Refused("'--after-exit' is given twice")},
        {{"--after-exit", "1", "--at", "12:00"}, Refused("'--after-exit' goes with --in DURATION, not with --at")},
        {{"--at", "2024-12-31", "12:00", "--after-exit", "blender"},
         Refused("'--after-exit' goes with --in DURATION, not with --at")},
        {{"--after-exit", "1", "--in", "5m", "--at", "12:00"}, Refused("choose one trigger: --in or --at")},
        {{"--status", "--after-exit", "1"}, Refused("'--status' takes no other arguments")},
        {{"--after-exit", "1", "--cancel"}, Refused("'--cancel' takes no other arguments")},
        {{"--after-exit", "1", "--in", "5"}, Refused("'5' is not a duration: '5' needs a unit (h, m or s), or write H:M:S")},
        {{"--after-exit", "1", "2"}, Refused("unexpected argument '2'")},
        {{"--after-exit=1"}, Refused("unknown option '--after-exit=1'")},

        // --after-quiet: the activity, its level and how long, each with a
        // default, in any order; then the arming as --after-exit's.
        {{"--after-quiet", "network"}, AfterQuietOf(Activity::Network, 50 * 1024, 300, kShutdown, 0, 1, 0)},
        {{"--after-quiet", "cpu"}, AfterQuietOf(Activity::Processor, 100, 300, kShutdown, 0, 1, 0)},
        {{"--below", "1m", "--restart", "--after-quiet", "network", "--for", "0:0:10", "--in", "30s"},
         AfterQuietOf(Activity::Network, 1024 * 1024, 10, kRestart, 0, 0, 30)},
        {{"--after-quiet", "cpu", "--below", "2.5%", "--for", "24h"},
         AfterQuietOf(Activity::Processor, 25, 86400, kShutdown, 0, 1, 0)},
        {{"--after-quiet"}, Refused("'--after-quiet' needs what to wait for: network or cpu")},
        {{"--after-quiet", "--below", "5k"}, Refused("'--after-quiet' needs what to wait for: network or cpu")},
        {{"--after-quiet", "disk"}, Refused("'disk' is not something to wait for: give network or cpu")},
        {{"--after-quiet", "network", "--below"},
         Refused("'--below' needs a level: a rate like 50k or 1m for network, a share like 10% for cpu")},
        {{"--after-quiet", "network", "--for"},
         Refused("'--for' needs a duration: how long it must stay quiet, 0:0:10 to 24:0:0")},
        {{"--below", "10%", "--after-quiet", "network"},
         Refused("'10%' is not a network level: a share like 10% is for cpu; the network takes a rate like 50k or 1m")},
        {{"--after-quiet", "cpu", "--below", "50k"},
         Refused("'50k' is not a cpu level: give a share of all processors' time, like 10%")},
        {{"--after-quiet", "cpu", "--for", "9s"},
         Refused("'9s' is not a quiet time for '--for': it must be between 0:0:10 and 24:0:0")},
        {{"--after-quiet", "cpu", "--for", "5"},
         Refused("'5' is not a duration: '5' needs a unit (h, m or s), or write H:M:S")},
        {{"--after-quiet", "cpu", "--after-quiet", "cpu"}, Refused("'--after-quiet' is given twice")},
        {{"--after-quiet", "cpu", "--below", "5%", "--below", "6%"}, Refused("'--below' is given twice")},
        {{"--below", "50k", "--in", "5m"}, Refused("'--below' goes with --after-quiet")},
        {{"--for", "0:5:0", "--after-exit", "1"}, Refused("'--for' goes with --after-quiet")},
        {{"--after-quiet", "cpu", "--after-exit", "1"}, Refused("choose one wait: --after-exit or --after-quiet")},
        {{"--after-exit", "blender", "--after-quiet", "network", "--at", "12:00"},
         Refused("choose one wait: --after-exit or --after-quiet")},
        {{"--after-quiet", "network", "--at", "12:00"},
         Refused("'--after-quiet' goes with --in DURATION, not with --at")},
        {{"--after-quiet", "cpu", "--postpone"}, Refused("'--postpone' takes no other arguments")},
        {{"--after-quiet", ""}, Refused("argument 2 is empty")},

        // Empty arguments, wherever they are.
        {{""}, Refused("argument 1 is empty")},
        {{"--in", ""}, Refused("argument 2 is empty")},
        {{"--in", "5m", ""}, Refused("argument 3 is empty")},
        {{"--after-exit", ""}, Refused("argument 2 is empty")},

        // Words the program does not know.
        {{"--frob"}, Refused("unknown option '--frob'")},
        {{"-h"}, Refused("unknown option '-h'")},
        {{"--"}, Refused("unknown option '--'")},
        {{"--IN", "5m"}, Refused("unknown option '--IN'")},
        {{"--in=5m"}, Refused("unknown option '--in=5m'")},
        {{"shutdown"}, Refused("unexpected argument 'shutdown'")},
        {{"/h"}, Refused("unexpected argument '/h'")},
        {{"--in", "5m", "10s"}, Refused("unexpected argument '10s'")},
        {{"--at", "12:00", "2024-12-31"}, Refused("unexpected argument '2024-12-31'")},

        // Said twice, or two of a kind.
        {{"--restart", "--restart", "--in", "5m"}, Refused("'--restart' is given twice")},
        {{"--in", "5m", "--in", "6m"}, Refused("'--in' is given twice")},
        {{"--at", "12:00", "--at", "13:00"}, Refused("'--at' is given twice")},
        {{"--shutdown", "--restart", "--in", "5m"}, Refused("choose one action: --shutdown or --restart")},
        {{"--restart", "--in", "5m", "--shutdown"}, Refused("choose one action: --shutdown or --restart")},
        {{"--in", "5m", "--at", "12:00"}, Refused("choose one trigger: --in or --at")},
        {{"--at", "12:00", "--in", "5m"}, Refused("choose one trigger: --in or --at")},

        // The words that stand alone, with company.
        {{"--cancel", "--restart"}, Refused("'--cancel' takes no other arguments")},
        {{"--in", "5m", "--cancel"}, Refused("'--cancel' takes no other arguments")},
        {{"--status", "--status"}, Refused("'--status' takes no other arguments")},
        {{"--postpone", "--in", "5m"}, Refused("'--postpone' takes no other arguments")},
        {{"--show", "now"}, Refused("'--show' takes no other arguments")},
        {{"--help", "--version"}, Refused("'--help' takes no other arguments")},
        {{"/?", "--in", "5m"}, Refused("'/?' takes no other arguments")},
        {{"--version", "--in", "5m"}, Refused("'--version' takes no other arguments")},

        // An action with no trigger, a trigger with no value.
        {{"--restart"}, Refused("'--restart' needs --in DURATION or --at [DATE] TIME")},
        {{"--shutdown"}, Refused("'--shutdown' needs --in DURATION or --at [DATE] TIME")},
        {{"--in"}, Refused(kNeedsDuration)},
        {{"--in", "--restart"}, Refused(kNeedsDuration)},
        {{"--at"}, Refused(kNeedsTime)},
        {{"--at", "--in", "5m"}, Refused(kNeedsTime)},
        {{"--at", "2024-12-31"}, Refused("'--at 2024-12-31' needs a time after the date: HH:MM or HH:MM:SS")},
        {{"--at", "2024-12-31", "--restart"}, Refused("'--at 2024-12-31' needs a time after the date: HH:MM or HH:MM:SS")},
    };
}

// The refusals also fix which mistake is named when a line has several. An empty argument is named
// by its 1-based position before anything else. A word that stands alone is named as having
// company, even beside --after-exit. Two waits are named before a wait given with --at, and two
// triggers before --after-exit given with --at.
TEST(CommandLine, ReadsEveryFormAndGivesTheReasonForEveryMistake) {
    // Every row is checked and reported on its own. An option that needs a value reads a following
    // option as no value at all, so "--in --restart" gives the duration's reason rather than a
    // complaint about --restart.
    ExpectEachCase(Cases());
}

// Scripts read the exit code as a number: each meaning keeps its own.
TEST(CommandLine, EachExitCodeIsTheNumberScriptsRead) {
    // These pairs pin each ExitCode's value, so that changing a constant fails here.
    const std::pair<ExitCode, int> codes[] = {
        {kExitDone, 0}, {kExitNothingArmed, 1}, {kExitRefused, 2}, {kExitUnreachable, 3}};
    for (const auto& [code, number] : codes) EXPECT_EQ(code.value, number);
}

// What a wait hands over once the process has ended reads back as the
// same arming, whatever it is.
TEST(CommandLine, TheArgumentsOfAnArmingReadBackAsIt) {
    // The rows cover the wait's own default delay, the largest value in every part of a Delay, a
    // time without a date, and a time with the earliest date at the last second of a day.
    const std::vector<Arm> armings = {
        {kShutdown, kAfterExitDelay},
        {kRestart, Delay{0, 0, 90}},
        {kShutdown, Delay{2147483647, 2147483647, 2147483647}},
        {kRestart, ClockTime{std::nullopt, 7, 5, 0}},
        {kShutdown, ClockTime{CalendarDate{1, 2, 3}, 23, 59, 59}},
    };
    for (const Arm& arm : armings) {
        // ArgumentsOf writes the arming as command-line words, and parsing those words must give
        // back a Command that holds the same Arm.
        const std::vector<std::string> arguments = ArgumentsOf(arm);
        SCOPED_TRACE(Joined(arguments));
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        EXPECT_EQ(ParseCommandLine(views), CommandLine{Command{arm}});
    }
    // The written form itself is pinned for the wait's default: a delay is written as H:M:S, here
    // 0:1:0.
    EXPECT_EQ(ArgumentsOf({kShutdown, kAfterExitDelay}), (std::vector<std::string>{"--shutdown", "--in", "0:1:0"}));
}

// An arming said in parts reads as the whole command line reads: the same
// arming, and the same reason for every mistake, a word left over or an
// empty one included.
TEST(CommandLine, AnArmingInPartsReadsAsTheWholeLine) {
    // A part names an action and a trigger without dashes, and holds the words that follow the
    // trigger on the line.
    struct Part {
        std::string action;
        std::string trigger;
        std::vector<std::string> words;
    };
    const Part parts[] = {
        {"restart", "in", {"90s"}},
        {"shutdown", "at", {"2024-12-31", "23:30"}},
        {"restart", "at", {"12:00", "--restart"}},
        {"restart", "at", {"12:00", "--shutdown"}},
        {"shutdown", "at", {"12:00", "--cancel"}},
        {"shutdown", "in", {"5m", "--after-exit", "blender"}},
        {"shutdown", "at", {"12:00", "--after-exit", "blender"}},
        {"shutdown", "in", {"5m", "--after-quiet", "cpu"}},
        {"shutdown", "in", {"5m", "--below", "5%"}},
        {"shutdown", "in", {"--in", "5m"}},
        {"shutdown", "in", {""}},
        {"shutdown", "in", {}},
    };
    for (const Part& part : parts) {
        // The whole line adds the dashes, so {"restart", "in", {"90s"}} becomes --restart --in
        // 90s.
        std::vector<std::string> line = {"--" + part.action, "--" + part.trigger};
        line.insert(line.end(), part.words.begin(), part.words.end());
        SCOPED_TRACE(Joined(line));
        const std::vector<std::string_view> whole(line.begin(), line.end());
        // Both sets of views point into part or line, which live until the end of the iteration.
        const std::vector<std::string_view> words(part.words.begin(), part.words.end());
        const std::optional<Action> action = ActionNamed(part.action);
        const std::optional<Trigger> trigger = TriggerNamed(part.trigger);
        // This stops the test before the dereferences below, since every name in the table must be
        // known.
        ASSERT_TRUE(action && trigger);
        // The names round-trip: the name of a looked-up action or trigger is the word it was
        // looked up by.
        EXPECT_EQ(ActionName(*action), part.action);
        EXPECT_EQ(TriggerName(*trigger), part.trigger);
        // ParseArming gets only the words after the trigger, yet it must give what the whole line
        // gives, refusals included. For {""}, the empty word must be numbered as on the whole
        // line, where it is argument 3 after the two leading words. With no words at all,
        // ParseArming must refuse exactly as --shutdown --in does.
        EXPECT_EQ(ParseArming(*action, *trigger, words), ParseCommandLine(whole));
    }
    // ActionNamed and TriggerNamed take the bare name, so a dashed name is unknown, and so is a
    // word that is not a trigger at all.
    EXPECT_EQ(ActionNamed("--shutdown"), std::nullopt);
    EXPECT_EQ(TriggerNamed("after"), std::nullopt);
}

} // namespace
} // namespace vesperon::cli
