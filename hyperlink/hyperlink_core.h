// The hyperlink control's rules, free of any toolkit: its state and style, the colour they give,
// and what each input does. A toolkit's label (the Qt one, a Win32 subclassed static) derives
// from it, feeds it its mouse, focus and key input, and carries out the window operations it
// asks for.
#pragma once

#include <string>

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
    DWORD GetLinkStyle() const { return m_dwLinkStyle; }
    void MarkVisited(BOOL visited = TRUE) { m_bVisited = visited; }
    BOOL WasVisited() const { return m_bVisited; }

    // FALSE when a bit is both removed and added. With apply, a changed underline is applied,
    // an added auto-size fits the label, and a removed hover colour redraws it.
    BOOL ChangeLinkStyle(DWORD remove, DWORD add, BOOL apply = TRUE);

    // The colour the rule gives for the present state: hover (with HLS_HOVERCOLOR), active
    // (unless HLS_NOACTIVECOLOR), visited, else link.
    COLORREF CurrentColor() const;

    // Opens the link. On failure: the warning sound, the capture given up, the warning box;
    // on success the link counts as visited and is redrawn.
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
    // The input, as the window receives it.
    void OnMouseMove(bool insideClient);
    void OnLButtonDown();
    void OnLButtonUp();
    void OnSetFocus();
    void OnKillFocus();
    void OnSpace() { ActivateLink(); }  // every auto-repeat opens again

    // What the window does when asked.
    virtual bool HasWindow() const = 0;
    virtual void Redraw() = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;  // only when this control holds the capture
    virtual void TakeFocus() = 0;     // runs OnSetFocus
    virtual void FitToText() = 0;
    virtual void ApplyUnderline() = 0;

    std::string m_strLinkURL;
};

}  // namespace chronak
