// chronak-stamp says nothing of its own: every German text it shows is an entry of the string
// table. Its sources hold no literal that reads as prose, and what --help and a usage error print
// is the table's text.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/stamp_cli.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace chronak::cli {
namespace {

struct Literal {
    std::string file;
    int line = 0;
    std::string text;  // as written between the quotes, escapes unread
};

// The string literals of a C++ source, outside comments and preprocessor lines.
std::vector<Literal> StringLiterals(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string source = buffer.str();
    std::vector<Literal> literals;
    int line = 1;
    bool lineStart = true;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        const auto skipTo = [&](std::size_t end) {
            for (; i < end && i < source.size(); ++i) {
                line += source[i] == '\n' ? 1 : 0;
            }
        };
        if (c == '\n') {
            ++line;
            lineStart = true;
            continue;
        }
        if (lineStart && c == '#') {
            skipTo(source.find('\n', i));  // a directive: its quotes name headers or say what the build lacks
            --i;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) {
            lineStart = false;
        }
        if (source.compare(i, 2, "//") == 0) {
            skipTo(source.find('\n', i));
            --i;
        } else if (source.compare(i, 2, "/*") == 0) {
            skipTo(source.find("*/", i) + 1);
        } else if (c == 'R' && source.compare(i + 1, 1, "\"") == 0) {
            const std::size_t open = source.find('(', i);
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open);
            literals.push_back({path.filename().string(), line, source.substr(open + 1, end - open - 1)});
            skipTo(end + close.size() - 1);
        } else if (c == '"' || c == '\'') {
            const std::size_t start = i + 1;
            std::size_t end = start;
            while (end < source.size() && source[end] != c) {
                end += source[end] == '\\' ? 2 : 1;
            }
            if (c == '"') {
                literals.push_back({path.filename().string(), line, source.substr(start, end - start)});
            }
            skipTo(end);
        }
    }
    return literals;
}

// Prose: a byte beyond ASCII (umlauts, German quotes), or a word of two letters or more that is
// neither part of an option's name (after a dash), nor the program's name, nor hex digits.
bool ReadsAsProse(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            return true;
        }
        if (!std::isalpha(byte)) {
            ++i;
            continue;
        }
        if (i > 0 && text[i - 1] == '\\') {
            ++i;  // the letter of an escape: \n, \t, \x
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string_view word = text.substr(i, end - i);
        const bool afterDash = i > 0 && text[i - 1] == '-';
        if (word.size() >= 2 && !afterDash && word != "chronak" && word != "Chronak" &&
            word.find_first_not_of("abcdef") != std::string_view::npos) {
            return true;
        }
        i = end;
    }
    return false;
}

TEST(CliTexts, TheSourcesHoldNoLiteralThatReadsAsProse)
{
    std::size_t files = 0;
    std::size_t literals = 0;
    std::string prose;
    for (const auto& entry : std::filesystem::directory_iterator(CHRONAK_CLI_SOURCE_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        ++files;
        for (const Literal& literal : StringLiterals(entry.path())) {
            ++literals;
            if (ReadsAsProse(literal.text)) {
                prose += literal.file + ":" + std::to_string(literal.line) + ": \"" + literal.text + "\"\n";
            }
        }
    }
    EXPECT_GE(files, 4u) << CHRONAK_CLI_SOURCE_DIR;
    EXPECT_GE(literals, 20u) << "the sources' literals were not found";
    EXPECT_EQ(prose, "");
}

// The scan above tells prose from tokens: it would find the texts the table holds, and passes the
// tokens a command line is made of.
TEST(CliTexts, TheScanTellsProseFromTokens)
{
    for (const char* prose :
         {"keine Datei und kein Verzeichnis angegeben", "Datei: ", "\\nkeine Datei", "ungültig", "„", "Aufruf: "}) {
        EXPECT_TRUE(ReadsAsProse(prose)) << prose;
    }
    for (const char* token : {"--from-photo", "--dry-run", "chronak-stamp", " (Chronak) ", "0123456789abcdef",
                              "\\x1b[K", "%04d-%02d-%02d", ": ", "c", "=", "\\\\"}) {
        EXPECT_FALSE(ReadsAsProse(token)) << token;
    }
}

std::string RunFor(const std::vector<std::string>& arguments, std::string& err)
{
    std::ostringstream out;
    std::ostringstream errStream;
    Run(arguments, {out, errStream, false});
    err = errStream.str();
    return out.str();
}

// --help is the table's synopsis and summary; a usage error is the table's sentence, then the
// synopsis and the pointer to --help.
TEST(CliTexts, HelpAndUsageAreTheTablesText)
{
    const std::string synopsis = ResText(IDS_CLI_SYNOPSIS, {"chronak-stamp"});
    ASSERT_TRUE(synopsis.starts_with("Aufruf: chronak-stamp ")) << synopsis;
    std::string err;
    EXPECT_EQ(RunFor({"--help"}, err), synopsis + "\n\n" + ResText(IDS_CLI_HELP, {"chronak-stamp"}) + "\n");
    EXPECT_EQ(err, "");
    const std::string usage = synopsis + "\n" + ResText(IDS_CLI_SEE_HELP, {"chronak-stamp"}) + "\n";
    EXPECT_EQ(RunFor({"-m", "@5"}, err), "");
    EXPECT_EQ(err, "chronak-stamp: " + ResText(IDS_CLI_NO_PATH) + "\n" + usage);
    EXPECT_EQ(RunFor({"--frob", "-m", "@5", "a"}, err), "");
    EXPECT_EQ(err, "chronak-stamp: " + ResText(IDS_CLI_UNKNOWN_OPTION, {"--frob"}) + "\n" + usage);
}

}  // namespace
}  // namespace chronak::cli
