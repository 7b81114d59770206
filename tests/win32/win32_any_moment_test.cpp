// Times before 1970 and after 2038 through the Win32 calls: a file of 1975 shifted back ten
// years, a reference of 1950 and a step across 2038, each journaled and taken back to the 100 ns
// of a file time; and the two ends of what a file time holds, where the medium below Wine keeps
// them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/undo_command.h"
#include "platform/api/file_time.h"
#include "stamp/file_exception.h"
#include "stamp/run_history.h"
#include "stamp/target_rule.h"
#include "tests/support/runs.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/win32/win32_test_support.h"

namespace chronak::test {
namespace {

// A file time of a Unix second and a count of 100 ns within it.
constexpr std::uint64_t Ticks(std::int64_t seconds, std::uint64_t hundreds = 0)
{
    return FileTimeTicks(FileTimeFromUnix(seconds, 0)) + hundreds;
}

constexpr std::int64_t kIn1975 = 162907200;           // 1975-03-01 12:00:00 UTC
constexpr std::int64_t kTenYears = 3652 * 86400;
constexpr std::int64_t kIn1950 = -620487570;          // 1950-05-04 10:20:30 UTC
constexpr std::int64_t kBefore2038Ends = 2147483640;  // 2038-01-19 03:14:00 UTC
constexpr std::int64_t kYear = 365 * 86400;

class Win32AnyMomentTest : public ::testing::Test {
protected:
    TempDir dir;
    TempDir state;
    std::string local = state / "profile";
    ScopedStateHome stateHome{local};
    RunHistory history;
    ScopedRunHistory historyScope{history};
    int dialogWindow = 0;
    ScopedOwnerWindow owner{reinterpret_cast<OwnerWindow>(&dialogWindow)};

    void SetUp() override { MakeFolder(local); }

    // A file with the times given, read back as Windows reports them.
    static FileTicks MakeFileWithTicks(const std::string& path, const FileTicks& ticks)
    {
        WriteFile(path, "x");
        SetFileTicks(path, ticks);
        return ReadFileTicks(path);
    }

    // The run of the plan over the files, one after another; the undo answered Ja.
    static std::optional<CFileException> Run(StampPlan& plan, const std::vector<std::string>& paths)
    {
        std::vector<RunPath> files;
        for (const std::string& path : paths) {
            files.push_back({path});
        }
        return FileErrorOf(RunPlan(plan, std::move(files)));
    }
    static void Undo()
    {
        ScriptedMessageBoxes boxes({IDYES, IDOK});
        UndoLastRun();
        EXPECT_EQ(boxes.requests.size(), 2u);
    }

    // Last write and last access as Windows reports them (the creation time Wine does not keep).
    static void ExpectTicks(const std::string& path, std::uint64_t lastWrite, std::uint64_t lastAccess)
    {
        const FileTicks now = ReadFileTicks(path);
        EXPECT_EQ(now.lastWrite, lastWrite) << path;
        EXPECT_EQ(now.lastAccess, lastAccess) << path;
    }
};

TEST_F(Win32AnyMomentTest, AFileOf1975ShiftedBackTenYearsAndTakenBack)
{
    const std::string file = dir / "scan.tif";
    const FileTicks before = MakeFileWithTicks(file, {Ticks(kIn1975 - 500, 3), Ticks(kIn1975, 1234567), Ticks(kIn1975 + 7, 9876543)});
    ASSERT_EQ(before.lastWrite, Ticks(kIn1975 + 7, 9876543)) << "the medium below holds no time of 1975";
    const ShiftRule rule(-kTenYears);
    StampPlan plan(rule, TimeChoice{});
    ASSERT_FALSE(Run(plan, {file}));
    const std::uint64_t back = static_cast<std::uint64_t>(kTenYears) * kFileTimeTicksPerSecond;
    ExpectTicks(file, before.lastWrite - back, before.lastAccess - back);
    Undo();
    ExpectTicks(file, before.lastWrite, before.lastAccess);
}

TEST_F(Win32AnyMomentTest, AReferenceOf1950GivesItsTimesAndTheUndoTakesThemBack)
{
    const std::string reference = dir / "vorlage.jpg";
    const FileTicks referenced =
        MakeFileWithTicks(reference, {Ticks(kIn1950 - 500, 3), Ticks(kIn1950, 5000000), Ticks(kIn1950 + 3, 2500001)});
    ASSERT_EQ(referenced.lastWrite, Ticks(kIn1950 + 3, 2500001)) << "the medium below holds no time of 1950";
    std::map<std::string, FileTicks> before;
    for (const char* name : {"one.jpg", "two.jpg"}) {
        before[dir / name] = MakeFileWithTicks(dir / name, {Ticks(kOld - 9), Ticks(kOld, 7), Ticks(kOld + 1, 9)});
    }
    const auto rule = ReferenceRule::Of(DefaultFileSystem(), reference);
    ASSERT_TRUE(rule);
    StampPlan plan(*rule, TimeChoice{});
    ASSERT_FALSE(Run(plan, {dir / "one.jpg", dir / "two.jpg"}));
    for (const auto& [path, ticks] : before) {
        ExpectTicks(path, referenced.lastWrite, referenced.lastAccess);
    }
    Undo();
    for (const auto& [path, ticks] : before) {
        ExpectTicks(path, ticks.lastWrite, ticks.lastAccess);
    }
}

TEST_F(Win32AnyMomentTest, AStepAcross2038AndItsUndo)
{
    std::map<std::string, FileTicks> before;
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
        before[dir / name] = MakeFileWithTicks(dir / name, {Ticks(kOld - 9), Ticks(kOld, 7), Ticks(kOld + 1, 9)});
    }
    const StepRule rule(CTimeValue(static_cast<std::int32_t>(kBefore2038Ends)), kYear);
    StampPlan plan(rule, TimeChoice{});
    ASSERT_FALSE(Run(plan, {dir / "IMG_1.jpg", dir / "IMG_2.jpg", dir / "IMG_3.jpg"}));
    std::int64_t moment = kBefore2038Ends;
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
        ExpectTicks(dir / name, Ticks(moment), Ticks(moment));
        moment += kYear;
    }
    Undo();
    for (const auto& [path, ticks] : before) {
        ExpectTicks(path, ticks.lastWrite, ticks.lastAccess);
    }
}

