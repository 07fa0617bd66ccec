// The logind binding's test program, run only through
// tests/support/with_mock_logind.py --empty-bus: main() refuses to start
// the tests on any other bus.
#include "MockLogind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // Before anything can reach a bus: a test here asks logind to power off.
    const std::string why = vesperon::power::test::WhyNotOnAPrivateBusWithMockLogind();
    if (!why.empty()) {
        std::fprintf(stderr,
                     "%s: refusing to run: %s.\n"
                     "Run it as: /usr/bin/python3 tests/support/with_mock_logind.py --empty-bus %s\n",
                     argv[0], why.c_str(), argv[0]);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
