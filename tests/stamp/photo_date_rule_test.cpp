// Aufnahmedatum on real photos: made here by ImageMagick, their date tags written by the exiv2
// program, read back through the library by the run, journaled and taken back by the undo.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/photo_metadata.h"
#include "stamp/photo_date_rule.h"
#include "stamp/target_rule.h"
#include "tests/stamp/walk_fixture.h"

namespace chronak::test {
namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

const char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
const char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";

PreciseTime CreationOf(const std::string& path)
{
    FindData entry;
    EXPECT_TRUE(DefaultFileSystem().FindEntry(nullptr, path, entry)) << path;
    return TimesOf(entry).creation;
}

class PhotoDateTest : public RuleRunTest {
protected:
    std::string convert = FindProgram("convert");
    std::string exiv2 = FindProgram("exiv2");

    void SetUp() override
    {
        RuleRunTest::SetUp();
        if (convert.empty() || exiv2.empty()) {
            GTEST_SKIP() << "ImageMagick's convert or the exiv2 program is missing: no photos to make";
        }
    }

    // An image in the format of the name's extension (8x8 unless told), with the tags set, and
    // times of its own with nanoseconds (last access before last write, so that a read would
    // move it).
    void MakePhoto(const std::string& path, const Tags& tags, const std::string& size = "8x8")
    {
        ASSERT_EQ(RunProcess({convert, "-size", size, "xc:red", path}), 0) << path;
        for (const auto& [key, value] : tags) {
            ASSERT_EQ(RunProcess({exiv2, "-M", "set " + key + " " + value, path}), 0) << path << " " << key;
        }
        SetTimes(path, kOld, 123456789, kOld + 7, 987654321);
    }

    // A journaled run of the rule over a folder, its own files only, as the folder command runs.
    static RunResult RunOverFolder(StampPlan& plan, const std::string& folder)
    {
        return RunPlan(plan, {{folder, RunPath::Kind::Folder}});
    }
};

// Each photo of a folder gets its recorded moment, as local time of the zone in force or at the
// offset it records; a file without a readable date, a link, a FIFO are passed over and counted,
// and none of them is touched. The undo gives every file its times back.
TEST_F(PhotoDateTest, EachPhotoGetsItsRecordedMomentAndTheOthersArePassedOver)
{
    struct Zone {
        const char* tz;
        std::int64_t localOriginal;   // 2019:07:14 09:30:05 in that zone (summer time)
        std::int64_t localDigitized;  // 2018:01:02 03:04:05 (winter time)
    };
    const Zone zones[] = {{kBerlin, 1563089405, 1514858645}, {kNewYork, 1563111005, 1514880245}};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        const ScopedTimeZone inZone(zone.tz);
        const TempDir folder(dir.path());
        const std::string original = "Exif.Photo.DateTimeOriginal";
        MakePhoto(folder / "local.jpg", {{original, "2019:07:14 09:30:05"}});
        MakePhoto(folder / "offset.jpg", {{original, "2019:07:14 09:30:05"}, {"Exif.Photo.OffsetTimeOriginal", "+05:00"}});
        MakePhoto(folder / "digitized.tif", {{"Exif.Photo.DateTimeDigitized", "2018:01:02 03:04:05"}});
        MakePhoto(folder / "local.png", {{original, "2019:07:14 09:30:05"}});
        MakePhoto(folder / "none.jpg", {});
        MakePhoto(folder / "zero.jpg", {{original, "0000:00:00 00:00:00"}});
        // Cut off in its Exif block: a broken photo, not a failure of the run.
        const std::string whole = ReadFile(folder / "local.jpg");
        WriteFile(folder / "truncated.jpg", whole.substr(0, 40));
        WriteFile(folder / "notes.txt", "2019:07:14 09:30:05");
        // The link's target is stamped as itself; through the link nothing is read or written.
        ASSERT_EQ(::symlink("local.jpg", (folder / "link.jpg").c_str()), 0);
        ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
        for (const char* name : {"truncated.jpg", "notes.txt", "fifo"}) {
            SetTimes(folder / name, kOld, 5, kOld, 6);
        }
        std::map<std::string, HeldTimes> before;
        for (const char* name : {"local.jpg", "offset.jpg", "digitized.tif", "local.png", "none.jpg", "zero.jpg",
                                 "truncated.jpg", "notes.txt", "link.jpg", "fifo"}) {
            before[folder / name] = HeldBy(folder / name);
        }

        const PhotoDateRule rule;
        StampPlan plan(rule, TimeChoice{});
        const RunResult run = RunOverFolder(plan, folder.path());
        const std::optional<CFileException> failure = FileErrorOf(run);
        ASSERT_FALSE(failure) << failure->m_strFileName;
        EXPECT_EQ(run.tally.stamped, 4u);
        EXPECT_EQ(run.tally.withoutPhotoDate, 6u);
        EXPECT_FALSE(run.tally.unreached.Any());

        const std::pair<const char*, std::int64_t> stamped[] = {{"local.jpg", zone.localOriginal},
                                                                {"offset.jpg", 1563078605},
                                                                {"digitized.tif", zone.localDigitized},
                                                                {"local.png", zone.localOriginal}};
        for (const auto& [name, instant] : stamped) {
            const HeldTimes after = HeldBy(folder / name);
            EXPECT_EQ(after.access, (PreciseTime{instant, 0})) << name;
            EXPECT_EQ(after.write, (PreciseTime{instant, 0})) << name;
            EXPECT_EQ(CreationOf(folder / name), (PreciseTime{instant, 0})) << name;
        }
        for (const char* name : {"none.jpg", "zero.jpg", "truncated.jpg", "notes.txt", "link.jpg", "fifo"}) {
            EXPECT_EQ(HeldBy(folder / name), before[folder / name]) << name << " touched";
        }
        ExpectUndoneAsBefore(before);
    }
}

