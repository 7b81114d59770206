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

    using CHyperLinkCore::AttachToWindow;
    using CHyperLinkCore::OnKillFocus;
    using CHyperLinkCore::OnLButtonDown;
    using CHyperLinkCore::OnLButtonUp;
    using CHyperLinkCore::OnMouseMove;
    using CHyperLinkCore::OnSetFocus;
    using CHyperLinkCore::OnSpace;

    std::vector<std::string> calls;
    // The window: its text, whether it has a font, and where it stands (with a frame of 2).
    std::string text;
    bool hasFont = true;
    WinRect rect{10, 10, 30, 18};
    // What was done to it besides the calls above.
    std::vector<bool> linkFonts;  // each link font made, underlined or not
    std::vector<std::string> shown;
    std::string tip;
    bool listening = false;

    // A character is 7 by 13 pixels in the link font, 8 by 16 in the system's.
    WinSize CharSize() const { return linkFonts.empty() ? WinSize{8, 16} : WinSize{7, 13}; }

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
    void FitToText() override
    {
        calls.push_back("fit");
        CHyperLinkCore::FitToText();
    }
    void ApplyUnderline() override { calls.push_back("underline"); }
    std::string WindowText() const override { return text; }
    void SetWindowText(const std::string& newText) override { text = newText; }
    void ShowWindow(bool visible) override { shown.push_back(visible ? "show" : "hide"); }
    bool HasFont() const override { return hasFont; }
    void UseLinkFontOfWindow(bool underline) override { linkFonts.push_back(underline); }
    WinRect WindowRect() const override { return rect; }
    WinSize FrameSize() const override { return {2, 2}; }
    WinSize TextExtent(const std::string& measured) const override
    {
        return {static_cast<int>(measured.size()) * CharSize().cx, CharSize().cy};
    }
    DWORD AlignmentStyle() const override { return SS_LEFT; }
    void MoveWindow(const WinRect& moved) override { rect = moved; }
    void AddTip(const std::string& tipText) override { tip = tipText; }
    void SetTipText(const std::string& tipText) override { tip = tipText; }
    void UseDefaultCursor() override {}
    void ListenToWindow() override { listening = true; }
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
        // The capture is given up before the opener runs.
        EXPECT_EQ(link.calls, (Calls{"focus", "redraw", "release", "redraw"}));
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

// Hovering and holding the capture go together: a link gives both up when it opens (its opener
// may start a browser that takes the keyboard before it returns) and when it loses the focus.
TEST(HyperLinkCore, OpeningOrLosingTheFocusGivesUpHoverAndCapture)
{
    ScriptedLinkOpener opener;
    ScriptedMessageBoxes boxes({}, true);
    RecordingLink link("https://x.example");
    link.OnMouseMove(true);
    link.OnLButtonDown();
    link.calls.clear();
    link.OnLButtonUp();
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_FALSE(link.m_bHover);
    EXPECT_EQ(link.calls, (Calls{"release", "redraw"}));

    link.OnMouseMove(true);  // over the label again: hover and capture once more
    EXPECT_TRUE(link.m_bHover);
    link.calls.clear();
    link.OnKillFocus();
    EXPECT_FALSE(link.m_bHover);
    EXPECT_EQ(link.calls, (Calls{"release", "redraw"}));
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

// A label without a font of its own draws with the system's: it keeps its auto-size and is fitted
// to its whole text in that font. One with a font gets a link font made from it, and is fitted in
// that one.
TEST(HyperLinkCore, AttachingFitsTheLabelToItsWholeTextWithOrWithoutAFont)
{
    for (const bool hasFont : {true, false}) {
        SCOPED_TRACE(hasFont ? "with a font" : "without a font");
        RecordingLink link("");
        link.text = "https://chronak.example";
        link.hasFont = hasFont;
        link.AttachToWindow();
        EXPECT_EQ(link.GetLinkURL(), "https://chronak.example");
        EXPECT_EQ(link.linkFonts, hasFont ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_TRUE(link.GetLinkStyle() & CHyperLinkCore::HLS_AUTOSIZE);
        const int width = static_cast<int>(link.text.size()) * link.CharSize().cx;
        EXPECT_EQ(link.rect.left, 10);
        EXPECT_EQ(link.rect.right - link.rect.left, width + 2);
        EXPECT_EQ(link.rect.bottom - link.rect.top, link.CharSize().cy + 2);
        EXPECT_EQ(link.tip, "https://chronak.example");
        EXPECT_TRUE(link.listening);
    }
}

// A new address or text reaches the tip or the label while it is hidden, and the label is fitted
// again; the address never changes the label's text.
TEST(HyperLinkCore, ANewAddressOrTextIsFittedWhileTheLabelIsHidden)
{
    RecordingLink link("https://a.example");
    link.text = "Webseite";
    link.AttachToWindow();
    EXPECT_EQ(link.tip, "https://a.example");
    link.calls.clear();
    link.SetLinkURL("https://b.example");
    EXPECT_EQ(link.text, "Webseite");
    EXPECT_EQ(link.tip, "https://b.example");
    link.SetLinkText("Die Webseite des Herstellers");
    EXPECT_EQ(link.text, "Die Webseite des Herstellers");
    EXPECT_EQ(link.rect.right - link.rect.left, static_cast<int>(link.text.size()) * 7 + 2);
    EXPECT_EQ(link.calls, (Calls{"fit", "fit"}));
    EXPECT_EQ(link.shown, (Calls{"hide", "show", "hide", "show"}));
}

}  // namespace
}  // namespace chronak::test
