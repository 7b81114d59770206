/*
 * Turns an existing window into a clickable link by subclassing it. SubclassWindow stores the
 * handle and starts the attachment; from then on SubclassProc recovers the object from the
 * subclass data and WindowProc turns mouse, focus and key messages into the link's handlers. The
 * other methods are the Win32 steps behind that behaviour: text, font, size, tip, capture and
 * redrawing, all acting on m_window. The object owns its link font and its tip window, while the
 * hover cursor is shared by all links.
 */
#include "frontend/win32/hyperlink.h"

#include <commctrl.h>

#include <optional>
#include <vector>

#include "platform/win32/wide_text.h"

namespace chronak::win32 {

// While this is null, WM_SETCURSOR sets no cursor. LoadDefaultHoverCursor fills it once and leaves
// a cursor that is already there.
HCURSOR CHyperLink::s_hHoverCursor = nullptr;

namespace {

// Together with SubclassProc this number identifies the subclass, so setting and removing must use
// the same one.
constexpr UINT_PTR kSubclassId = 1;
constexpr UINT_PTR kToolId = 1;
// IDC_HAND as a number: the name is the narrow form in a build without UNICODE.
constexpr WORD kSystemHandCursor = 32649;

// A font of the link's own like the one given, underlined or not where that is asked. Read
// before any handle goes: the font given may be the link's current one.
HFONT FontLike(HFONT font, std::optional<bool> underline = std::nullopt)
{
    // If the font is null, GetObjectW fills nothing and the zeroed description asks for a font
    // with default height and properties.
    LOGFONTW description{};
    ::GetObjectW(font, sizeof description, &description);
    // An empty option keeps the underline of the given font; false takes it away.
    if (underline) {
        description.lfUnderline = *underline ? 1 : 0;
    }
    return ::CreateFontIndirectW(&description);
}

std::wstring WideWindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // One character more than the text for the final zero, so an empty text still has a buffer.
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    ::GetWindowTextW(window, text.data(), length + 1);
    // The string ends at the first zero, because the length reported beforehand may be larger than
    // the text.
    return text.data();
}

}  // namespace

CHyperLink::~CHyperLink()
{
    // The subclass carries this object's address, so it must go before the object does, or the
    // next message would reach freed memory. The window itself is not destroyed here.
    if (m_window != nullptr && ::IsWindow(m_window)) {
        ::RemoveWindowSubclass(m_window, SubclassProc, kSubclassId);
    }
    if (m_linkFont != nullptr) {
        ::DeleteObject(m_linkFont);
    }
    if (m_tipCtrl != nullptr) {
        ::DestroyWindow(m_tipCtrl);
    }
}

bool CHyperLink::SubclassWindow(HWND window)
{
    // One object serves one window at a time: a second call fails until WM_NCDESTROY has cleared
    // the handle.
    if (m_window != nullptr || window == nullptr) {
        return false;
    }
    m_window = window;
    AttachToWindow();
    return true;
}

std::string CHyperLink::WindowText() const
{
    std::string text;
    Utf8FromWide(WideWindowText(m_window).c_str(), text);
    return text;
}

void CHyperLink::SetWindowText(const std::string& text)
{
    ::SetWindowTextW(m_window, WideText(text).c_str());
}

void CHyperLink::ShowWindow(bool shown)
{
    ::ShowWindow(m_window, shown ? SW_SHOW : SW_HIDE);
}

bool CHyperLink::HasFont() const
{
    return ::SendMessageW(m_window, WM_GETFONT, 0, 0) != 0;
}

void CHyperLink::UseLinkFontOfWindow(bool underline)
{
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(m_window, WM_GETFONT, 0, 0));
    // The window's font is copied because UseLinkFont takes ownership and will delete what it was
    // given.
    UseLinkFont(FontLike(font, underline));
}

