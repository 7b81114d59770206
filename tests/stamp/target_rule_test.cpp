// Runs that set some of the three times, and runs that give each file times of its own (shift,
// step, reference): on real files, journaled and taken back by the undo.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stamp/run_texts.h"
#include "stamp/moment_text.h"
#include "stamp/target_rule.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/stamp/walk_fixture.h"

namespace chronak::test {
namespace {

PreciseTime Precise(const timespec& time)
{
    return {time.tv_sec, static_cast<std::int32_t>(time.tv_nsec)};
}

FileTimes ReadTimes(const std::string& path)
{
    FindData entry;
    EXPECT_TRUE(DefaultFileSystem().FindEntry(nullptr, path, entry)) << path;
    return TimesOf(entry);
}

// Distinct times with nanoseconds, and a creation time of their own in the attribute.
void GiveOwnTimes(const std::string& path, std::int64_t base)
{
    GiveCreationTime(path, {base - 500, 300});
    SetTimes(path, base, 123456789, base + 7, 987654321);
}

constexpr std::int64_t kBefore = 1'200'000'000;

class TargetRuleTest : public RuleRunTest {
protected:
};

// Each subset of the three times: the chosen ones get the moment, the others stay to the
// nanosecond, and the undo gives every file back what it had.
TEST_F(TargetRuleTest, EachSubsetOfTheTimesSetsThoseAndLeavesTheOthers)
{
    for (const NamedTimeChoice& c : kEverySubsetOfTheTimes) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        WriteFile(path, "x");
        GiveOwnTimes(path, kBefore);
        const HeldTimes before = HeldBy(path);
        const MomentRule rule{CTimeValue(kJune)};
        StampPlan plan(rule, c.chosen);
        ASSERT_FALSE(RunOverFiles(plan, {path}));

        const HeldTimes after = HeldBy(path);
        const FileTimes read = ReadTimes(path);
        const PreciseTime moment{kJune, 0};
        EXPECT_EQ(c.chosen.lastAccess ? moment : before.access, after.access);
        EXPECT_EQ(c.chosen.lastWrite ? moment : before.write, after.write);
        if (c.chosen.creation) {
            EXPECT_EQ(read.creation, moment);
        } else {
            EXPECT_EQ(after.creationRecord, before.creationRecord);
        }
        ExpectUndoneAsBefore({{path, before}});
    }
}

// A time the run did not set may change after it; the undo still takes back what the run set and
// leaves that time. One the run set and another program changed since is left alone, file and all.
TEST_F(TargetRuleTest, TheUndoOfASubsetRunNeverOverwritesATimeChangedSince)
{
    struct Case {
        const char* name;
        TimeChoice chosen;
        bool changeAccess;     // the other program's change: the last-access time, else the last-write time
        bool writeRestored;    // the undo puts the previous last-write time back
    };
    const Case cases[] = {
        {"write set, access changed since", {false, true, false}, true, true},
        {"write set, write changed since", {false, true, false}, false, false},
        {"creation set, access changed since", {true, false, false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "changed";
        WriteFile(path, "x");
        GiveOwnTimes(path, kBefore);
        const HeldTimes before = HeldBy(path);
        const MomentRule rule{CTimeValue(kJune)};
        StampPlan plan(rule, c.chosen);
        ASSERT_FALSE(RunOverFiles(plan, {path}));
        const HeldTimes stamped = HeldBy(path);
        // Another program sets one time after the run.
        const timespec other{kBefore + 99, 5};
        if (c.changeAccess) {
            SetTimes(path, other.tv_sec, other.tv_nsec, stamped.write.seconds, stamped.write.nanos);
        } else {
            SetTimes(path, stamped.access.seconds, stamped.access.nanos, other.tv_sec, other.tv_nsec);
        }
        UndoSayingYes();
        const HeldTimes after = HeldBy(path);
        if (c.changeAccess) {
            EXPECT_EQ(after.access, Precise(other));
            EXPECT_EQ(after.creationRecord, before.creationRecord);
        } else {
            EXPECT_EQ(after.write, Precise(other));
        }
        EXPECT_EQ(after.write, c.writeRestored ? before.write
                                        : c.changeAccess ? stamped.write : Precise(other));
        ::unlink(path.c_str());
    }
}

// The instants move by exactly the offset, whatever the local clock does meanwhile (Berlin goes
// from winter to summer time on 30.03.2003 at 02:00); nanoseconds stay; a negative offset moves
// back. The undo gives every file its times back.
TEST_F(TargetRuleTest, AShiftMovesEachTimeByExactlyTheOffset)
{
    struct Case {
        const char* name;
        std::int64_t base;    // the file's last-access time; the others follow it
        std::int64_t offset;
        int hourBefore;       // the last-access time's local hour in Berlin, before and after
        int hourAfter;
    };
    const Case cases[] = {
        {"one hour across the change to summer time", 1'048'985'000, 3600, 1, 3},  // 30.03.2003 01:43:20 CET
        {"a day and a second back across it", 1'049'000'000, -(86400 + 1), 6, 5},
        {"two days forward across the change to winter time", 1'067'040'000, 2 * 86400, 2, 1},
    };
    std::map<std::string, HeldTimes> before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / ("shift" + std::to_string(c.offset));
        WriteFile(path, "x");
        GiveOwnTimes(path, c.base);
        before[path] = HeldBy(path);
        const ShiftRule rule(c.offset);
        StampPlan plan(rule, TimeChoice{});
        const FileTimes was = ReadTimes(path);
        ASSERT_FALSE(RunOverFiles(plan, {path}));
        const HeldTimes after = HeldBy(path);
        const HeldTimes& old = before[path];
        EXPECT_EQ(after.access.seconds - old.access.seconds, c.offset);
        // The local clock moved by an hour more or less: the instants by exactly the offset.
        EXPECT_EQ(CTimeValue(static_cast<std::int32_t>(old.access.seconds)).LocalFields()->hour, c.hourBefore);
        EXPECT_EQ(CTimeValue(static_cast<std::int32_t>(after.access.seconds)).LocalFields()->hour, c.hourAfter);
        EXPECT_EQ(after.write.seconds - old.write.seconds, c.offset);
        EXPECT_EQ(after.access.nanos, old.access.nanos);
        EXPECT_EQ(after.write.nanos, old.write.nanos);
        EXPECT_EQ(ReadTimes(path).creation, (PreciseTime{was.creation.seconds + c.offset, was.creation.nanos}));
        ExpectUndoneAsBefore({{path, old}});
    }
}

// A time that would leave what a file time holds refuses the file before anything is written:
// it keeps every time, and the run ends there. Only tmpfs and its kind hold a file's own times
// that near to the span's ends.
TEST_F(TargetRuleTest, AShiftOutOfRangeRefusesTheFileAndEndsTheRun)
{
    const auto tmpfs = TmpfsRoot();
    if (!tmpfs) {
        GTEST_SKIP() << "no tmpfs at /dev/shm, whose files hold times near 1601 and 30828";
    }
    const TempDir folder(*tmpfs);
    struct Case {
        const char* name;
        std::int64_t base;
        std::int64_t offset;
    };
    const Case cases[] = {
        {"past 30828", 910'692'700'000, 86400 + 1},
        {"before 1601", -11'644'400'000, -100'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = folder / "first";
        const std::string refused = folder / "refused";
        const std::string later = folder / "later";
        for (const std::string& path : {first, refused, later}) {
            WriteFile(path, "x");
            GiveOwnTimes(path, path == refused ? c.base : kBefore);
        }
        const HeldTimes refusedBefore = HeldBy(refused);
        const HeldTimes laterBefore = HeldBy(later);
        const ShiftRule rule(c.offset);
        StampPlan plan(rule, TimeChoice{});
        const auto failure = RunOverFiles(plan, {first, refused, later});
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->m_lOsError, static_cast<LONG>(ERROR_ARITHMETIC_OVERFLOW));
        EXPECT_EQ(failure->m_cause, CFileException::timeOutOfRange);
        EXPECT_EQ(HeldBy(refused), refusedBefore);
        EXPECT_EQ(HeldBy(later), laterBefore);
        EXPECT_EQ(LStat(first).st_mtime, kBefore + 7 + c.offset);
        UndoSayingYes();
        EXPECT_EQ(LStat(first).st_mtime, kBefore + 7);
        for (const std::string& path : {first, refused, later}) {
            ::unlink(path.c_str());
        }
    }
}

TEST(NaturalOrder, ComparesDigitsByValueAndLettersWithoutCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"IMG_2", "IMG_10", true},   {"IMG_10", "IMG_2", false}, {"IMG_2", "img_3", true},
        {"img_3", "IMG_10", true},   {"a", "B", true},           {"B", "a", false},
        {"x007", "x7", true},        {"x7", "x007", false},      {"x9", "x10", true},
        {"IMG", "IMG_1", true},      {"IMG_1", "IMG", false},    {"A", "a", true},
        {"a", "A", false},           {"a", "a", false},          {"2", "a", true},
        {"IMG_99999999999999999999", "IMG_100000000000000000000", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

// Step: files in natural name order, each folder's files before its subfolders, each subfolder
// walked whole before the next.
TEST_F(TargetRuleTest, AStepGivesEachFileTheNextMomentInNaturalOrderFolderByFolder)
{
    MakeTree({"top/", "top/IMG_10", "top/IMG_2", "top/img_3", "top/b10/", "top/b10/z", "top/b2/", "top/b2/IMG_1",
              "top/b2/IMG_01a"});
    std::map<std::string, HeldTimes> before;
    for (const char* name : {"top/IMG_10", "top/IMG_2", "top/img_3", "top/b10/z", "top/b2/IMG_1", "top/b2/IMG_01a"}) {
        before[dir / name] = HeldBy(dir / name);
    }
    const StepRule rule{CTimeValue(kJune), 60};
    StampPlan plan(rule, TimeChoice{});
    RunPlan(plan, {{dir / "top", RunPath::Kind::Folder}}, true);
    const std::pair<const char*, int> expected[] = {
        {"top/IMG_2", 0}, {"top/img_3", 1}, {"top/IMG_10", 2}, {"top/b2/IMG_1", 3}, {"top/b2/IMG_01a", 4}, {"top/b10/z", 5},
    };
    for (const auto& [name, position] : expected) {
        const struct stat st = LStat(dir / name);
        EXPECT_EQ(st.st_mtime, kJune + 60 * position) << name;
        EXPECT_EQ(st.st_atime, kJune + 60 * position) << name;
        EXPECT_EQ(ReadTimes(dir / name).creation, (PreciseTime{kJune + 60 * position, 0})) << name;
    }
    ExpectUndoneAsBefore(before);
}

// The reference file's three times, the last-access and last-write time to the nanosecond, its
// creation time as the program reads it.
TEST_F(TargetRuleTest, AReferenceGivesEveryFileTheReferenceFilesTimes)
{
    const std::string reference = dir / "reference";
    WriteFile(reference, "r");
    GiveOwnTimes(reference, kBefore + 1000);
    const FileTimes wanted = ReadTimes(reference);
    ASSERT_EQ(wanted.lastAccess, (PreciseTime{kBefore + 1000, 123456700}));
    ASSERT_EQ(wanted.lastWrite, (PreciseTime{kBefore + 1007, 987654300}));
    std::map<std::string, HeldTimes> before;
    for (const char* name : {"one", "two"}) {
        WriteFile(dir / name, "x");
        GiveOwnTimes(dir / name, kBefore);
        before[dir / name] = HeldBy(dir / name);
    }
    const auto rule = ReferenceRule::Of(DefaultFileSystem(), reference);
    ASSERT_TRUE(rule);
    StampPlan plan(*rule, TimeChoice{});
    ASSERT_FALSE(RunOverFiles(plan, {dir / "one", dir / "two"}));
    for (const char* name : {"one", "two"}) {
        EXPECT_EQ(ReadTimes(dir / name), wanted) << name;
        EXPECT_EQ(LStat(dir / name).st_atim.tv_nsec, 123456789) << name;
        EXPECT_EQ(LStat(dir / name).st_mtim.tv_nsec, 987654321) << name;
    }
    ExpectUndoneAsBefore(before);
    EXPECT_FALSE(ReferenceRule::Of(DefaultFileSystem(), dir / "missing"));
}

// A reference whose chosen time cannot be stored is refused in words that name the reference, the
// time and its value, without a box of its own (the caller shows them); a time not chosen does not
// matter.
TEST_F(TargetRuleTest, AReferenceWithAChosenTimeOutsideTheSpanIsRefusedWithItsReason)
{
    const auto tmpfs = TmpfsRoot();
    if (!tmpfs) {
        GTEST_SKIP() << "no tmpfs at /dev/shm, whose files hold a time before 1601";
    }
    const TempDir folder(*tmpfs);
    const std::string reference = folder / "written-1600";
    WriteFile(reference, "r");
    SetTimes(reference, kBefore, 0, -11'644'473'601, 0);
    ModeRequest request;
    request.mode = TargetKind::Reference;
    request.referencePath = reference;
    for (const TimeChoice chosen : {TimeChoice{}, TimeChoice{false, true, false}}) {
        request.chosen = chosen;
        const MadeRule made = MakeTargetRule(DefaultFileSystem(), request, reference);
        EXPECT_EQ(made.rule, nullptr);
        EXPECT_FALSE(made.momentOutOfRange);
        EXPECT_EQ(made.refusal,
                  "Die Zeit „Geändert“ der Referenzdatei „" + reference +
                      "“ (31.12.1600, 23:59:59 Uhr UTC) lässt sich nicht als Zeitstempel speichern: Speicherbar "
                      "sind Zeitpunkte vom 01.01.1601, 00:00:01 Uhr bis zum 14.09.30828, 02:48:04 Uhr (UTC). Es "
                      "wurde nichts geändert.");
    }
    request.chosen = TimeChoice{true, false, true};
    const MadeRule made = MakeTargetRule(DefaultFileSystem(), request, reference);
    const auto& rule = made.rule;
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(made.refusal.empty());
    StampPlan plan(*rule, request.chosen);
    WriteFile(dir / "copy", "c");
    ASSERT_FALSE(RunOverFiles(plan, {dir / "copy"}));
    EXPECT_EQ(LStat(dir / "copy").st_atim.tv_sec, kBefore);
}

// A time a refusal names, whatever a file holds: the UTC day and time within the years 1 to 9999,
// the count of seconds beyond.
TEST(UtcDayAndTime, NamesAnyTimeAFileMayHold)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {-1, "31.12.1969, 23:59:59 Uhr"},
        {0, "01.01.1970, 00:00:00 Uhr"},
        {2147483647, "19.01.2038, 03:14:07 Uhr"},
        {-62135596800, "01.01.0001, 00:00:00 Uhr"},
        {-62135596801, "@-62135596801"},
        {253402300799, "31.12.9999, 23:59:59 Uhr"},
        {253402300800, "@253402300800"},
        {INT64_MIN, "@-9223372036854775808"},
        {INT64_MAX, "@9223372036854775807"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(UtcDayAndTimeText(PreciseTime{seconds, 999999999}), text) << seconds;
    }
}

// The undo's question names how the run found the times, and which times it set where not all three.
TEST_F(TargetRuleTest, TheUndoQuestionNamesTheRuleAndTheTimesSet)
{
    const MomentRule moment{CTimeValue(kJune)};
    const StepRule step{CTimeValue(kJune), 30};
    const ShiftRule shift(-(86400 + 3600 + 1));
    const ReferenceRule reference(FileTimes{{kBefore, 0}, {kBefore, 0}, {kBefore, 0}});
    struct Case {
        const ITargetRule& rule;
        TimeChoice chosen;
        std::string line;  // the description's line after "Lauf vom ..."
    };
    const Case cases[] = {
        {moment, {false, true, true}, "Gesetzt auf 16.06.2003, 14:30:15 Uhr\n1 Datei\nWelche Zeiten: Geändert, Letzter Zugriff"},
        {step, {}, "Fortlaufend ab 16.06.2003, 14:30:15 Uhr, je Datei 30 Sekunden später\n1 Datei\n\n"},
        {shift, {true, false, false}, "Verschoben um -1 Tag 1 Std. 00 Min. 01 Sek.\n1 Datei\nWelche Zeiten: Erstellt"},
        {reference, {}, "Wie Referenzdatei\n1 Datei\n\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "asked";
        WriteFile(path, "x");
        GiveOwnTimes(path, kBefore);
        StampPlan plan(c.rule, c.chosen);
        ASSERT_FALSE(RunOverFiles(plan, {path}));
        const auto boxes = Undo({IDNO});
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes[0].text.find(c.line), std::string::npos) << boxes[0].text;
        UndoSayingYes();
        ::unlink(path.c_str());
    }
}

// Erstellt nicht nach Geändert: a creation time later than the last write becomes the last write,
// to the nanosecond; a file created before or at its last write is passed over, counted in the
// mode's own words, and keeps everything; the undo gives the creation time back.
TEST_F(TargetRuleTest, ACreationAfterTheLastWriteBecomesTheLastWriteAndEveryOtherFileStays)
{
    const std::string late = dir / "copied";
    const std::string early = dir / "kept";
    const std::string even = dir / "even";
    for (const std::string& path : {late, early, even}) {
        WriteFile(path, "x");
    }
    GiveCreationTime(late, {kBefore + 900, 400});
    SetTimes(late, kBefore, 123456789, kBefore + 7, 987654321);
    GiveOwnTimes(early, kBefore);
    GiveCreationTime(even, {kBefore + 7, 987654321});
    SetTimes(even, kBefore, 123456789, kBefore + 7, 987654321);
    std::map<std::string, HeldTimes> before;
    for (const std::string& path : {late, early, even}) {
        before[path] = HeldBy(path);
    }

    ModeRequest request;
    request.mode = TargetKind::CreationNotAfterWrite;
    const MadeRule made = MakeTargetRule(DefaultFileSystem(), request, {});
    ASSERT_NE(made.rule, nullptr);
    StampPlan plan(*made.rule, request.chosen);
    const RunResult run = RunPlan(plan, {{late}, {early}, {even}});
    ASSERT_FALSE(FileErrorOf(run));
    EXPECT_EQ(run.tally.stamped, 1u);
    EXPECT_EQ(run.tally.withoutPhotoDate, 2u);
    EXPECT_EQ(PassedOverText(request.mode, run.tally.withoutPhotoDate),
              "2 Dateien waren nicht nach der Änderung erstellt und blieben unverändert.");

    // The creation record keeps 100 ns steps: the last write's, cut to them.
    EXPECT_EQ(ReadTimes(late).creation, (PreciseTime{kBefore + 7, 987654300}));
    EXPECT_EQ(HeldBy(late).access, before[late].access);
    EXPECT_EQ(HeldBy(late).write, before[late].write);
    for (const std::string& path : {early, even}) {
        EXPECT_EQ(HeldBy(path).creationRecord, before[path].creationRecord) << path;
        EXPECT_EQ(HeldBy(path).write, before[path].write) << path;
    }
    ExpectUndoneAsBefore(before);
}

}  // namespace
}  // namespace chronak::test
