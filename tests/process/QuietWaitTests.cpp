// --after-quiet's wait over fake counters in virtual time, through the
// shared waiting room (Waiting.h): what is refused before any wait, the
// lines shown as it goes and the one when it is over, an interruption,
// counters that cannot be read in the middle; and the waiting line itself
// (WaitingLine.h), on a terminal and in a log.
#include "QuietWait.h"
#include "WaitingLine.h"

#include <gtest/gtest.h>

#include <deque>
#include <system_error>

namespace vesperon::process {
namespace {

// kThen is what each waiting line carries after "; then ", as the expected lines show.
const cli::Arm kArm{Action::Shutdown, cli::kAfterExitDelay};
constexpr std::string_view kThen = "Shutdown in 0:1:0";

// Each Read reports the clock and one cumulative byte count; only Pause moves either forward, so
// rates follow from perPause and the pause length.
class FakeCounters final : public IActivityCounters {
public:
    std::uint64_t nowMs = 50'000;
    std::uint64_t bytes = 0;
    // The bytes each pause brings, one a pause; the last stays.
    std::deque<std::uint64_t> perPause{0};
    std::optional<std::size_t> interruptAt; // the pause that is interrupted
    std::optional<std::size_t> failAt;      // the reading that fails
    std::vector<std::chrono::milliseconds> pauses;
    std::size_t reads = 0;

