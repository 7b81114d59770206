/*
 * Answers local-time questions for a zone other than the process's own by running the same program
 * a second time with TZ set and talking to it over two pipes. In that second process a static
 * initializer recognises the option, serves one answer line per question line from stdin, and
 * exits at end of input. In the first, the two queries each format a question, Ask sends it and
 * reads the reply under the mutex, and Start and Stop manage the process and its streams. A reply
 * is "1" followed by the values, or "0" alone.
 */
#include "tests/support/zone_local_time.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tests/support/test_support.h"

namespace chronak::test {

namespace {

constexpr char kServeOption[] = "--serve-local-time-of-tz";

// One question a line, one answer a line, until the questions end.
void ServeLocalTime()
{
    ILocalTime& platform = DefaultLocalTime();
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        int fields[7] = {};
        std::int64_t instant = 0;
        LocalReading reading;
        if (std::sscanf(line, "I %d %d %d %d %d %d %d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                        &fields[5], &fields[6]) == 7) {
            if (platform.InstantFromLocalFields(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                                                fields[6], instant)) {
                std::printf("1 %" PRId64 "\n", instant);
            } else {
                std::printf("0\n");
            }
        } else if (std::sscanf(line, "L %" SCNd64, &instant) == 1 && platform.LocalFieldsFromInstant(instant, reading)) {
            std::printf("1 %d %d %d %d %d %d %d %d\n", reading.year, reading.month, reading.day, reading.hour,
                        reading.minute, reading.second, reading.dayOfWeek, reading.daylightFlag);
        } else {
            std::printf("0\n");
        }
        // Output to a pipe is held back until the buffer fills, so without this flush the asker
        // would wait in fgets for an answer that was never sent.
        std::fflush(stdout);
    }
}

// The program started as a zone's clock serves before anything else runs, and ends.
[[maybe_unused]] const bool kServedLocalTime = [] {
    // No argv is at hand during static initialization; this file holds the arguments, each ended
    // by a zero byte.
    const std::string arguments = ReadFile("/proc/self/cmdline");
    const auto second = arguments.find('\0');
    // sizeof counts the option's ending zero, so it matches only as the whole second argument with
    // none after it.
    if (second != std::string::npos && arguments.compare(second + 1, std::string::npos, kServeOption,
                                                         sizeof kServeOption) == 0) {
        ServeLocalTime();
        // Skips static destructors and exit handlers, since the program's other statics may not be
        // built yet; every answer is already flushed.
        std::_Exit(0);
    }
    return false;
}();

}  // namespace

ZoneLocalTime::ZoneLocalTime(std::string zone) : m_zone(std::move(zone))
{
    Start();
}

ZoneLocalTime::~ZoneLocalTime()
{
    // A forked copy that never asked still holds its parent's pid here and must not wait for a
    // process that is not its child.
    if (m_owner == ::getpid()) {
        Stop();
    }
}

void ZoneLocalTime::Start()
{
    m_owner = ::getpid();
    int questions[2];
    int answers[2];
    // Close-on-exec keeps the clock from inheriting the write end of its own question pipe, which
    // would hide the end of input from it and leave Stop waiting. The copies made by dup2 below
    // stay open.
    if (::pipe2(questions, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
        return;
    }
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
        ::close(questions[0]);
        ::close(questions[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, questions[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answers[1], STDOUT_FILENO);
    ChildEnvironment environment;
    environment.Set("TZ", m_zone);
    const char* argv[] = {"/proc/self/exe", kServeOption, nullptr};
    const int rc = ::posix_spawn(&m_clock, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv),
                                 environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    ::close(questions[0]);
    ::close(answers[1]);
    // posix_spawn returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        ADD_FAILURE() << "the clock of " << m_zone << " cannot be started: " << std::strerror(rc);
        m_clock = -1;
        ::close(questions[1]);
        ::close(answers[0]);
        return;
    }
    m_questions = ::fdopen(questions[1], "w");
    m_answers = ::fdopen(answers[0], "r");
}

void ZoneLocalTime::Stop()
{
    // The streams close before the wait: closing the questions ends the clock's reading loop, and
    // only then does it exit and let waitpid return.
    for (std::FILE* stream : {m_questions, m_answers}) {
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
    m_questions = m_answers = nullptr;
    if (m_clock > 0) {
        int status = 0;
        while (::waitpid(m_clock, &status, 0) < 0 && errno == EINTR) {
        }
        m_clock = -1;
    }
}

std::string ZoneLocalTime::Ask(const std::string& question)
{
    const std::lock_guard lock(m_mutex);
    if (m_owner != ::getpid()) {
        // A forked child: the clock and its pipes are its parent's, which may ask at the same time.
        for (std::FILE* stream : {m_questions, m_answers}) {
            if (stream != nullptr) {
                std::fclose(stream);
            }
        }
        m_questions = m_answers = nullptr;
        m_clock = -1;
        Start();
    }
    char answer[256];
    // The null test comes first because Start leaves both streams null when it fails.
    if (m_questions == nullptr || std::fputs(question.c_str(), m_questions) < 0 || std::fflush(m_questions) != 0 ||
        std::fgets(answer, sizeof answer, m_answers) == nullptr) {
        ADD_FAILURE() << "the clock of " << m_zone << " does not answer";
        return {};
    }
    return answer;
}

bool ZoneLocalTime::InstantFromLocalFields(int year, int month, int day, int hour, int minute, int second,
                                           int daylightFlag, std::int64_t& instant)
{
    char question[160];
    std::snprintf(question, sizeof question, "I %d %d %d %d %d %d %d\n", year, month, day, hour, minute, second,
                  daylightFlag);
    // "1 1055766615" converts one value and gives true; "0" fails at the literal 1 and an empty
    // answer has nothing to read, so both give false and leave instant as it was.
    return std::sscanf(Ask(question).c_str(), "1 %" SCNd64, &instant) == 1;
}

bool ZoneLocalTime::LocalFieldsFromInstant(std::int64_t instant, LocalReading& reading)
{
    char question[64];
    std::snprintf(question, sizeof question, "L %" PRId64 "\n", instant);
    // Read into a local first, so that a reply with fewer than eight values leaves the caller's
    // reading unchanged.
    LocalReading answer;
    if (std::sscanf(Ask(question).c_str(), "1 %d %d %d %d %d %d %d %d", &answer.year, &answer.month, &answer.day,
                    &answer.hour, &answer.minute, &answer.second, &answer.dayOfWeek, &answer.daylightFlag) != 8) {
        return false;
    }
    reading = answer;
    return true;
}

}  // namespace chronak::test