// Each subset of the three times: the chosen ones get the photo's moment, the others keep their
// value to the nanosecond (the read of the photo moves no last-access time), and the undo gives
// every file back what it had.
TEST_F(PhotoDateTest, EachSubsetOfTheTimesSetsThoseAndLeavesTheOthers)
{
    const PreciseTime moment{1563078605, 0};
    for (const NamedTimeChoice& c : kEverySubsetOfTheTimes) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".jpg");
        MakePhoto(path, {{"Exif.Photo.DateTimeOriginal", "2019:07:14 09:30:05"},
                         {"Exif.Photo.OffsetTimeOriginal", "+05:00"}});
        const HeldTimes before = HeldBy(path);
        const PreciseTime creationBefore = CreationOf(path);
        const PhotoDateRule rule;
        StampPlan plan(rule, c.chosen);
        ASSERT_FALSE(RunOverFiles(plan, {path}));

        const HeldTimes after = HeldBy(path);
        EXPECT_EQ(after.access, c.chosen.lastAccess ? moment : before.access);
        EXPECT_EQ(after.write, c.chosen.lastWrite ? moment : before.write);
        EXPECT_EQ(CreationOf(path), c.chosen.creation ? moment : creationBefore);
        if (!c.chosen.creation) {
            EXPECT_EQ(after.creationRecord, before.creationRecord);
        }
        ExpectUndoneAsBefore({{path, before}});
    }
}

