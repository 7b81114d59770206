// A time zone's local time for a test, with this process's own zone left as it is.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/api/local_time.h"

namespace chronak::test {

// The platform's own local time under the zone given (a TZ value): this very program, started
// once more with TZ set for it alone, answers every question by the platform's own code. A child
// forked from this process starts one of its own on its first question.
class ZoneLocalTime final : public ILocalTime {
public:
    explicit ZoneLocalTime(std::string zone);
    ~ZoneLocalTime() override;
    ZoneLocalTime(const ZoneLocalTime&) = delete;
    ZoneLocalTime& operator=(const ZoneLocalTime&) = delete;

    bool InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                int daylightFlag, std::int64_t& instant) override;
    bool LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading) override;

private:
    // The answer line to a question line; empty when the clock cannot be reached.
    std::string Ask(const std::string& question);
    void Start();
    void Stop();

    std::string m_zone;
    std::mutex m_mutex;
    pid_t m_owner = -1;  // the process that started the clock
    pid_t m_clock = -1;
    std::FILE* m_questions = nullptr;
    std::FILE* m_answers = nullptr;
};

}  // namespace chronak::test