    ActivityReading Read(cli::Activity) override {
        // Checked before counting, so failAt 0 fails the first reading and a failed reading is not
        // counted in reads.
        if (failAt && reads == *failAt) throw std::system_error(std::make_error_code(std::errc::io_error), "/proc/net/dev");
        ++reads;
        return {nowMs, {{"eth0 received", bytes}}};
    }
    PauseEnd Pause(std::chrono::milliseconds period) override {
        pauses.push_back(period);
        // interruptAt is the pause's zero-based index; that pause moves neither clock nor bytes
        // and reports 2, which the interrupted Waited carries.
        if (interruptAt && pauses.size() - 1 == *interruptAt) return {true, 2};
        nowMs += static_cast<std::uint64_t>(period.count());
        bytes += perPause.front();
        // The last value stays for every later pause; the default {0} keeps the network idle.
        if (perPause.size() > 1) perPause.pop_front();
        return {};
    }
};

// What the room said: each Show, and each End's last line.
struct Recorded final : ILineOut {
    std::vector<std::string> shown;
    std::vector<std::string> ended;
    void Show(std::string_view line) override { shown.emplace_back(line); }
    void End(std::string_view last) override { ended.emplace_back(last); }
};

// Network activity, quiet below 50 KiB/s for 10 seconds, as the expected lines read.
const cli::Quiet kQuiet{cli::Activity::Network, cli::QuietLevel{50 * 1024}, 10};

TEST(QuietWait, WaitsUntilQuietForAsLongAsAskedSayingHowItGoes) {
    FakeCounters counters;
    // The expected lines step two seconds a pause, so the 5 MiB burst shows as 2.5 MiB/s and each
    // 20 KiB as 10 KiB/s, under 50 KiB/s; the sixth pause reaches 10 s of quiet and ends with End,
    // not Show.
    counters.perPause = {5 * 1024 * 1024, 20 * 1024, 20 * 1024};
    QuietCondition condition(kQuiet, counters);
    Recorded out;
    EXPECT_EQ(WaitUntilMet(condition, kArm, kThen, out), Waited{});
    const std::string after = " (below 50 KiB/s for 0:0:10); then Shutdown in 0:1:0";
    const std::vector<std::string> shown = {
        "Waiting for the network to be quiet" + after,
        "Waiting for the network to be quiet: 2.5 MiB/s now" + after,
        "Waiting for the network to be quiet: 10 KiB/s, quiet for 0:0:2" + after,
        "Waiting for the network to be quiet: 10 KiB/s, quiet for 0:0:4" + after,
        "Waiting for the network to be quiet: 10 KiB/s, quiet for 0:0:6" + after,
        "Waiting for the network to be quiet: 10 KiB/s, quiet for 0:0:8" + after,
    };
    EXPECT_EQ(out.shown, shown);
    EXPECT_EQ(out.ended, std::vector<std::string>{"The network has been quiet for 0:0:10 (below 50 KiB/s)"});
    EXPECT_EQ(counters.pauses, std::vector<std::chrono::milliseconds>(6, kQuietSamplePeriod));
}

TEST(QuietWait, RefusesBeforeWaitingAndShowsNothing) {
    struct Case {
        const char* what;
        cli::Delay delay;
        std::optional<std::size_t> failAt;
        std::string reason;
    };
    // The unreadable case fails the very first reading; its reason carries the system_error's
    // text, path included.
    const Case cases[] = {
        {"no delay at all", {0, 0, 0}, std::nullopt, "The delay must be at least one second."},
        {"counters that cannot be read", cli::kAfterExitDelay, 0,
         "Cannot read the network's counters: /proc/net/dev: " + std::make_error_code(std::errc::io_error).message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCounters counters;
        counters.failAt = c.failAt;
        QuietCondition condition(kQuiet, counters);
        Recorded out;
        EXPECT_EQ(WaitUntilMet(condition, {Action::Restart, c.delay}, kThen, out),
                  (Waited{Waited::Kind::Refused, c.reason, 0}));
        EXPECT_TRUE(out.shown.empty());
        EXPECT_TRUE(out.ended.empty());
        EXPECT_TRUE(counters.pauses.empty());
    }
}

TEST(QuietWait, AnInterruptionOrCountersLostMidwayEndTheWaitWithNothingArmed) {
    FakeCounters interrupted;
    // Index 3 is the fourth pause: four readings and four lines came before it, and End gets an
    // empty line.
    interrupted.interruptAt = 3;
    QuietCondition condition(kQuiet, interrupted);
    Recorded out;
    EXPECT_EQ(WaitUntilMet(condition, kArm, kThen, out),
              (Waited{Waited::Kind::Interrupted, std::string(kStoppedWaiting), 2}));
    EXPECT_EQ(out.shown.size(), 4U);
    EXPECT_EQ(out.ended, std::vector<std::string>{""});
    EXPECT_EQ(interrupted.reads, 4U);

    FakeCounters lost;
    // The third reading fails after two pauses, midway; the wait is Refused, and End still closes
    // the line with nothing.
    lost.failAt = 2;
    QuietCondition lostCondition(kQuiet, lost);
    Recorded lostOut;
    const Waited waited = WaitUntilMet(lostCondition, kArm, kThen, lostOut);
    EXPECT_EQ(waited.kind, Waited::Kind::Refused);
    EXPECT_TRUE(waited.reason.starts_with("Cannot read the network's counters: ")) << waited.reason;
    EXPECT_EQ(lostOut.ended, std::vector<std::string>{""});
}

// nowMs is the clock the line throttles by and columns the width it reports; at 0 the lines are
// written uncut.
struct Terminal {
    std::string written;
    std::uint64_t nowMs = 0;
    std::size_t columns = 0;
    WaitingLine Line(LineTerminal::Clear clear = LineTerminal::Clear::EraseCode) {
        return WaitingLine([this](std::string_view text) { written += text; }, [this] { return nowMs; },
                           LineTerminal{clear, [this] { return columns; }});
    }
};

TEST(WaitingLine, OnATerminalTheLineIsDrawnAgainInPlaceAtMostOnceASecond) {
    Terminal terminal;
    WaitingLine line = terminal.Line();
    line.Show("Waiting: 2.4 MiB/s now");
    terminal.nowMs = 2000;
    line.Show("Waiting: 12 KiB/s, quiet for 0:0:2");
    terminal.nowMs = 2500;
    // Only 500 ms after the draw at 2000, so held; the draw at 4000 supersedes it and it never
    // appears.
    line.Show("Waiting: 11 KiB/s, quiet for 0:0:2"); // too soon: kept for later
    terminal.nowMs = 4000;
    line.Show("Waiting: 11 KiB/s, quiet for 0:0:4");
    terminal.nowMs = 6000;
    // Equal to the last drawn text, so skipped; the line at 6100 is still drawn, 2100 ms after the
    // draw at 4000.
    line.Show("Waiting: 11 KiB/s, quiet for 0:0:4"); // the same: nothing written
    terminal.nowMs = 6100;
    line.Show("Waiting: 9 KiB/s, quiet for 0:0:6");
    line.End("Quiet");
    EXPECT_EQ(terminal.written,
              "Waiting: 2.4 MiB/s now"
              "\rWaiting: 12 KiB/s, quiet for 0:0:2\x1b[K"
              "\rWaiting: 11 KiB/s, quiet for 0:0:4\x1b[K"
              "\rWaiting: 9 KiB/s, quiet for 0:0:6\x1b[K\n"
              "Quiet\n");
}

TEST(WaitingLine, OnATerminalALongLineIsCutToItsWidthAndSpacesClearWhereCodesCannot) {
    Terminal terminal;
    terminal.columns = 8;
    // 8 columns cut the first line to 7 characters. Spaces mode has no erase code, so the next,
    // shorter line gets one space over the leftover column and a backspace onto it.
    WaitingLine line = terminal.Line(LineTerminal::Clear::Spaces);
    line.Show("Waiting for blender");
    terminal.nowMs = 1000;
    line.Show("W\xc3\xa4it 1");
    terminal.nowMs = 2000;
    // An empty last line writes only the newline ending the drawn one.
    line.End({});
    EXPECT_EQ(terminal.written, "Waiting\rW\xc3\xa4it 1 \b\n");
}

TEST(WaitingLine, ElsewhereTheFirstLineAndTheLastAreWrittenOnce) {
    std::string written;
    // No terminal: nothing is redrawn, so the second Show writes nothing, and End ends the first
    // line before writing its own.
    WaitingLine line([&written](std::string_view text) { written += text; }, [] { return std::uint64_t{0}; },
                     std::nullopt);
    line.Show("Waiting: 2.4 MiB/s now");
    line.Show("Waiting: 12 KiB/s, quiet for 0:0:2");
    line.End("Quiet");
    EXPECT_EQ(written, "Waiting: 2.4 MiB/s now\nQuiet\n");
    WaitingLine stopped([&written](std::string_view text) { written += text; }, [] { return std::uint64_t{0}; },
                        std::nullopt);
    written.clear();
    stopped.Show("Waiting");
    stopped.End({});
    EXPECT_EQ(written, "Waiting\n");
}

} // namespace
} // namespace vesperon::process