// A recorded date the run cannot store refuses its file as a shift out of range does: the file
// stays as it was, the run ends there, files before it keep their moment, and the undo takes
// them back. The last second before 1601 in UTC, the first a file time cannot hold, is such a
// date like any other, in every zone.
TEST_F(PhotoDateTest, ADateOutsideTheStorableSpanEndsTheRunAtThatFile)
{
    struct Case {
        const char* tz;
        Tags tags;
    };
    const std::string original = "Exif.Photo.DateTimeOriginal";
    const Case cases[] = {
        {"UTC0", {{original, "0001:01:01 00:00:00"}}},
        {"UTC0", {{original, "1500:06:15 12:00:00"}, {"Exif.Photo.OffsetTimeOriginal", "+00:00"}}},
        // The zero of a file time, which stands for none.
        {"UTC0", {{"Exif.Photo.DateTimeDigitized", "1601:01:01 00:00:00"}}},
        // 1600-12-31 23:59:59 UTC, read as local time.
        {"UTC0", {{original, "1600:12:31 23:59:59"}}},
        {kBerlin, {{original, "1601:01:01 00:59:59"}}},
        {kNewYork, {{original, "1600:12:31 18:59:59"}}},
        {"UTC0", {{original, "1600:12:31 23:59:59"}, {"Exif.Photo.OffsetTimeOriginal", "+00:00"}}},
        {kBerlin, {{original, "1601:01:01 00:59:59"}, {"Exif.Photo.OffsetTimeOriginal", "+01:00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.tags.front().second);
        const ScopedTimeZone inZone(c.tz);
        const TempDir folder(dir.path());
        // At its offset, so that it names the one instant in every zone.
        MakePhoto(folder / "first.jpg", {{original, "2019:07:14 09:30:05"}, {"Exif.Photo.OffsetTimeOriginal", "+02:00"}});
        MakePhoto(folder / "far.jpg", c.tags);
        MakePhoto(folder / "later.jpg", {{"Exif.Photo.DateTimeOriginal", "2019:07:14 09:30:05"}});
        std::map<std::string, HeldTimes> before;
        for (const char* name : {"first.jpg", "far.jpg", "later.jpg"}) {
            before[folder / name] = HeldBy(folder / name);
        }
        const PhotoDateRule rule;
        StampPlan plan(rule, TimeChoice{});
        const auto failure = RunOverFiles(plan, {folder / "first.jpg", folder / "far.jpg", folder / "later.jpg"});
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->m_cause, CFileException::timeOutOfRange);
        EXPECT_EQ(HeldBy(folder / "first.jpg").write, (PreciseTime{1563089405, 0}));
        EXPECT_EQ(HeldBy(folder / "far.jpg"), before[folder / "far.jpg"]);
        EXPECT_EQ(HeldBy(folder / "later.jpg"), before[folder / "later.jpg"]);
        ExpectUndoneAsBefore(before);
    }
}

// The undo's question names the run as what it was.
TEST_F(PhotoDateTest, TheUndoQuestionNamesTheRule)
{
    MakePhoto(dir / "photo.jpg", {{"Exif.Photo.DateTimeOriginal", "2019:07:14 09:30:05"}});
    const PhotoDateRule rule;
    StampPlan plan(rule, TimeChoice{false, true, false});
    ASSERT_FALSE(RunOverFiles(plan, {dir / "photo.jpg"}));
    const auto boxes = Undo();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.front().text.find("\nAufnahmedatum\n1 Datei\nWelche Zeiten: Geändert"), std::string::npos)
        << boxes.front().text;
}

// A PNG's chunks, with the text chunks that hold its Exif moved behind its image data: a PNG may
// carry them anywhere before its end.
std::string WithTextChunksLast(const std::string& png)
{
    std::string head = png.substr(0, 8);
    std::string text;
    std::string end;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto byte = [&png](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])); };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        const std::string chunk = png.substr(at, 12 + length);
        const std::string type = png.substr(at + 4, 4);
        (type == "zTXt" || type == "tEXt" || type == "iTXt" ? text : type == "IEND" ? end : head) += chunk;
        at += 12 + length;
    }
    return head + text + end;
}

// A PNG may carry its text chunks behind its image data: the reader seeks over the data to them.
TEST_F(PhotoDateTest, AnExifBlockBehindTheFirstMiBIsFound)
{
    const std::string made = dir / "made.png";
    ASSERT_EQ(RunProcess({convert, "-size", "700x700", "-depth", "16", "plasma:", made}), 0);
    ASSERT_EQ(RunProcess({exiv2, "-M", "set Exif.Photo.DateTimeOriginal 2019:07:14 09:30:05", made}), 0);
    const std::string moved = WithTextChunksLast(ReadFile(made));
    ASSERT_GT(moved.size(), 3u << 20 >> 1);
    WriteFile(dir / "late.png", moved);
    PhotoDateTags tags;
    EXPECT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, dir / "late.png", tags));
    EXPECT_EQ(tags.original, "2019:07:14 09:30:05");
}

// A kind of photo file and how it is made here: by ImageMagick with the exiv2 program writing its
// tags, or, for the ISO-media formats the exiv2 program cannot write into, by libheif's heif-enc
// from a JPEG whose Exif it carries over.
struct PhotoKind {
    const char* extension;
    bool encodedFromJpeg;
};

