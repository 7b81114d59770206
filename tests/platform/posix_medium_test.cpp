// FAT and exFAT hold the years 1980 to 2107 of the local time, and no moment before or after;
// ext4 and xfs at best from 1901 to 2446 and 2486, and only 32-bit seconds in every format.
#include <gtest/gtest.h>

#include <climits>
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
        EXPECT_EQ(posix::HoldsTheTime(kFatGrain, c.seconds), c.heldOnFat);
        EXPECT_EQ(posix::HoldsTheTime(kExFatGrain, c.seconds), c.heldOnFat);
        for (const TimeGrain& other : {kExactGrain, kFileTimeGrain, kUnknownGrain}) {
            EXPECT_TRUE(posix::HoldsTheTime(other, c.seconds));
        }
    }
}

// A time beyond what the kind holds at best is refused before the write; one beyond 32-bit
// seconds that it may hold is left to the read-back, where the format decides.
TEST(PosixMedium, Ext4AndXfsHoldAtBestTheirKindsSpanAndInEveryFormat32BitSeconds)
{
    struct Case {
        std::int64_t seconds;
        bool ext4;        // held at best
        bool xfs;
        bool everyFormat;  // held whatever the format
    };
    const Case cases[] = {
        {INT32_MIN - std::int64_t{1}, false, false, false},  // 1901-12-13 20:45:51
        {INT32_MIN, true, true, true},
        {-143458185, true, true, true},                      // 1965
        {INT32_MAX, true, true, true},                       // 2038-01-19 03:14:07
        {INT32_MAX + std::int64_t{1}, true, true, false},
        {15032385535, true, true, false},                    // 2446-05-10 22:38:55
        {15032385536, false, true, false},
        {16299260425, false, true, false},                   // 2486-07-02 08:20:25
        {16299260426, false, false, false},
    };
    const test::ScopedTimeZone zone("UTC0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(posix::HoldsTheTime(kExt4Grain, c.seconds), c.ext4);
        EXPECT_EQ(posix::HoldsTheTime(kXfsGrain, c.seconds), c.xfs);
        for (const TimeGrain& grain : {kExt4Grain, kXfsGrain, kExactGrainOfUnknownSpan, kFileTimeGrainOfUnknownSpan}) {
            EXPECT_EQ(grain.heldInEveryFormat.Holds(c.seconds), c.everyFormat);
        }
        for (const TimeGrain& whole : {kExactGrain, kExactGrainOfUnknownSpan, kFileTimeGrainOfUnknownSpan}) {
            EXPECT_TRUE(posix::HoldsTheTime(whole, c.seconds));
        }
    }
}

}  // namespace
}  // namespace chronak
