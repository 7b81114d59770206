/*
 * Checks that filling a selection buffer and splitting it again give the same paths. The buffer
 * holds either one full path or a folder followed by names, each ended by a zero byte, with one
 * more zero closing the list. Handwritten buffers test the splitter alone; the later tests fill a
 * buffer, then compare its bytes or split it back.
 */
#include "ui/selection_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chronak {
namespace {

std::vector<std::string> SplitAll(std::span<const char> buffer)
{
    std::vector<std::string> paths;
    std::size_t position = 0;
    std::string path;
    // The position carries over between calls, so each call yields the next path until none is
    // left.
    while (SplitSelection(buffer, position, path)) {
        paths.push_back(path);
    }
    return paths;
}

std::vector<char> Raw(const std::string& content, std::size_t size = 0)
{
    std::vector<char> buffer(content.begin(), content.end());
    if (size > buffer.size()) {
        buffer.resize(size, '\0');
    }
    return buffer;
}

TEST(SplitSelection, TakesTheFormsTheDialogWrites)
{
    using namespace std::string_literals;
    // The s suffix keeps the zeros inside each literal. A folder that already ends in a slash gets
    // no second one, and a last entry without its ending zero is dropped, as "b" is in the final
    // case.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"/home/u/Bild 1.jpg\0\0"s, {"/home/u/Bild 1.jpg"}},
        {"/daten\0a\0b.txt\0c\0\0"s, {"/daten/a", "/daten/b.txt", "/daten/c"}},
        {"/\0a\0b\0\0"s, {"/a", "/b"}},
        {"/daten/\0a\0\0"s, {"/daten/a"}},
        {"/d\\x\0a\\b\0\0"s, {"/d\\x/a\\b"}},  // a backslash is part of a name
        {"\0\0"s, {}},
        {""s, {}},
        {"/no/terminator"s, {}},
        {"/folder\0name-without-end"s, {}},
        {"/folder\0a\0b"s, {"/folder/a"}},
    };
    for (const auto& [content, expected] : cases) {
        EXPECT_EQ(SplitAll(Raw(content)), expected) << content;
    }
}

TEST(FillSelectionBuffer, WritesOnePathOrFolderAndNamesExactlyAsLongAsTheyNeed)
{
    // Starts larger than needed and full of x, so leftover bytes would show: "/d/one" takes 6
    // bytes plus 2 zeros, 8 in all.
    std::vector<char> buffer(64, 'x');
    ASSERT_TRUE(FillSelectionBuffer({"/d/one"}, buffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string("/d/one\0\0", 8));
    EXPECT_EQ(SplitAll(buffer), std::vector<std::string>{"/d/one"});

    ASSERT_TRUE(FillSelectionBuffer({"/d/a", "/d/b"}, buffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string("/d\0a\0b\0\0", 8));
    ASSERT_TRUE(FillSelectionBuffer({"/a", "/b"}, buffer));
    EXPECT_EQ(SplitAll(buffer), (std::vector<std::string>{"/a", "/b"}));
    // The doubled slash has to survive the round trip, although the splitter adds no slash after a
    // folder that ends in one.
    ASSERT_TRUE(FillSelectionBuffer({"/d//a", "/d//b"}, buffer));
    EXPECT_EQ(SplitAll(buffer), (std::vector<std::string>{"/d//a", "/d//b"}));

    // Nothing of an earlier, longer selection is left behind a shorter one, or behind a refusal.
    ASSERT_TRUE(FillSelectionBuffer({"/daten/" + std::string(300, 'n')}, buffer));
    ASSERT_TRUE(FillSelectionBuffer({"/d/a", "/d/b"}, buffer));
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_FALSE(FillSelectionBuffer({"/d/a", "/e/b"}, buffer));
    EXPECT_TRUE(buffer.empty());

    EXPECT_FALSE(FillSelectionBuffer({}, buffer));
    // All names share the one folder entry, so a path from a subfolder is refused.
    EXPECT_FALSE(FillSelectionBuffer({"/d/a", "/d/sub/b"}, buffer));
    // A zero inside a name would read as its end; the length 6 keeps it in the string.
    EXPECT_FALSE(FillSelectionBuffer({"/d/a", std::string("/d/b\0c", 6)}, buffer));
    EXPECT_TRUE(buffer.empty());
}

TEST(FillSelectionBuffer, ASelectionOfAnySizeIsWholeAndSplitsBackIntoItsPaths)
{
    // Well beyond the 100,000 characters that once were all a selection could hold.
    std::vector<std::string> paths;
    for (int i = 0; i < 4000; ++i) {
        paths.push_back("/daten/" + std::string(250, 'n') + std::to_string(i));
    }
    std::vector<char> buffer;
    ASSERT_TRUE(FillSelectionBuffer(paths, buffer));
    // The 4000 names of 251 to 254 bytes alone come to 1,014,890 bytes, even with their folder
    // stored just once.
    EXPECT_GT(buffer.size(), 1000000u);
    EXPECT_EQ(SplitAll(buffer), paths);
}

}  // namespace
}  // namespace chronak