void PrintTo(const PhotoKind& kind, std::ostream* out)
{
    *out << kind.extension;
}

class PhotoKindTest : public PhotoDateTest, public ::testing::WithParamInterface<PhotoKind> {
protected:
    std::string heifEnc = FindProgram("heif-enc");

    void SetUp() override
    {
        PhotoDateTest::SetUp();
        if (!IsSkipped() && GetParam().encodedFromJpeg && heifEnc.empty()) {
            GTEST_SKIP() << "heif-enc (libheif-examples) is missing: no " << GetParam().extension << " to make";
        }
    }

    // The photo of this kind with the tags; false, and why, where this machine cannot make one.
    // Of 64x64 pixels: heif-enc tiles a smaller image in a grid, and places its Exif by a base
    // offset that Exiv2 0.27 does not add.
    bool MakeKind(const std::string& path, const Tags& tags, std::string& why)
    {
        if (!GetParam().encodedFromJpeg) {
            MakePhoto(path, tags, "64x64");
            return true;
        }
        const std::string jpeg = path + ".jpg";
        MakePhoto(jpeg, tags, "64x64");
        const std::string log = path + ".log";
        if (RunProcess({heifEnc, jpeg, "-o", path}, log) != 0) {
            why = "heif-enc cannot write " + std::string(GetParam().extension) + " here: " + ReadFile(log);
            return false;
        }
        ::unlink(jpeg.c_str());
        ::unlink(log.c_str());
        SetTimes(path, kOld, 123456789, kOld + 7, 987654321);
        return true;
    }
};

// Each kind: DateTimeOriginal before DateTimeDigitized, each as local time or at the offset its
// own tag records; every file gets its moment as all three times, and the undo takes them back.
TEST_P(PhotoKindTest, EachKindGivesTheMomentItRecords)
{
    const ScopedTimeZone inZone(kBerlin);
    const std::string original = "Exif.Photo.DateTimeOriginal";
    const std::string digitized = "Exif.Photo.DateTimeDigitized";
    struct Variant {
        const char* name;
        Tags tags;
        std::int64_t instant;
    };
    const Variant variants[] = {
        {"original", {{original, "2019:07:14 09:30:05"}, {digitized, "2018:01:02 03:04:05"}}, 1563089405},
        {"original-offset",
         {{original, "2019:07:14 09:30:05"}, {"Exif.Photo.OffsetTimeOriginal", "+05:00"}, {digitized, "2018:01:02 03:04:05"}},
         1563078605},
        {"digitized", {{digitized, "2018:01:02 03:04:05"}}, 1514858645},
        {"digitized-offset", {{digitized, "2018:01:02 03:04:05"}, {"Exif.Photo.OffsetTimeDigitized", "-05:00"}},
         1514880245},
    };
    const TempDir folder(dir.path());
    std::map<std::string, HeldTimes> before;
    for (const Variant& variant : variants) {
        const std::string path = folder / (std::string(variant.name) + "." + GetParam().extension);
        std::string why;
        if (!MakeKind(path, variant.tags, why)) {
            GTEST_SKIP() << why;
        }
        before[path] = HeldBy(path);
    }

    const PhotoDateRule rule;
    StampPlan plan(rule, TimeChoice{});
    const RunResult run = RunOverFolder(plan, folder.path());
    const std::optional<CFileException> failure = FileErrorOf(run);
    ASSERT_FALSE(failure) << failure->m_strFileName;
    EXPECT_EQ(run.tally.withoutPhotoDate, 0u);
    EXPECT_EQ(run.tally.stamped, 4u);
    for (const Variant& variant : variants) {
        const std::string path = folder / (std::string(variant.name) + "." + GetParam().extension);
        const PreciseTime moment{variant.instant, 0};
        const HeldTimes after = HeldBy(path);
        EXPECT_EQ(after.write, moment) << variant.name;
        EXPECT_EQ(after.access, moment) << variant.name;
        EXPECT_EQ(CreationOf(path), moment) << variant.name;
    }
    ExpectUndoneAsBefore(before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PhotoKindTest,
                         ::testing::Values(PhotoKind{"jpg", false}, PhotoKind{"tif", false}, PhotoKind{"png", false},
                                           PhotoKind{"webp", false}, PhotoKind{"heic", true},
                                           PhotoKind{"avif", true}),
                         [](const ::testing::TestParamInfo<PhotoKind>& info) { return std::string(info.param.extension); });

// What this thread has read through read(2) and its kin so far, as the kernel counts it.
std::uint64_t BytesReadByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/thread-self/io";
    return 0;
}