TOOLINFOW CHyperLink::TipTool(const std::string& text)
{
    // The tool structure only points to the text, so the text is kept in a member: a local string
    // would be gone before the caller sends the message. The window and tool number must match
    // between adding and updating.
    m_tipText = WideText(text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_window;
    tool.uId = kToolId;
    tool.lpszText = m_tipText.data();
    return tool;
}

void CHyperLink::AddTip(const std::string& text)
{
    RECT client;
    ::GetClientRect(m_window, &client);
    m_tipCtrl = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                                  reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(m_window, GWLP_HINSTANCE)),
                                  nullptr);
    // Without a tip window the link still works; SetTipText and RelayEvent then do nothing.
    if (m_tipCtrl != nullptr) {
        TOOLINFOW tool = TipTool(text);
        tool.rect = client;
        ::SendMessageW(m_tipCtrl, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void CHyperLink::SetTipText(const std::string& text)
{
    if (m_tipCtrl == nullptr) {
        return;
    }
    TOOLINFOW tool = TipTool(text);
    ::SendMessageW(m_tipCtrl, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CHyperLink::ListenToWindow()
{
    ::SetWindowSubclass(m_window, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void CHyperLink::UseLinkFont(HFONT font)
{
    // Takes ownership of the new font. The old one is deleted first, so the argument must never be
    // the current link font; callers pass a fresh copy from FontLike.
    if (m_linkFont != nullptr) {
        ::DeleteObject(m_linkFont);
    }
    m_linkFont = font;
    if (m_linkFont != nullptr) {
        ::SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_linkFont), TRUE);
    }
}

void CHyperLink::SetLinkFont(HFONT font)
{
    WhileHidden([this, font] {
        UseLinkFont(FontLike(font));
        FitToText();
    });
}

WinRect CHyperLink::WindowRect() const
{
    RECT window;
    ::GetWindowRect(m_window, &window);
    // MoveWindow expects a child's position in its parent's client coordinates, so the two corners
    // are converted from screen coordinates. A window without a parent keeps screen coordinates.
    if (const HWND parent = ::GetParent(m_window)) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
    }
    return {window.left, window.top, window.right, window.bottom};
}

WinSize CHyperLink::FrameSize() const
{
    RECT window, client;
    ::GetWindowRect(m_window, &window);
    ::GetClientRect(m_window, &client);
    // What a client size needs added to become a window size: a window of 104 by 24 with a client
    // area of 100 by 20 gives 4 by 4.
    return {(window.right - window.left) - (client.right - client.left),
            (window.bottom - window.top) - (client.bottom - client.top)};
}

WinSize CHyperLink::TextExtent(const std::string& text) const
{
    // Without a link font of its own, the one the window's DC has: the one the static draws with.
    const std::wstring wide = WideText(text);
    SIZE extent{};
    const HDC dc = ::GetDC(m_window);
    const HGDIOBJ previous = m_linkFont != nullptr ? ::SelectObject(dc, m_linkFont) : nullptr;
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    // A font cannot be deleted properly while selected into a DC, so the previous one goes back
    // before the release.
    if (previous != nullptr) {
        ::SelectObject(dc, previous);
    }
    ::ReleaseDC(m_window, dc);
    return {extent.cx, extent.cy};
}

DWORD CHyperLink::AlignmentStyle() const
{
    // This is the whole style word, not just the alignment bits; the caller has to mask them.
    return static_cast<DWORD>(::GetWindowLongW(m_window, GWL_STYLE));
}

void CHyperLink::MoveWindow(const WinRect& rect)
{
    ::MoveWindow(m_window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

HBRUSH CHyperLink::OnCtlColor(HDC dc)
{
    ::SetTextColor(dc, CurrentColor());
    ::SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CHyperLink::RelayEvent(const MSG& message)
{
    // The tool is added without TTF_SUBCLASS, so the tip sees the mouse only through messages
    // passed in here.
    if (m_tipCtrl != nullptr && message.hwnd == m_window) {
        MSG copy = message;
        ::SendMessageW(m_tipCtrl, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
    }
}

void CHyperLink::SetLinkColors(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover)
{
    s_crLink = link;
    s_crActive = active;
    s_crVisited = visited;
    // 0xFFFFFFFF selects the system's highlight colour, read once at this call; white, 0x00FFFFFF,
    // remains usable as a hover colour.
    s_crHover = hover == 0xFFFFFFFF ? ::GetSysColor(COLOR_HIGHLIGHT) : hover;
}

void CHyperLink::SetHoverCursor(HCURSOR cursor)
{
    // Storing null first matters: LoadDefaultHoverCursor returns at once if a cursor is still set.
    s_hHoverCursor = cursor;
    if (cursor == nullptr) {
        LoadDefaultHoverCursor();
    }
}

void CHyperLink::LoadDefaultHoverCursor()
{
    if (s_hHoverCursor != nullptr) {
        return;
    }
    // The help program's pointing hand, copied so that it outlives the module.
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    // A length of MAX_PATH or more means the folder did not fit and the buffer holds no usable
    // path.
    if (length > 0 && length < MAX_PATH) {
        const std::wstring path = std::wstring(folder) + L"\\winhlp32.exe";
        if (const HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
            if (const HCURSOR cursor = ::LoadCursorW(module, MAKEINTRESOURCEW(106))) {
                s_hHoverCursor = static_cast<HCURSOR>(::CopyIcon(cursor));
            }
            ::FreeLibrary(module);
        }
    }
    // Newer systems ship the help program without that cursor; their own hand is the same sign.
    if (s_hHoverCursor == nullptr) {
        s_hHoverCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(kSystemHandCursor));
    }
}

void CHyperLink::Redraw()
{
    if (!HasWindow()) {
        return;
    }
    // The label paints no background: the parent's is drawn again under it first.
    RECT area;
    ::GetWindowRect(m_window, &area);
    const HWND parent = ::GetParent(m_window);
    // The parent is redrawn with its children, so the label's text comes back on the fresh
    // background.
    if (parent != nullptr) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
        ::RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    } else {
        ::InvalidateRect(m_window, nullptr, TRUE);
    }
}

void CHyperLink::CaptureMouse()
{
    ::SetCapture(m_window);
}

void CHyperLink::ReleaseMouse()
{
    // Capture that another window has taken meanwhile is left alone.
    if (::GetCapture() == m_window) {
        ::ReleaseCapture();
    }
}

void CHyperLink::TakeFocus()
{
    ::SetFocus(m_window);
}

LRESULT CALLBACK CHyperLink::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR self)
{
    auto* link = reinterpret_cast<CHyperLink*>(self);
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, SubclassProc, kSubclassId);
        // Clearing the handle keeps the destructor from touching a dead window. The message goes
        // straight on, since WindowProc would use m_window.
        link->m_window = nullptr;
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    return link->WindowProc(message, wParam, lParam);
}

LRESULT CHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        if (s_hHoverCursor == nullptr) {
            return FALSE;
        }
        ::SetCursor(s_hHoverCursor);
        return TRUE;
    case WM_MOUSEMOVE: {
        RECT client;
        ::GetClientRect(m_window, &client);
        // Coordinates are signed: with the mouse captured, a pointer left of the label can give
        // 65531, read as -5 and reported as outside.
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        OnMouseMove(::PtInRect(&client, point) != FALSE);
        return 0;
    }
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(); return 0;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_KILLFOCUS: OnKillFocus(); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            OnSpace();
            return 0;
        }
        break;
    // A static control without SS_NOTIFY answers HTTRANSPARENT, which would send the mouse to the
    // parent instead of the link.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_DPICHANGED_AFTERPARENT: {
        // The dialog was laid out anew for another DPI, with a font of that size: the link's own
        // font follows it, and the link is fitted to its text again.
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(m_window), WM_GETFONT, 0, 0));
        if (font != nullptr) {
            WhileHidden([this, font] {
                // The underline comes from the link style, because the parent's font need not have
                // it.
                UseLinkFont(FontLike(font, (m_dwLinkStyle & HLS_UNDERLINE) != 0));
                FitToText();
            });
        }
        return 0;
    }
    case WM_PAINT: {
        // The control paints first, or its text would cover the frame. That also validates the
        // window, so the frame is drawn through GetDC instead of BeginPaint.
        const LRESULT result = ::DefSubclassProc(m_window, message, wParam, lParam);
        // Where the keyboard is: the dotted frame a focused control shows.
        if (::GetFocus() == m_window) {
            RECT client;
            ::GetClientRect(m_window, &client);
            const HDC dc = ::GetDC(m_window);
            ::DrawFocusRect(dc, &client);
            ::ReleaseDC(m_window, dc);
        }
        return result;
    }
    default: break;
    }
    return ::DefSubclassProc(m_window, message, wParam, lParam);
}

}  // namespace chronak::win32