// A folder of the test's own on the medium below drive Z: that holds the whole span of a file
// time (tmpfs); empty where there is none.
class SpanFolder {
public:
    SpanFolder()
    {
        const std::string shm = "Z:/dev/shm";
        if (::GetFileAttributesW(Wide(shm).c_str()) == INVALID_FILE_ATTRIBUTES) {
            return;
        }
        const std::string path = shm + "/chronak-span-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(::GetTickCount64());
        if (::CreateDirectoryW(Wide(path).c_str(), nullptr)) {
            m_path = path;
        }
    }
    ~SpanFolder()
    {
        for (const std::string& file : m_files) {
            ::DeleteFileW(Wide(file).c_str());
        }
        if (!m_path.empty()) {
            ::RemoveDirectoryW(Wide(m_path).c_str());
        }
    }
    SpanFolder(const SpanFolder&) = delete;
    SpanFolder& operator=(const SpanFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string File(const std::string& name)
    {
        m_files.push_back(m_path + "/" + name);
        return m_files.back();
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

// The first second after a file time's zero and the last whole second it holds are given as any
// other time; a shift beyond either refuses the file before anything is written.
TEST_F(Win32AnyMomentTest, TheEndsOfWhatAFileTimeHoldsAreGivenAndNothingBeyond)
{
    SpanFolder span;
    if (span.path().empty()) {
        GTEST_SKIP() << "no Z:/dev/shm: no medium below Wine that holds every file time";
    }
    const std::uint64_t first = Ticks(kFirstFileTimeSecond);
    const std::uint64_t last = Ticks(kLastFileTimeSecond, 9999999);
    const std::string reference = span.File("ends.jpg");
    const FileTicks ends = MakeFileWithTicks(reference, {first, first, last});
    if (ends.lastWrite != last || ends.lastAccess != first) {
        GTEST_SKIP() << "the medium below Wine keeps " << ends.lastAccess << " and " << ends.lastWrite << " of "
                     << first << " and " << last;
    }
    const std::string copy = span.File("copy.jpg");
    const FileTicks before = MakeFileWithTicks(copy, {Ticks(kOld), Ticks(kOld), Ticks(kOld)});
    const auto rule = ReferenceRule::Of(DefaultFileSystem(), reference);
    ASSERT_TRUE(rule);
    StampPlan plan(*rule, TimeChoice{false, true, true});
    ASSERT_FALSE(Run(plan, {copy}));
    ExpectTicks(copy, last, first);
    Undo();
    ExpectTicks(copy, before.lastWrite, before.lastAccess);

    struct Beyond {
        const char* name;
        std::int64_t offset;
    };
    for (const Beyond& beyond : {Beyond{"a second later", 1}, Beyond{"a second earlier", -1}}) {
        SCOPED_TRACE(beyond.name);
        const ShiftRule shift(beyond.offset);
        StampPlan shifted(shift, TimeChoice{false, true, true});
        const auto failure = Run(shifted, {reference});
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->m_lOsError, static_cast<LONG>(ERROR_ARITHMETIC_OVERFLOW));
        ExpectTicks(reference, last, first);
    }
}

}  // namespace
}  // namespace chronak::test