// A JPEG's segments are walked by their lengths: the Exif block behind 5 MiB of other application
// segments is found without reading them.
TEST_F(PhotoDateTest, AnExifBlockBehindOtherSegmentsIsFoundWithoutReadingThem)
{
    MakePhoto(dir / "made.jpg", {{"Exif.Photo.DateTimeOriginal", "2019:07:14 09:30:05"}});
    const std::string made = ReadFile(dir / "made.jpg");
    ASSERT_EQ(made.substr(0, 2), "\xFF\xD8");
    // APP11 segments of the largest length, filled with bytes that are no marker.
    std::string segments;
    while (segments.size() < (std::size_t{5} << 20)) {
        segments += std::string("\xFF\xEB\xFF\xFF", 4) + std::string(0xFFFF - 2, 'x');
    }
    WriteFile(dir / "behind.jpg", made.substr(0, 2) + segments + made.substr(2));

    PhotoDateTags tags;
    const std::uint64_t readBefore = BytesReadByThisThread();
    ASSERT_TRUE(DefaultPhotoMetadata().ReadDateTags(nullptr, dir / "behind.jpg", tags));
    const std::uint64_t read = BytesReadByThisThread() - readBefore;
    EXPECT_EQ(tags.original, "2019:07:14 09:30:05");
    EXPECT_LT(read, std::uint64_t{1} << 20) << "read " << read << " bytes of " << segments.size() + made.size();
}

// The reader is the platform's part: put in through its scope, it is asked for each file through
// the listing of the folder the file lies in, by the file's path, once; what it answers is read as
// any file's tags are.
TEST(PhotoDateSeam, TheRuleAsksTheReaderInForceForEachFileThroughItsFolder)
{
    struct Answers final : IPhotoMetadata {
        std::map<std::string, PhotoDateTags> tags;
        std::vector<std::pair<bool, std::string>> asked;  // a folder given, the path
        bool ReadDateTags(HANDLE folder, const std::string& path, PhotoDateTags& found) override
        {
            asked.emplace_back(folder != nullptr, path);
            const auto it = tags.find(path.substr(path.rfind('/') + 1));
            found = it == tags.end() ? PhotoDateTags{} : it->second;
            return it != tags.end();
        }
    } answers;
    answers.tags["good"] = {"2019:07:14 09:30:05", "+05:00", std::nullopt, std::nullopt};
    answers.tags["hostile"] = {"2019:07:14 09:30:05\n2020", std::nullopt, "9999:99:99 99:99:99", "+99:99"};
    const ScopedPhotoMetadata scope(answers);
    const TempDir dir;
    const ScopedTimeZone tz(kBerlin);
    for (const char* name : {"good", "hostile", "unknown"}) {
        test::MakeFile(dir / name);
    }
    const PhotoDateRule rule;
    StampPlan plan(rule, TimeChoice{false, true, false},
                   [](const std::string&, const FileTimes&, std::optional<MomentSource>) {});
    std::vector<std::pair<std::string, FileTimes>> shown;
    StampPlan preview(rule, TimeChoice{false, true, false},
                      [&shown](const std::string& path, const FileTimes& target, std::optional<MomentSource>) {
                          shown.emplace_back(path, target);
                      });
    const RunResult run = RunPlan(preview, {{dir.path(), RunPath::Kind::Folder}});

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, dir / "good");
    EXPECT_EQ(shown[0].second.lastWrite, (PreciseTime{1563078605, 0}));
    EXPECT_EQ(run.tally.withoutPhotoDate, 2u);
    ASSERT_EQ(answers.asked.size(), 3u);
    for (const auto& [throughFolder, path] : answers.asked) {
        EXPECT_TRUE(throughFolder) << path;
        EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u) << path;
    }
    EXPECT_EQ(LStat(dir / "good").st_mtime, kOld);  // a preview changes nothing
}

}  // namespace
}  // namespace chronak::test
