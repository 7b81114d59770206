// Movies made here with ffmpeg, read through a descriptor as the engine reads them: MP4, MOV, 3GP
// and M4V, the movie before and after its media, Apple's dated key, times before 1970 and after
// 2038 (ffmpeg writes only the 32 bits of version 0, up to 2040; version 1 is made by hand beside);
// and no read ever reaches into the media data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/media_boxes.h"
#include "tests/sources/descriptor_bytes.h"
#include "tests/sources/recorded_reads.h"
#include "tests/sources/source_printers.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

using namespace chronak::test;

constexpr std::int64_t kTaken = 1686832215;  // 2023-06-15 12:30:15 UTC

class MediaFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (m_ffmpeg.empty()) {
            GTEST_SKIP() << "ffmpeg is missing (package ffmpeg): no movies to make";
        }
    }

    // A second of a test picture in the file name, with the options given; fails the test where
    // ffmpeg fails.
    std::string Make(const std::string& name, const std::vector<std::string>& options)
    {
        std::vector<std::string> argv = {m_ffmpeg, "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                         "testsrc=size=128x96:duration=1:rate=10", "-c:v", "mpeg4"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(m_dir / name);
        EXPECT_EQ(RunProcess(argv, m_dir / (name + ".log")), 0) << ReadFile(m_dir / (name + ".log"));
        return m_dir / name;
    }

    TempDir m_dir;
    std::string m_ffmpeg = FindProgram("ffmpeg");
};

// Where the content of the first media data box lies; ffmpeg writes one.
std::pair<std::uint64_t, std::uint64_t> MediaData(const std::string& content)
{
    const std::size_t type = content.find("mdat");
    EXPECT_NE(type, std::string::npos);
    EXPECT_GE(type, 4u);
    const auto size = static_cast<std::uint64_t>(static_cast<unsigned char>(content[type - 4])) << 24 |
                      static_cast<std::uint64_t>(static_cast<unsigned char>(content[type - 3])) << 16 |
                      static_cast<std::uint64_t>(static_cast<unsigned char>(content[type - 2])) << 8 |
                      static_cast<unsigned char>(content[type - 1]);
    return {type + 4, type - 4 + size};
}

TEST_F(MediaFiles, TheMovieSaysWhenItWasMadeAndTheMediaIsNeverRead)
{
    struct Case {
        std::string name;
        std::vector<std::string> options;
        SourceReading<NoMediaMoment> expected;
    };
    const auto at = [](std::int64_t seconds) { return SourceReading<NoMediaMoment>(SourceMoment{Instant{seconds, 0}}); };
    const Case cases[] = {
        {"movie.mp4", {"-metadata", "creation_time=2023-06-15T12:30:15Z"}, at(kTaken)},
        {"faststart.mp4", {"-movflags", "+faststart", "-metadata", "creation_time=2023-06-15T12:30:15Z"}, at(kTaken)},
        {"movie.mov", {"-metadata", "creation_time=2023-06-15T12:30:15Z"}, at(kTaken)},
        {"phone.3gp", {"-metadata", "creation_time=2023-06-15T12:30:15Z"}, at(kTaken)},
        {"movie.m4v", {"-f", "ipod", "-metadata", "creation_time=2023-06-15T12:30:15Z"}, at(kTaken)},
        {"apple.mov",
         {"-movflags", "use_metadata_tags", "-metadata", "com.apple.quicktime.creationdate=2023-06-15T16:30:15+0200",
          "-metadata", "creation_time=2023-06-15T12:30:15Z"},
         at(kTaken + 7200)},
        {"1965.mp4", {"-metadata", "creation_time=1965-03-01T09:00:00Z"}, at(-152636400)},
        {"2039.mp4", {"-metadata", "creation_time=2039-06-15T12:00:00Z"}, at(2191752000)},
        {"undated.mp4", {"-map_metadata", "-1"}, NoMediaMoment::NoCreationTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.options);
        DescriptorBytes file(path);
        ASSERT_TRUE(file.opened());
        RecordedReads reads(file);
        EXPECT_EQ(ReadMediaCreation(reads), c.expected);
        const auto [mediaBegin, mediaEnd] = MediaData(ReadFile(path));
        ASSERT_GT(mediaEnd, mediaBegin + 1000);
        for (const RecordedReads::Read& read : reads.reads()) {
            EXPECT_TRUE(read.offset + read.size <= mediaBegin || read.offset >= mediaEnd)
                << read.size << " bytes at " << read.offset << " in media data from " << mediaBegin << " to " << mediaEnd;
        }
        EXPECT_LT(reads.asked(), 1000u);
    }
}

TEST_F(MediaFiles, ACameraThatStoredLocalTimeGivesAWallClockReading)
{
    DescriptorBytes file(Make("camera.mp4", {"-metadata", "creation_time=2023-06-15T14:30:15Z"}));
    EXPECT_EQ(ReadMediaCreation(file, MediaReadOptions{.headerInLocalTime = true}),
              (SourceMoment{WallClockReading{{2023, 6, 15}, 14, 30, 15, 0}}));
}

TEST_F(MediaFiles, APhotoIsNoMovie)
{
    const std::string photo = m_dir / "photo.jpg";
    ASSERT_EQ(RunProcess({m_ffmpeg, "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=64x64",
                          "-frames:v", "1", photo}),
              0);
    DescriptorBytes file(photo);
    RecordedReads reads(file);
    EXPECT_EQ(ReadMediaCreation(reads), NoMediaMoment::NotMovieFile);
    EXPECT_EQ(reads.asked(), 8u);
}

}  // namespace
}  // namespace chronak
