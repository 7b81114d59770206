// Google Takeout's sidecars: which one belongs to a photo among the names of its folder, and the
// moment a sidecar's text records, also where the text is hostile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sources/takeout_sidecar.h"
#include "tests/sources/recorded_reads.h"
#include "tests/sources/source_printers.h"

namespace chronak {
namespace {

using chronak::test::BytesOf;

// Checks the two steps from a photo to the moment its sidecar records. FindTakeoutSidecar picks a
// name out of the folder's names, trying forms that TakeoutSidecarCandidates lists for the photo.
// ReadTakeoutSidecar then takes the JSON, either as text or from a byte source with an upper bound
// on its size, and gives an instant or the NoSidecarMoment reason. The steps are tested apart, so
// no case needs files on disk. The constant is the moment most readable cases expect, 2023-06-15
// 12:30:15 UTC.
constexpr std::int64_t kTaken = 1686832215;

// Takes the folder by value and sorts its own copy, so the cases may list names in any order and
// the search still gets them sorted.
std::optional<std::string> SidecarIn(std::string_view photo, std::vector<std::string> folder)
{
    std::ranges::sort(folder);
    return FindTakeoutSidecar(photo, folder);
}

TEST(TakeoutSidecarName, FindsTheFileTakeoutWroteForThePhoto)
{
    struct Case {
        const char* what;
        std::string photo;
        std::vector<std::string> folder;
        std::optional<std::string> sidecar;
    };
    // Twenty two-byte letters and ".jpg" are 24 characters. With the 27 of
    // ".supplemental-metadata.json" that makes exactly 51 characters but 71 bytes, so a limit
    // counted in bytes would cut this name and miss the sidecar.
    const std::string umlauts = "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc"
                                "\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc\xc3\xbc.jpg";
    // The limit of 51 leaves 46 characters before ".json". IMG_20230615_143015_HDR.jpg has 27, so
    // 19 remain for ".supplemental-metad". A shortened form counts only where the full one would
    // not fit: IMG_1234.jpg needs just 39 characters, so its cut form is refused. A copy's number
    // moves behind the extension, from IMG_1234(1).jpg to IMG_1234.jpg(1).json, and must agree, or
    // a photo would get another one's date. An edited copy falls back to its original's sidecar
    // only when it has none of its own.
    const Case cases[] = {
        {"the old name", "IMG_1234.jpg", {"IMG_1234.jpg", "IMG_1234.jpg.json", "IMG_1235.jpg.json"}, "IMG_1234.jpg.json"},
        {"the new name first", "IMG_1234.jpg", {"IMG_1234.jpg.json", "IMG_1234.jpg.supplemental-metadata.json"},
         "IMG_1234.jpg.supplemental-metadata.json"},
        {"the new name cut at 51", "IMG_20230615_143015_HDR.jpg",
         {"IMG_20230615_143015_HDR.jpg.supplemental-metad.json"}, "IMG_20230615_143015_HDR.jpg.supplemental-metad.json"},
        {"cut shorter", "Screenshot_20230615-143015_Instagram.jpg", {"Screenshot_20230615-143015_Instagram.jpg.suppl.json"},
         "Screenshot_20230615-143015_Instagram.jpg.suppl.json"},
        {"the name itself cut", "PXL_20230615_143015123.PORTRAIT.ORIGINAL-1234.jpg",
         {"PXL_20230615_143015123.PORTRAIT.ORIGINAL-1234..json"}, "PXL_20230615_143015123.PORTRAIT.ORIGINAL-1234..json"},
        {"no name cut that is short enough", "IMG_1234.jpg", {"IMG_1234.jpg.supplemental-metad.json"}, std::nullopt},
        {"characters, not bytes", umlauts, {umlauts + ".supplemental-metadata.json"},
         umlauts + ".supplemental-metadata.json"},
        {"an edited copy takes its original's", "IMG_1234-edited.jpg", {"IMG_1234.jpg.json"}, "IMG_1234.jpg.json"},
        {"in German too", "IMG_1234-bearbeitet.jpg", {"IMG_1234.jpg.supplemental-metadata.json"},
         "IMG_1234.jpg.supplemental-metadata.json"},
        {"its own first", "IMG_1234-edited.jpg", {"IMG_1234.jpg.json", "IMG_1234-edited.jpg.json"},
         "IMG_1234-edited.jpg.json"},
        {"the second copy", "IMG_1234(1).jpg", {"IMG_1234.jpg.json", "IMG_1234.jpg(1).json"}, "IMG_1234.jpg(1).json"},
        {"the second copy, new name", "IMG_1234(1).jpg",
         {"IMG_1234.jpg.supplemental-metadata.json", "IMG_1234.jpg.supplemental-metadata(1).json"},
         "IMG_1234.jpg.supplemental-metadata(1).json"},
        {"the second copy never takes the first's", "IMG_1234(1).jpg", {"IMG_1234.jpg.json"}, std::nullopt},
        {"the first never takes the second's", "IMG_1234.jpg", {"IMG_1234.jpg(1).json"}, std::nullopt},
        {"an edited second copy", "IMG_1234(2)-edited.jpg", {"IMG_1234.jpg(2).json"}, "IMG_1234.jpg(2).json"},
        {"a name that is no UTF-8", "Gr\xfc\xdf" "e.jpg", {"Gr\xfc\xdf" "e.jpg.json"}, "Gr\xfc\xdf" "e.jpg.json"},
        {"none", "IMG_1234.jpg", {"IMG_1234.jpg", "IMG_1234.JPG.json", "IMG_1234.json"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SidecarIn(c.photo, c.folder), c.sidecar) << c.what;
    }
    // No candidate is longer than 51 characters, counted as UTF-8 sequences.
    for (const Case& c : cases) {
        for (const std::string& candidate : TakeoutSidecarCandidates(c.photo)) {
            // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted. For C3 BC
            // only C3 counts, which makes one character. In the name that is no UTF-8, FC and DF
            // count as one each.
            const auto characters = std::ranges::count_if(candidate, [](char b) { return (b & 0xC0) != 0x80; });
            EXPECT_LE(characters, 51) << candidate;
        }
    }
    // Keeps the two samples above exactly at the limit. If one were edited to another length, its
    // case would no longer test the cut.
    EXPECT_EQ(std::string("Screenshot_20230615-143015_Instagram.jpg.suppl.json").size(), 51u);
    EXPECT_EQ(std::string("IMG_20230615_143015_HDR.jpg.supplemental-metad.json").size(), 51u);
}

// Both arguments are pasted in as raw JSON, so a case can supply any type or a broken value.
// creationTime is written first and differs from kTaken, so a reader that simply took the first
// timestamp would be caught.
std::string Sidecar(std::string_view photoTaken, std::string_view creation = R"({"timestamp": "1600000000"})")
{
    return R"({"title": "IMG_1234.jpg", "description": "", "imageViews": "3",
  "creationTime": )" + std::string(creation) + R"(,
  "photoTakenTime": )" + std::string(photoTaken) + R"(,
  "geoData": {"latitude": 52.52, "longitude": 13.40, "altitude": 0.0},
  "people": [{"name": "Anna"}], "url": "https://photos.google.com/photo/x"})";
}

TEST(TakeoutSidecar, ReadsPhotoTakenTimeElseCreationTime)
{
    struct Case {
        const char* what;
        std::string json;
        SourceReading<NoSidecarMoment> expected;
    };
    const auto at = [](std::int64_t seconds) { return SourceReading<NoSidecarMoment>(SourceMoment{Instant{seconds, 0}}); };
    // creationTime steps in only when photoTakenTime is missing, is no object or has no timestamp.
    // A timestamp that is there but unusable is reported, not replaced by the other. The range is
    // tested at its edges: 253402300799 is the last second of 9999 and one more is out of range,
    // as is -62135596801, one second before the year 1. Text cut at 120 characters already holds a
    // whole creationTime and is still NotJson. Nesting counts the outer object: 63 arrays inside
    // it pass, 65 do not.
    const Case cases[] = {
        {"a text", Sidecar(R"({"timestamp": "1686832215", "formatted": "15.06.2023, 12:30:15 UTC"})"), at(kTaken)},
        {"a number", Sidecar(R"({"timestamp": 1686832215})"), at(kTaken)},
        {"a whole number written as a fraction", Sidecar(R"({"timestamp": 1686832215.0})"), at(kTaken)},
        {"before 1970", Sidecar(R"({"timestamp": "-152636400"})"), at(-152636400)},
        {"after 2038", Sidecar(R"({"timestamp": "4102444800"})"), at(4102444800)},
        {"the last second of 9999", Sidecar(R"({"timestamp": 253402300799})"), at(253402300799)},
        {"the creation time without photoTakenTime", R"({"creationTime": {"timestamp": "1600000000"}})", at(1600000000)},
        {"the creation time where photoTakenTime has none", Sidecar(R"({"formatted": "x"})"), at(1600000000)},
        {"the creation time where photoTakenTime is no object", Sidecar(R"("1686832215")"), at(1600000000)},
        {"neither", R"({"title": "IMG_1234.jpg", "timestamp": "1686832215"})", NoSidecarMoment::NoTimestamp},
        {"deeper down", R"({"x": {"photoTakenTime": {"timestamp": "1686832215"}}})", NoSidecarMoment::NoTimestamp},
        {"in an array", R"({"photoTakenTime": [{"timestamp": "1686832215"}]})", NoSidecarMoment::NoTimestamp},
        {"after 9999", Sidecar(R"({"timestamp": "253402300800"})"), NoSidecarMoment::OutOfRange},
        {"before the year 1", Sidecar(R"({"timestamp": -62135596801})"), NoSidecarMoment::OutOfRange},
        {"past 64 bits as text", Sidecar(R"({"timestamp": "99999999999999999999999"})"), NoSidecarMoment::OutOfRange},
        {"past 64 bits as a number", Sidecar(R"({"timestamp": 18446744073709551615})"), NoSidecarMoment::OutOfRange},
        {"past any integer", Sidecar(R"({"timestamp": 1e300})"), NoSidecarMoment::OutOfRange},
        {"a fraction", Sidecar(R"({"timestamp": 1686832215.5})"), NoSidecarMoment::NotSeconds},
        {"a fraction as text", Sidecar(R"({"timestamp": "1686832215.5"})"), NoSidecarMoment::NotSeconds},
        {"other text", Sidecar(R"({"timestamp": "15.06.2023"})"), NoSidecarMoment::NotSeconds},
        {"empty text", Sidecar(R"({"timestamp": ""})"), NoSidecarMoment::NotSeconds},
        {"a sign alone", Sidecar(R"({"timestamp": "-"})"), NoSidecarMoment::NotSeconds},
        {"blanks", Sidecar(R"({"timestamp": " 1686832215"})"), NoSidecarMoment::NotSeconds},
        {"true", Sidecar(R"({"timestamp": true})"), NoSidecarMoment::WrongType},
        {"null", Sidecar(R"({"timestamp": null})"), NoSidecarMoment::WrongType},
        {"an object", Sidecar(R"({"timestamp": {"seconds": 1686832215}})"), NoSidecarMoment::WrongType},
        {"an array", Sidecar(R"({"timestamp": [1686832215]})"), NoSidecarMoment::WrongType},
        {"photoTakenTime's broken one is not passed over", Sidecar(R"({"timestamp": "x"})"), NoSidecarMoment::NotSeconds},
        {"an array at the top", R"([{"photoTakenTime": {"timestamp": "1686832215"}}])", NoSidecarMoment::NotAnObject},
        {"a number at the top", "1686832215", NoSidecarMoment::NotAnObject},
        {"empty", "", NoSidecarMoment::NotJson},
        {"cut short", Sidecar(R"({"timestamp": "1686832215"})").substr(0, 120), NoSidecarMoment::NotJson},
        {"two texts", R"({"photoTakenTime": {"timestamp": "1686832215"}} {})", NoSidecarMoment::NotJson},
        {"no UTF-8", "{\"title\": \"Gr\xfc\xdf" "e\", \"photoTakenTime\": {\"timestamp\": \"1686832215\"}}",
         NoSidecarMoment::NotJson},
        {"a NUL", std::string(R"({"photoTakenTime": {"timestamp": "16868)") + '\0' + R"(32215"}})",
         NoSidecarMoment::NotJson},
        {"deep", std::string(100000, '[') + std::string(100000, ']'), NoSidecarMoment::NotJson},
        {"deep inside", R"({"photoTakenTime": {"timestamp": "1686832215"}, "x": )" + std::string(65, '[') +
                            std::string(65, ']') + "}",
         NoSidecarMoment::NotJson},
        {"nested as deep as allowed", R"({"photoTakenTime": {"timestamp": "1686832215"}, "x": )" + std::string(63, '[') +
                                          std::string(63, ']') + "}",
         at(kTaken)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadTakeoutSidecar(c.json), c.expected) << c.what;
    }
}

TEST(TakeoutSidecar, ReadsAFileUpToItsBound)
{
    const std::string json = Sidecar(R"({"timestamp": "1686832215"})");
    MemoryBytes file(BytesOf(json));
    EXPECT_EQ(ReadTakeoutSidecar(file), (SourceMoment{Instant{kTaken, 0}}));
    // The bound is inclusive: a file of exactly that size is read, and one byte less room makes it
    // TooLarge.
    EXPECT_EQ(ReadTakeoutSidecar(file, json.size()), (SourceMoment{Instant{kTaken, 0}}));
    EXPECT_EQ(ReadTakeoutSidecar(file, json.size() - 1), NoSidecarMoment::TooLarge);

    // A file larger than the bound is read only up to one byte past it.
    const std::string huge = json + std::string(3 << 20, ' ');
    MemoryBytes hugeFile(BytesOf(huge));
    test::RecordedReads reads(hugeFile);
    EXPECT_EQ(ReadTakeoutSidecar(reads), NoSidecarMoment::TooLarge);
    // The one extra byte is what tells a file that just fits from one that goes on. An exact sum
    // also shows that nothing was requested twice.
    EXPECT_EQ(reads.asked(), kSidecarMostBytes + 1);
    // Fills the text up to exactly 2 MiB, 2097152 bytes, and passes the same number as the bound,
    // so a large file at its limit must still be read whole and give its moment.
    const std::string padded = json + std::string((2 << 20) - json.size(), ' ');
    MemoryBytes spaced(BytesOf(padded));
    EXPECT_EQ(ReadTakeoutSidecar(spaced, 2 << 20), (SourceMoment{Instant{kTaken, 0}}));
}

}  // namespace
}  // namespace chronak
