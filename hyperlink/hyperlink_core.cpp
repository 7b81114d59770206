/*
 * Turns mouse, focus and key events into three flags, active, hover and visited, from which
 * CurrentColor picks one of four colours shared by all links. AttachToWindow comes first: it
 * settles text, font and size, and only then lets input in. Later changes of text, address or
 * underline end in FitToText, most of them with the label hidden meanwhile. Clicks and the space
 * key meet in ActivateLink, which gives up the capture before it opens anything.
 */
#include "hyperlink/hyperlink_core.h"

#include "hyperlink/link_launcher.h"
#include "ui/message_box.h"

namespace chronak {

COLORREF CHyperLinkCore::s_crLink = RGB(0, 0, 255);
COLORREF CHyperLinkCore::s_crActive = RGB(0, 128, 128);
COLORREF CHyperLinkCore::s_crVisited = RGB(128, 0, 128);
COLORREF CHyperLinkCore::s_crHover = RGB(255, 0, 0);

BOOL CHyperLinkCore::ChangeLinkStyle(DWORD remove, DWORD add, BOOL apply)
{
    // Refused before anything changes, so the style stays as it was.
    if (remove & add) {
        return FALSE;
    }
    // The default style 0x15 with 0x01 removed and 0x02 added becomes 0x16.
    m_dwLinkStyle = (m_dwLinkStyle & ~remove) | add;
    if (apply && HasWindow()) {
        if ((add | remove) & HLS_UNDERLINE) {
            ApplyUnderline();
        }
        if (add & HLS_AUTOSIZE) {
            FitToText();
        }
        if (remove & HLS_HOVERCOLOR) {
            Redraw();
        }
    }
    return TRUE;
}

void CHyperLinkCore::AttachToWindow()
{
    // Address and text stand in for each other; one already set is kept.
    if (m_strLinkURL.empty()) {
        m_strLinkURL = WindowText();
    }
    if (WindowText().empty()) {
        SetWindowText(m_strLinkURL);
    }
    // The font comes before the fit, as the text is measured in the font the label draws with.
    if (HasFont()) {
        UseLinkFontOfWindow((m_dwLinkStyle & HLS_UNDERLINE) != 0);
    }
    FitToText();
    if (!(m_dwLinkStyle & HLS_NODEFAULTCURSOR)) {
        UseDefaultCursor();
    }
    // The tip covers the client area as it is now; it is not moved when the label is.
    AddTip(m_strLinkURL);
    ListenToWindow();
}

void CHyperLinkCore::SetLinkURL(std::string url)
{
    m_strLinkURL = std::move(url);
    if (HasWindow()) {
        WhileHidden([this] {
            FitToText();
            SetTipText(m_strLinkURL);
        });
    }
}

void CHyperLinkCore::SetLinkText(const char* text)
{
    if (HasWindow()) {
        WhileHidden([this, text] {
            SetWindowText(text);
            FitToText();
        });
    }
}

void CHyperLinkCore::FitToText()
{
    if (!(m_dwLinkStyle & HLS_AUTOSIZE) || !HasWindow()) {
        return;
    }
    const WinSize frame = FrameSize();
    const WinSize text = TextExtent(WindowText());
    // A left-aligned label at (10, 10) with a text of 60 by 16 and a frame of 2 by 2 ends at right
    // 72, bottom 28.
    const WinRect fitted = FitRectToText(WindowRect(), text.cx, text.cy, AlignmentStyle());
    MoveWindow({fitted.left, fitted.top, fitted.right + frame.cx, fitted.bottom + frame.cy});
}

void CHyperLinkCore::ApplyUnderline()
{
    if (!HasWindow() || !HasFont()) {
        return;
    }
    WhileHidden([this] {
        UseLinkFontOfWindow((m_dwLinkStyle & HLS_UNDERLINE) != 0);
        FitToText();
    });
}

COLORREF CHyperLinkCore::CurrentColor() const
{
    // The order is the precedence: a visited link that is active shows the active colour.
    if (m_bHover && (m_dwLinkStyle & HLS_HOVERCOLOR)) {
        return s_crHover;
    }
    if (m_bActive && !(m_dwLinkStyle & HLS_NOACTIVECOLOR)) {
        return s_crActive;
    }
    if (m_bVisited) {
        return s_crVisited;
    }
    return s_crLink;
}

void CHyperLinkCore::ActivateLink()
{
    // The capture goes first: a browser the opener starts takes the keyboard before it returns,
    // and a capture kept then would hand every later click anywhere to this link, as would one
    // kept while the warning is up.
    GiveUpTheMouse();
    const int result = LinkOpener().OpenLink(m_strLinkURL.c_str(), SW_SHOW);
    // As with ShellExecute, a result above 32 means success.
    if (result <= 32) {
        MessageBoxPresenter().Beep(MB_ICONEXCLAMATION);
        ReportLinkError(result);
        return;
    }
    m_bVisited = TRUE;
    Redraw();
}

// No label is redrawn here; each takes the new colours when CurrentColor is next asked.
void CHyperLinkCore::SetLinkColors(const LINKCOLORS& colors)
{
    s_crLink = colors.crLink;
    s_crActive = colors.crActive;
    s_crVisited = colors.crVisited;
    s_crHover = colors.crHover;
}

LINKCOLORS& CHyperLinkCore::GetLinkColors(LINKCOLORS& colors)
{
    colors = {s_crLink, s_crActive, s_crVisited, s_crHover};
    return colors;
}

void CHyperLinkCore::OnMouseMove(bool insideClient)
{
    if (!m_bHover) {
        m_bHover = TRUE;
        Redraw();
        // Without the capture, moves outside the label would not arrive and the hover would never
        // end.
        CaptureMouse();
    } else if (!insideClient) {
        m_bHover = FALSE;
        ReleaseMouse();
        Redraw();
    }
}

void CHyperLinkCore::OnLButtonDown()
{
    if (m_dwLinkStyle & HLS_FOCUSONCLICK) {
        TakeFocus();
    }
    if (m_dwLinkStyle & HLS_OPENONPRESS) {
        ActivateLink();
    }
    // Set even when the click takes no focus, because OnLButtonUp opens only an active link.
    m_bActive = TRUE;
}

void CHyperLinkCore::OnLButtonUp()
{
    if (m_bActive && !(m_dwLinkStyle & HLS_OPENONPRESS)) {
        ActivateLink();
    }
}

void CHyperLinkCore::OnSetFocus()
{
    m_bActive = TRUE;
    Redraw();
}

void CHyperLinkCore::OnKillFocus()
{
    // Hover and active are both cleared before the one redraw.
    GiveUpTheMouse();
    m_bActive = FALSE;
    Redraw();
}

void CHyperLinkCore::GiveUpTheMouse()
{
    // Hovering and holding the capture go together: the next move over the label takes both.
    m_bHover = FALSE;
    if (HasWindow()) {
        ReleaseMouse();
    }
}

}  // namespace chronak
