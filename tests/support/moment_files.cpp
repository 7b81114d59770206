/*
 * Builds a folder of sample images, movies and text files with external tools, and records beside
 * each the source and moment expected of it. The constructor makes a file, adds its expectation,
 * and repeats this through the set. Only at the end does it delete the tools' log and give every
 * recorded file its old times, since any later write would move them again.
 */
#include "tests/support/moment_files.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace chronak::test {

namespace {

constexpr std::int64_t kOriginal = 1563089405;  // 2019-07-14 09:30:05 in Berlin (summer time)
constexpr std::int64_t kTaken = 1686832215;     // 2023-06-15 14:30:15 in Berlin, 12:30:15 UTC
constexpr std::int64_t kDayAt8 = 1686808800;    // 2023-06-15 08:00:00 in Berlin

// The assertion leaves only this function: the test is marked as failed, but the constructor goes
// on to its next step.
void Run(const std::vector<std::string>& argv, const std::string& log)
{
    ASSERT_EQ(RunProcess(argv, log), 0) << argv.front() << ": " << ReadFile(log);
}

}  // namespace

std::string MomentFileSet::MissingTool()
{
    for (const char* tool : {"convert", "exiv2", "ffmpeg"}) {
        if (FindProgram(tool).empty()) {
            return std::string(tool) + " is missing (packages imagemagick, exiv2, ffmpeg): no files to make";
        }
    }
    return {};
}

MomentFileSet::MomentFileSet(const std::string& folder) : m_folder(folder)
{
    const std::string convert = FindProgram("convert");
    const std::string exiv2 = FindProgram("exiv2");
    const std::string ffmpeg = FindProgram("ffmpeg");
    const std::string log = folder + "/.log";
    const auto image = [&](const std::string& name) { Run({convert, "-size", "8x8", "xc:red", folder + "/" + name}, log); };
    const auto movie = [&](const std::string& name, const std::string& created) {
        // The creation time is passed with a Z, so it is UTC: 12:30:15Z is kTaken, whatever zone
        // is in force.
        Run({ffmpeg, "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:duration=1:rate=5",
             "-c:v", "mpeg4", "-metadata", "creation_time=" + created, folder + "/" + name},
            log);
    };

    image("photo.jpg");
    Run({exiv2, "-M", "set Exif.Photo.DateTimeOriginal 2019:07:14 09:30:05", folder + "/photo.jpg"}, log);
    Add("photo.jpg", "Metadaten", kOriginal);
    // A name with a date, and metadata with another: the order decides.
    image("IMG_20230615_143015.jpg");
    // The Exif date carries no zone. Read as Berlin summer time, 09:30:05 is 07:30:05 UTC, which
    // is kOriginal, while the name alone would give kTaken.
    Run({exiv2, "-M", "set Exif.Photo.DateTimeOriginal 2019:07:14 09:30:05", folder + "/IMG_20230615_143015.jpg"}, log);
    Add("IMG_20230615_143015.jpg", "Metadaten", kOriginal);
    movie("clip.mp4", "2023-06-15T12:30:15Z");
    Add("clip.mp4", "Video", kTaken);
    movie("clip.mov", "2023-06-15T12:30:15Z");
    Add("clip.mov", "Video", kTaken);
    // Takeout's export: the photo without Exif, its sidecar beside it.
    image("export.jpg");
    WriteFile(folder + "/export.jpg.supplemental-metadata.json",
              R"({"title": "export.jpg", "photoTakenTime": {"timestamp": "1686832215", "formatted": "15.06.2023"}})");
    Add("export.jpg", "Begleitdatei", kTaken);
    // The sidecar dates its photo, not itself, so it is expected to have no source.
    Add("export.jpg.supplemental-metadata.json", "", 0);
    image("PXL_20230615_123015123.jpg");
    // The Pixel names its files in UTC, to the millisecond.
    Add("PXL_20230615_123015123.jpg", "Dateiname", kTaken, 123000000);
    image("Screenshot_20230615-143015.png");
    // This name is read as local time: 14:30:15 in Berlin is 12:30:15 UTC, the same kTaken as
    // above but without a fraction.
    Add("Screenshot_20230615-143015.png", "Dateiname", kTaken);
    image("IMG-20230615-WA0001.jpg");
    // The name gives a day and no time, so 08:00:00 is filled in, matching kDayTime.
    Add("IMG-20230615-WA0001.jpg", "Dateiname", kDayAt8);
    image("undated.jpg");
    Add("undated.jpg", "", 0);
    // A date inside plain text is no source.
    WriteFile(folder + "/notes.txt", "2023-06-15 14:30:15");
    Add("notes.txt", "", 0);
    ::unlink(log.c_str());
    // Old times with nanoseconds, the last access before the last write, so that a read would move it.
    for (const MomentFile& file : m_files) {
        SetTimes(folder + "/" + file.name, kOld, 123456789, kOld + 7, 987654321);
    }
}

// Only notes the expectation. The file must exist by the end of the constructor, which sets times
// on every name noted here.
void MomentFileSet::Add(const std::string& name, const std::string& source, std::int64_t moment, std::int32_t nanos)
{
    m_files.push_back({name, source, moment, nanos});
}

}  // namespace chronak::test
