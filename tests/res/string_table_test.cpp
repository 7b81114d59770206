// The table every shown text comes from: each name of the resource header finds its text, the
// values go where the text says, and counts follow the one number format and plural rule.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "res/string_table.h"

namespace chronak {
namespace {

TEST(StringTable, EveryTextNameOfTheResourceHeaderHasItsText)
{
    std::ifstream header(CHRONAK_RESOURCE_HEADER);
    ASSERT_TRUE(header) << CHRONAK_RESOURCE_HEADER;
    std::stringstream text;
    text << header.rdbuf();
    const std::string all = text.str();
    const std::regex define(R"(#define ((?:IDS|AFX_IDP)_\w+) (0x[0-9A-Fa-f]+|[0-9]+))");
    unsigned names = 0;
    for (std::sregex_iterator it(all.begin(), all.end(), define), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (name.ends_with("_BASE")) {
            continue;  // a range's start, not a text
        }
        ++names;
        EXPECT_FALSE(LoadResString(static_cast<unsigned>(std::stoul((*it)[2], nullptr, 0))).empty()) << name;
    }
    EXPECT_GT(names, 50u) << "the header's text names were not found";
    EXPECT_TRUE(LoadResString(0xFFFF).empty());
}

TEST(StringTable, ValuesGoWhereTheTextSaysAndCountsFollowOneRule)
{
    struct Case {
        std::string made;
        std::string expected;
    };
    const Case cases[] = {
        {ResText(IDS_RUN_DESCRIPTION, {"a", "b", "c"}), "Lauf vom a\nGesetzt auf b\nc"},
        {ResText(IDS_BOTH, {"2 Verzeichnisse"}), "2 Verzeichnisse und %2"},  // a missing value leaves its place
        {ResText(IDS_DAY_AND_TIME, {"16.06.2003", "14:30:15", "unused"}), "16.06.2003, 14:30:15 Uhr"},
        {ResText(AFX_IDP_FILE_CAUSE_BASE + 2, {"a%2b"}), "a%2b wurde nicht gefunden."},  // a value is not read again
        {FilesText(0), "0 Dateien"},
        {FilesText(1), "1 Datei"},
        {FilesText(2), "2 Dateien"},
        {FilesText(1234), "1.234 Dateien"},
        {FilesText(1000000), "1.000.000 Dateien"},
        {FoldersText(1), "1 Verzeichnis"},
        {FoldersText(999), "999 Verzeichnisse"},
        {CountText(1001, IDS_TO_RETRY_ONE, IDS_TO_RETRY_MANY),
         "1.001 bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal."},
        {GermanNumber(18446744073709551615ULL), "18.446.744.073.709.551.615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made, c.expected);
    }
}

}  // namespace
}  // namespace chronak
