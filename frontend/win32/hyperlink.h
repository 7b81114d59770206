// The hyperlink control on a static control of the dialog template: it subclasses the window,
// answers the colour request its parent hands back, shows the link cursor and the URL as a
// tooltip, and feeds the window's messages to CHyperLinkCore, whose rules attach, fit and open
// the link; this class carries out the window's side of them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "hyperlink/hyperlink_core.h"

namespace chronak::win32 {

class CHyperLink final : public CHyperLinkCore {
public:
    CHyperLink() = default;
    ~CHyperLink() override;
    CHyperLink(const CHyperLink&) = delete;
    CHyperLink& operator=(const CHyperLink&) = delete;

    // Attaches to a static control and runs the attach-time initialisation (once).
    bool SubclassWindow(HWND window);
    HWND window() const { return m_window; }
    HWND tooltip() const { return m_tipCtrl; }
    HFONT linkFont() const { return m_linkFont; }

    void SetLinkFont(HFONT font);

    // The parent hands the control's WM_CTLCOLORSTATIC back here.
    HBRUSH OnCtlColor(HDC dc);
    // The message loop offers every message for the control: mouse input goes to the tooltip.
    void RelayEvent(const MSG& message);

    using CHyperLinkCore::SetLinkColors;
    // A hover colour of 0xFFFFFFFF stands for the system's highlight colour, read now.
    static void SetLinkColors(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover = 0xFFFFFFFF);
    // The cursor over every link; none loads the default at once. Never destroyed here.
    static void SetHoverCursor(HCURSOR cursor);
    static HCURSOR GetHoverCursor() { return s_hHoverCursor; }
    static void LoadDefaultHoverCursor();

    static HCURSOR s_hHoverCursor;

protected:
    bool HasWindow() const override { return m_window != nullptr && ::IsWindow(m_window); }
    void Redraw() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void TakeFocus() override;
    std::string WindowText() const override;
    void SetWindowText(const std::string& text) override;
    void ShowWindow(bool shown) override;
    bool HasFont() const override;
    void UseLinkFontOfWindow(bool underline) override;
    WinRect WindowRect() const override;
    WinSize FrameSize() const override;
    WinSize TextExtent(const std::string& text) const override;
    DWORD AlignmentStyle() const override;
    void MoveWindow(const WinRect& rect) override;
    void AddTip(const std::string& text) override;
    void SetTipText(const std::string& text) override;
    void UseDefaultCursor() override { LoadDefaultHoverCursor(); }
    void ListenToWindow() override;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The one tool of the tooltip, with text as its text.
    TOOLINFOW TipTool(const std::string& text);
    // Makes font the link's own (the one before is deleted) and the window's.
    void UseLinkFont(HFONT font);

    HWND m_window = nullptr;
    HFONT m_linkFont = nullptr;
    HWND m_tipCtrl = nullptr;
    std::wstring m_tipText;  // the tooltip keeps a pointer to its text between updates
};

}  // namespace chronak::win32
