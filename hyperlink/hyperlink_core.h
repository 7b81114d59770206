// The hyperlink control's rules, free of any toolkit: its state and style, the colour they give,
// what each input does, and how it attaches to a label, takes an address or a text and fits the
// label to its text. A toolkit's label (the Qt one, a Win32 subclassed static) derives from it,
// paints, feeds it its mouse, focus and key input, and carries out the window operations it
// asks for.
#pragma once

#include <string>

#include "hyperlink/link_geometry.h"
#include "platform/api/win_types.h"

namespace chronak {

struct LINKCOLORS {
    COLORREF crLink;
    COLORREF crActive;
    COLORREF crVisited;
    COLORREF crHover;
};

class CHyperLinkCore {
public:
    static constexpr DWORD HLS_UNDERLINE = 0x01;
    static constexpr DWORD HLS_HOVERCOLOR = 0x02;
    static constexpr DWORD HLS_AUTOSIZE = 0x04;
    static constexpr DWORD HLS_OPENONPRESS = 0x08;
    static constexpr DWORD HLS_FOCUSONCLICK = 0x10;
    static constexpr DWORD HLS_NODEFAULTCURSOR = 0x20;
    static constexpr DWORD HLS_NOACTIVECOLOR = 0x40;

    virtual ~CHyperLinkCore() = default;

    std::string GetLinkURL() const { return m_strLinkURL; }
    // The address; once attached, the label is fitted again and the tip shows the new one.
    void SetLinkURL(std::string url);
    // The label's text (UTF-8), fitted to it; nothing before the label is attached.
    void SetLinkText(const char* text);
    DWORD GetLinkStyle() const { return m_dwLinkStyle; }
    BOOL WasVisited() const { return m_bVisited; }

    // FALSE when a bit is both removed and added. With apply, a changed underline is applied,
    // an added auto-size fits the label, and a removed hover colour redraws it.
    BOOL ChangeLinkStyle(DWORD remove, DWORD add, BOOL apply = TRUE);

    // The colour the rule gives for the present state: hover (with HLS_HOVERCOLOR), active
    // (unless HLS_NOACTIVECOLOR), visited, else link.
    COLORREF CurrentColor() const;

    // Gives up the capture, then opens the link. On failure: the warning sound and the warning
    // box; on success the link counts as visited and is redrawn.
    void ActivateLink();

    static void SetLinkColors(const LINKCOLORS& colors);
    static LINKCOLORS& GetLinkColors(LINKCOLORS& colors);

    BOOL m_bActive = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bVisited = FALSE;
    DWORD m_dwLinkStyle = HLS_UNDERLINE | HLS_AUTOSIZE | HLS_FOCUSONCLICK;

    static COLORREF s_crLink;
    static COLORREF s_crActive;
    static COLORREF s_crVisited;
    static COLORREF s_crHover;

protected:
    // What a front-end runs once it holds its window: the address from the label's text (or the
    // text from the address), the link font, the fit, the cursor, the tip, the input.
    void AttachToWindow();

    // Fits the label to its text where HLS_AUTOSIZE asks for it. A label without a font of its
    // own draws with the system's: it is fitted to its text in that one, so none of it is cut.
    virtual void FitToText();
    // Gives the label a link font of its own, underlined as the style says (none without a font).
    virtual void ApplyUnderline();

    // The input, as the window receives it.
    void OnMouseMove(bool insideClient);
    void OnLButtonDown();
    void OnLButtonUp();
    void OnSetFocus();
    void OnKillFocus();
    void OnSpace() { ActivateLink(); }  // every auto-repeat opens again
    // The pointer counts as elsewhere until it moves over the label again: no hover, no capture.
    void GiveUpTheMouse();

    // What the window does when asked.
    virtual bool HasWindow() const = 0;
    virtual void Redraw() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;  // only when this control holds the capture
    virtual void TakeFocus() = 0;     // runs OnSetFocus
    virtual std::string WindowText() const = 0;
    virtual void SetWindowText(const std::string& text) = 0;
    virtual void ShowWindow(bool shown) = 0;
    // Whether the label has a font of its own, and a link font made from it and set on the label.
    virtual bool HasFont() const = 0;
    virtual void UseLinkFontOfWindow(bool underline) = 0;
    // The label's rectangle in its parent's client area, the width and height its frame adds,
    // the extent of a text in the font it draws with, its alignment bits, and a move.
    virtual WinRect WindowRect() const = 0;
    virtual WinSize FrameSize() const = 0;
    virtual WinSize TextExtent(const std::string& text) const = 0;
    virtual DWORD AlignmentStyle() const = 0;
    virtual void MoveWindow(const WinRect& rect) = 0;
    // The tooltip over the client area as it is now, and a new text for it.
    virtual void AddTip(const std::string& text) = 0;
    virtual void SetTipText(const std::string& text) = 0;
    virtual void UseDefaultCursor() = 0;
    // From now on the label's input reaches this control.
    virtual void ListenToWindow() = 0;

    // Hides the label, lets change run, and shows it again.
    template <typename Change>
    void WhileHidden(Change change)
    {
        ShowWindow(false);
        change();
        ShowWindow(true);
    }

    std::string m_strLinkURL;
};

}  // namespace chronak
