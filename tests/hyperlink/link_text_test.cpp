// The launcher's pure parts: the command line it composes and the texts of its warnings. No
// desktop and no shell are involved, so these run on every platform.
#include "hyperlink/link_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scripted_ui.h"

namespace chronak {
namespace {

// The buffer may already be full: the blank alone would not fit, and nothing may be written
// behind the terminator (a fuzzer found the length check wrapping around here).
TEST(ComposeLinkCommandTest, CutsAtThePlaceholderAndNeverWritesPastTheBuffer)
{
    // The limit is 519 characters plus the terminator. 518 characters and an empty link just fit,
    // because the blank is the 519th; one more character is refused. With " %f" the cut leaves 301
    // characters and the blank makes 302, so a link of 216 gives 518 and fits, while 218 gives 520
    // and does not. "%%u" does not count as a placeholder, so the link goes to the end.
    const struct {
        std::string command;
        std::string url;
        bool fits;
        std::string line;
    } cases[] = {
        {"browser %u --new", "http://a/", true, "browser  http://a/"},
        {"\"/opt/b\" \"%U\"", "mailto:x", true, "\"/opt/b\"  mailto:x"},
        {"b 100%%u", "l", true, "b 100%%u l"},
        {std::string(519, 'h'), "", false, ""},
        {std::string(518, 'h'), "", true, std::string(518, 'h') + " "},
        {std::string(518, 'h'), "x", false, ""},
        {std::string(300, 'h') + " %f", std::string(216, 'u'), true,
         std::string(300, 'h') + "  " + std::string(216, 'u')},
        {std::string(300, 'h') + " %f", std::string(218, 'u'), false, ""},
    };
    for (const auto& c : cases) {
        // Filled with X instead of zeros, so that a missing terminator shows up in the comparison.
        std::vector<char> buffer(kLinkCommandSize, 'X');
        std::copy(c.command.begin(), c.command.end(), buffer.begin());
        buffer[c.command.size()] = '\0';
        EXPECT_EQ(ComposeLinkCommand(buffer.data(), c.url.c_str()), c.fits) << c.command;
        // A refused command must be left whole, placeholder included, so the length has to be
        // settled before anything is cut.
        EXPECT_EQ(std::string(buffer.data()), c.fits ? c.line : c.command) << c.command;
    }
}

// Codes between the known ones, above 32 and below zero get the text with the number in it;
// INT_MIN checks that the lowest int is printed in full. The text for 26 ends with a blank, which
// belongs to the expected string.
TEST(ReportLinkErrorTest, ShowsTheTextOfEachCodeAfterThePrefixWithOkAndExclamation)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "Unknown Error (1) occurred."},
        {4, "Unknown Error (4) occurred."},
        {33, "Unknown Error (33) occurred."},
        {-5, "Unknown Error (-5) occurred."},
        {INT_MIN, "Unknown Error (-2147483648) occurred."},
    };
    test::ScriptedMessageBoxes boxes;
    for (const auto& c : cases) {
        ReportLinkError(c.code);
        // Stops the test here if no box came, since back() on an empty vector is undefined.
        ASSERT_FALSE(boxes.requests.empty());
        EXPECT_EQ(boxes.requests.back().text, std::string("Can't open link:\n\n") + c.text) << c.code;
        EXPECT_EQ(boxes.requests.back().type, MB_OK | MB_ICONEXCLAMATION) << c.code;
    }
    // One box for each code: a second box for some code would pass the checks in the loop, which
    // look only at the last one.
    EXPECT_EQ(boxes.requests.size(), std::size(cases));
}

}  // namespace
}  // namespace chronak
