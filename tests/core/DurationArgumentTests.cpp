// The reading of a DURATION as one table of --in's arguments and what they
// say: every form, and every mistake with the exact reason given for it,
// since that line is all a user sees.
#include "CommandLineCases.h"
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vesperon::cli {
namespace {

const std::string kThreeNumbers = " is not a duration: H:M:S takes three whole numbers";

std::vector<Case> Cases() {
    return {
        // DURATION as H:M:S: each number goes to its own field as written.
        {{"--in", "1:30:0"}, In(kShutdown, 1, 30, 0)},
        {{"--in", "01:30:00"}, In(kShutdown, 1, 30, 0)},
        {{"--in", "0:90:0"}, In(kShutdown, 0, 90, 0)},
        {{"--in", "0:0:75"}, In(kShutdown, 0, 0, 75)},
        {{"--in", "2147483647:0:0"}, In(kShutdown, 2147483647, 0, 0)},
        // The window judges the sum: nothing at all, or more than it can wait.
        {{"--in", "0:0:0"}, In(kShutdown, 0, 0, 0)},
        {{"--in", "2000:0:0"}, In(kShutdown, 2000, 0, 0)},

        // DURATION with units: a field not named is 0, none is carried.
        {{"--in", "90s"}, In(kShutdown, 0, 0, 90)},
        {{"--in", "45m"}, In(kShutdown, 0, 45, 0)},
        {{"--in", "2h"}, In(kShutdown, 2, 0, 0)},
        {{"--in", "1h30m"}, In(kShutdown, 1, 30, 0)},
        {{"--in", "1h30m15s"}, In(kShutdown, 1, 30, 15)},
        {{"--in", "1h15s"}, In(kShutdown, 1, 0, 15)},
        {{"--in", "30m15s"}, In(kShutdown, 0, 30, 15)},
        {{"--in", "007m"}, In(kShutdown, 0, 7, 0)},
        {{"--in", "0s"}, In(kShutdown, 0, 0, 0)},
        {{"--in", "2147483647s"}, In(kShutdown, 0, 0, 2147483647)},


        // Durations: negative numbers.
        {{"--in", "-5m"}, Refused("'-5m' is not a duration: it must not be negative")},
        {{"--in", "1h-5m"}, Refused("'1h-5m' is not a duration: it must not be negative")},
        {{"--in", "-1:0:0"}, Refused("'-1:0:0' is not a duration: it must not be negative")},
        {{"--in", "0:-1:0"}, Refused("'0:-1:0' is not a duration: it must not be negative")},
        // Numbers no field holds, however many digits.
        {{"--in", "2147483648s"}, Refused("'2147483648s' is not a duration: '2147483648' is more than a field holds (2147483647)")},
        // Ten times the largest field: its digits run past it, however
        // close the first ten come.
        {{"--in", "21474836470s"}, Refused("'21474836470s' is not a duration: '21474836470' is more than a field holds (2147483647)")},
        {{"--in", "3000000000m"}, Refused("'3000000000m' is not a duration: '3000000000' is more than a field holds (2147483647)")},
        {{"--in", "99999999999999999999999999h"},
         Refused("'99999999999999999999999999h' is not a duration: '99999999999999999999999999' is more than a field "
                 "holds (2147483647)")},
        {{"--in", "0:2147483648:0"}, Refused("'0:2147483648:0' is not a duration: '2147483648' is more than a field holds (2147483647)")},
        // Units: missing, unknown, out of order, twice, or junk around them.
        {{"--in", "90"}, Refused("'90' is not a duration: '90' needs a unit (h, m or s), or write H:M:S")},
        {{"--in", "000000000000000000000000000000000000000000000"},
         Refused("'0000000000000000000000000000000000000000...' is not a duration: '0000000000000000000000000000000000000000...' "
                 "needs a unit (h, m or s), or write H:M:S")},
        {{"--in", "1h30"}, Refused("'1h30' is not a duration: '30' needs a unit (h, m or s), or write H:M:S")},
        {{"--in", "1.5h"}, Refused("'1.5h' is not a duration: '1' is followed by '.5h', not by a unit (h, m or s)")},
        {{"--in", "1x"}, Refused("'1x' is not a duration: '1' is followed by 'x', not by a unit (h, m or s)")},
        {{"--in", "90S"}, Refused("'90S' is not a duration: '90' is followed by 'S', not by a unit (h, m or s)")},
        {{"--in", "90sx"}, Refused("'90sx' is not a duration: unexpected 'x' after '90s'")},
        {{"--in", "1h 30m"}, Refused("'1h 30m' is not a duration: unexpected ' 30m' after '1h'")},
        {{"--in", "1hm"}, Refused("'1hm' is not a duration: unexpected 'm' after '1h'")},
        {{"--in", "h"}, Refused("'h' is not a duration: it must start with a number")},
        {{"--in", "+5m"}, Refused("'+5m' is not a duration: it must start with a number")},
        {{"--in", " 5m"}, Refused("' 5m' is not a duration: it must start with a number")},
        {{"--in", "30m1h"}, Refused("'30m1h' is not a duration: the units go in the order h, m, s")},
        {{"--in", "1s1m"}, Refused("'1s1m' is not a duration: the units go in the order h, m, s")},
        {{"--in", "1h2h"}, Refused("'1h2h' is not a duration: the unit h comes twice")},
        {{"--in", "5m5m"}, Refused("'5m5m' is not a duration: the unit m comes twice")},
        // Only ASCII digits are digits, whatever the locale: an Arabic-Indic
        // three, a fullwidth zero.
        {{"--in", "\u0663m"}, Refused("'\u0663m' is not a duration: it must start with a number")},
        {{"--in", "1\uFF10m"}, Refused("'1\uFF10m' is not a duration: '1' is followed by '\uFF10m', not by a unit (h, m or s)")},
        // H:M:S with other than three whole numbers.
        {{"--in", "1:30"}, Refused("'1:30'" + kThreeNumbers)},
        {{"--in", "1:2:3:4"}, Refused("'1:2:3:4'" + kThreeNumbers)},
        {{"--in", "1::3"}, Refused("'1::3'" + kThreeNumbers)},
        {{"--in", "1:2:"}, Refused("'1:2:'" + kThreeNumbers)},
        {{"--in", ":1:2"}, Refused("':1:2'" + kThreeNumbers)},
        {{"--in", "1:3x:0"}, Refused("'1:3x:0'" + kThreeNumbers)},
        {{"--in", "1:30:0 "}, Refused("'1:30:0 '" + kThreeNumbers)},
        {{"--in", "1h:30m:0s"}, Refused("'1h:30m:0s'" + kThreeNumbers)},
    };
}

TEST(DurationArgument, ReadsEveryFormAndGivesTheReasonForEveryMistake) {
    ExpectEachCase(Cases());
}

// What the front end types into the three fields the window reads back as
// the same three numbers.
TEST(DurationArgument, TheFieldTextsReadBackAsTheDelay) {
    for (const Delay delay : {Delay{1, 30, 0}, Delay{0, 0, 90}, Delay{2147483647, 0, 2147483647}}) {
        const std::array<std::string, 3> texts = FieldTexts(delay);
        EXPECT_EQ((Delay{StrToInt(texts[0]), StrToInt(texts[1]), StrToInt(texts[2])}), delay);
    }
    EXPECT_EQ(FieldTexts(Delay{1, 30, 0}), (std::array<std::string, 3>{"1", "30", "0"}));
}

} // namespace
} // namespace vesperon::cli
