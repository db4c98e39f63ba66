// UT_TIMER: duration texts and readings of the monotonic clock.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Port_Timer.h"

namespace {

TEST(UtTimer, DurationTexts) {
    UT_TIMER timer;
    // Hours don't wrap at 24, so 100000 s is 27:46:40. 59.9999 truncates to 59.999 rather than
    // rounding up.
    const struct {
        double seconds;
        const char *hms, *plain;
    } cases[] = {{0.0, "0:00:00.000", "0.000"},
                 {1.25, "0:00:01.250", "1.250"},
                 {0.29, "0:00:00.290", "0.290"},
                 {59.9999, "0:00:59.999", "59.999"},
                 {60.0, "0:01:00.000", "60.000"},
                 {3600.0, "1:00:00.000", "3600.000"},
                 {100000.0, "27:46:40.000", "100000.000"},
                 {-2.5, "0:00:00.000", "0.000"},
                 {std::numeric_limits<double>::quiet_NaN(), "0:00:00.000", "0.000"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(timer.asciitime(c.seconds, UT_TIMER::ASCII_HMS), c.hms) << c.seconds;
        EXPECT_STREQ(timer.asciitime(c.seconds, UT_TIMER::ASCII_SECONDS), c.plain) << c.seconds;
    }
    // Absurdly long durations are capped, never undefined.
    const std::string huge = timer.asciitime(1e300, UT_TIMER::ASCII_HMS);
    // 1e300 and infinity give the same capped text, whose minutes and seconds end in 46:40.
    EXPECT_EQ(huge, timer.asciitime(std::numeric_limits<double>::infinity(), UT_TIMER::ASCII_HMS));
    EXPECT_EQ(huge.substr(huge.size() - 10), ":46:40.000");
}

TEST(UtTimer, ReadingsGrowAndResetRestarts) {
    UT_TIMER timer;
    // Busy-waits until 10 ms have passed, so the reading before reset is clearly above the one
    // just after it.
    while (timer.get_delta_real() < 0.01) {
    }
    const double beforeReset = timer.get_delta_real();
    // reset restarts the count, so the next reading is smaller but not negative.
    timer.reset();
    const double afterReset = timer.get_delta_real();
    EXPECT_GE(afterReset, 0.0);
    EXPECT_LT(afterReset, beforeReset);
}

}  // namespace
