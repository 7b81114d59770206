// FAT and exFAT hold the years 1980 to 2107 of the local time, and no moment before or after.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/api/time_grain.h"
#include "platform/posix/posix_medium.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

TEST(PosixMedium, AFatMediumHoldsTheYears1980To2107OfTheLocalTimeAndOtherMediaEveryYear)
{
    struct Case {
        const char* zone;
        std::int64_t seconds;
        bool heldOnFat;
    };
    const Case cases[] = {
        {"UTC0", 315532799, false},   // 1979-12-31 23:59:59
        {"UTC0", 315532800, true},    // 1980-01-01 00:00:00
        {"UTC0", 4354819199, true},   // 2107-12-31 23:59:59
        {"UTC0", 4354819200, false},  // 2108-01-01 00:00:00
        // The same local moments an hour earlier in UTC.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 315529199, false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 315529200, true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 4354815599, true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 4354815600, false},
        {"UTC0", 157766400, false},   // 1975
        {"UTC0", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        const test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(posix::HoldsTheYear(kFatGrain, c.seconds), c.heldOnFat);
        EXPECT_EQ(posix::HoldsTheYear(kExFatGrain, c.seconds), c.heldOnFat);
        for (const TimeGrain& other : {kExactGrain, kFileTimeGrain, kUnknownGrain}) {
            EXPECT_TRUE(posix::HoldsTheYear(other, c.seconds));
        }
    }
}

}  // namespace
}  // namespace chronak
