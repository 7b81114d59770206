// The link control's rules driven without any toolkit, as a Win32 static or a Qt label drives
// them: a window that only records what it is asked to do.
#include "hyperlink/hyperlink_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_ui.h"

namespace chronak::test {
namespace {

class RecordingLink final : public CHyperLinkCore {
public:
    explicit RecordingLink(std::string url) { m_strLinkURL = std::move(url); }

    using CHyperLinkCore::OnKillFocus;
    using CHyperLinkCore::OnLButtonDown;
    using CHyperLinkCore::OnLButtonUp;
    using CHyperLinkCore::OnMouseMove;
    using CHyperLinkCore::OnSetFocus;
    using CHyperLinkCore::OnSpace;

    std::vector<std::string> calls;

protected:
    bool HasWindow() const override { return true; }
    void Redraw() override { calls.push_back("redraw"); }
    void CaptureMouse() override { calls.push_back("capture"); }
    void ReleaseMouse() override { calls.push_back("release"); }
    void TakeFocus() override
    {
        calls.push_back("focus");
        OnSetFocus();
    }
    void FitToText() override { calls.push_back("fit"); }
    void ApplyUnderline() override { calls.push_back("underline"); }
};

using Calls = std::vector<std::string>;

TEST(HyperLinkCore, AClickTakesTheFocusAndOpensOnReleaseOrOnPress)
{
    for (const bool onPress : {false, true}) {
        SCOPED_TRACE(onPress ? "HLS_OPENONPRESS" : "default style");
        ScriptedLinkOpener opener;
        ScriptedMessageBoxes boxes({}, true);
        RecordingLink link("https://x.example");
        if (onPress) {
            link.ChangeLinkStyle(0, CHyperLinkCore::HLS_OPENONPRESS);
        }
        link.OnLButtonDown();
        EXPECT_EQ(opener.opened.size(), onPress ? 1u : 0u);
        EXPECT_TRUE(link.m_bActive);
        link.OnLButtonUp();
        ASSERT_EQ(opener.opened.size(), 1u);  // never twice for one click
        EXPECT_EQ(opener.opened[0], (std::pair<std::string, int>{"https://x.example", SW_SHOW}));
        EXPECT_EQ(link.calls, (Calls{"focus", "redraw", "redraw"}));
        EXPECT_TRUE(link.WasVisited());
        EXPECT_EQ(link.CurrentColor(), CHyperLinkCore::s_crActive);  // it holds the focus
        link.OnKillFocus();
        EXPECT_EQ(link.CurrentColor(), CHyperLinkCore::s_crVisited);
    }
}

TEST(HyperLinkCore, HoverCapturesTheMouseUntilThePointerLeaves)
{
    RecordingLink link("x");
    link.OnMouseMove(true);
    link.OnMouseMove(true);
    EXPECT_TRUE(link.m_bHover);
    link.OnMouseMove(false);
    EXPECT_FALSE(link.m_bHover);
    EXPECT_EQ(link.calls, (Calls{"redraw", "capture", "release", "redraw"}));
}

TEST(HyperLinkCore, AFailedOpenBeepsGivesUpTheCaptureAndWarnsOnce)
{
    ScriptedLinkOpener opener;
    opener.result = 2;
    ScriptedMessageBoxes boxes;
    RecordingLink link("https://x.example");
    link.OnSpace();
    EXPECT_EQ(boxes.beeps, 1);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Can't open link:\n\nThe specified file was not found.");
    EXPECT_EQ(link.calls, (Calls{"release"}));
    EXPECT_FALSE(link.WasVisited());
}

TEST(HyperLinkCore, ChangeLinkStyleAppliesOnlyWhatChanged)
{
    struct Case {
        DWORD remove, add;
        BOOL result;
        Calls calls;
    };
    const Case cases[] = {
        {CHyperLinkCore::HLS_UNDERLINE, 0, TRUE, {"underline"}},
        {0, CHyperLinkCore::HLS_AUTOSIZE, TRUE, {"fit"}},
        {CHyperLinkCore::HLS_HOVERCOLOR, 0, TRUE, {"redraw"}},
        {CHyperLinkCore::HLS_OPENONPRESS, CHyperLinkCore::HLS_OPENONPRESS, FALSE, {}},
    };
    for (const Case& c : cases) {
        RecordingLink link("x");
        EXPECT_EQ(link.ChangeLinkStyle(c.remove, c.add), c.result);
        EXPECT_EQ(link.calls, c.calls) << c.remove << "/" << c.add;
    }
}

}  // namespace
}  // namespace chronak::test
