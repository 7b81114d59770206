#include "stamp/file_find.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/api/file_system.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/api/win_errors.h"
#include "tests/support/test_support.h"

namespace chronak {
namespace {

using faults::FaultyFileSystem;
using faults::FsOp;

// Every entry once, the last included, as (name -> is a dot entry, is a folder, full path).
struct Seen {
    bool dots;
    bool folder;
    std::string path;
    // Lets whole maps of entries be compared in one expectation.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// The finder must have been started successfully, because the loop records an entry after its
// first advance without asking whether there is one.
std::map<std::string, Seen> ListAll(CFileFind& finder)
{
    std::map<std::string, Seen> seen;
    bool more = true;
    while (more) {
        // FALSE marks the last entry, not the end after it: for three entries the answers are
        // TRUE, TRUE, FALSE, and the third must still be read. Stopping at FALSE before reading
        // would lose it.
        more = finder.FindNextFile() != FALSE;
        // Looked up before the assignment below, which would silently overwrite a repeated name.
        EXPECT_EQ(seen.count(finder.GetFileName()), 0u) << finder.GetFileName();
        seen[finder.GetFileName()] = {finder.IsDots() != FALSE,
                                      finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) != FALSE,
                                      finder.GetFilePath()};
    }
    return seen;
}

TEST(FileFind, GivesEveryEntryOnceWithDotsFoldersAndFullPaths)
{
    test::TempDir dir;
    for (const char* name : {"file", "...", ".x", "..y"}) {
        test::WriteFile(dir / name, "x");
    }
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (dir / "link").c_str()), 0);
    const std::map<std::string, Seen> expected = {
        {".", {true, true, dir / "."}},       {"..", {true, true, dir / ".."}},
        {"file", {false, false, dir / "file"}}, {"...", {false, false, dir / "..."}},
        {".x", {false, false, dir / ".x"}},     {"..y", {false, false, dir / "..y"}},
        {"sub", {false, true, dir / "sub"}},    {"link", {false, false, dir / "link"}},
    };
    for (const std::string& pattern : {dir / "*.*", dir.path() + "//*.*", dir / "sub/../*.*"}) {
        SCOPED_TRACE(pattern);
        CFileFind finder(DefaultFileSystem());
        ASSERT_TRUE(finder.FindFile(pattern));
        EXPECT_EQ(finder.GetRoot(), dir.path());
        EXPECT_EQ(ListAll(finder), expected);
        EXPECT_FALSE(finder.FindNextFile()) << "no entry after the last";
    }
}

TEST(FileFind, TheRootOfTheNamespaceGivesPathsWithOneSeparator)
{
    CFileFind finder(DefaultFileSystem());
    ASSERT_TRUE(finder.FindFile("//*.*"));
    EXPECT_EQ(finder.GetRoot(), "/");
    for (const auto& [name, seen] : ListAll(finder)) {
        EXPECT_EQ(seen.path, "/" + name);
    }
}

TEST(FileFind, AFailedStartAnswersNoWithTheListingsErrorAndHoldsNothing)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    const int descriptors = test::OpenDescriptorCount();
    struct Case {
        std::string pattern;
        DWORD code;
    };
    const Case cases[] = {
        {dir / "missing/*.*", ERROR_FILE_NOT_FOUND},
        {dir / "file/*.*", ERROR_PATH_NOT_FOUND},
        {dir.path() + "/" + std::string(5000, 'n') + "/*.*", ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        CFileFind finder(DefaultFileSystem());
        SetLastError(0);
        EXPECT_FALSE(finder.FindFile(c.pattern));
        EXPECT_EQ(GetLastError(), c.code) << c.pattern.substr(0, 80);
        EXPECT_FALSE(finder.FindNextFile());
        EXPECT_FALSE(finder.IsDots());
        EXPECT_FALSE(finder.MatchesMask(FILE_ATTRIBUTE_DIRECTORY));
    }
    // Listed, but the absolute form does not fit: closed again, and named invalid.
    FaultyFileSystem fs;
    fs.FailAt(FsOp::FullPathName, 1, ERROR_FILENAME_EXCED_RANGE);
    {
        CFileFind finder(fs);
        EXPECT_FALSE(finder.FindFile(dir / "*.*"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        EXPECT_EQ(fs.Calls(FsOp::FindClose), 1u);
    }
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
}

TEST(FileFind, ReleaseClosesTheListingAndANewStartReleasesTheOldOne)
{
    test::TempDir dir;
    test::WriteFile(dir / "file", "x");
    const int descriptors = test::OpenDescriptorCount();
    FaultyFileSystem fs;
    {
        CFileFind finder(fs);
        ASSERT_TRUE(finder.FindFile(dir / "*.*"));
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors + 1);
        ASSERT_TRUE(finder.FindFile(dir / "*.*"));
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors + 1);
        finder.FindNextFile();
        finder.Close();
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
        EXPECT_FALSE(finder.FindNextFile());
        EXPECT_EQ(finder.GetFileName(), "");
        ASSERT_TRUE(finder.FindFile(dir / "*.*"));
    }
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
    EXPECT_EQ(fs.Calls(FsOp::FindClose), 3u);
}

}  // namespace
}  // namespace chronak
