// A label that looks and behaves like a web link. It attaches itself to a label the dialog
// already made, draws its text in the colour of its state, shows the link cursor and the URL as
// a tooltip, fits the label to its text and opens the URL on a click or on Space.
#pragma once

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <string>

#include "platform/api/win_types.h"


namespace chronak {

using COLORREF = DWORD;
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct LINKCOLORS {
    COLORREF crLink;
    COLORREF crActive;
    COLORREF crVisited;
    COLORREF crHover;
};

using HCURSOR = const QCursor*;

// The window style of a label (its alignment bits), kept as a property of the widget.
inline constexpr const char* kWindowStyleProperty = "windowStyle";

class CHyperLink : public QObject {
    Q_OBJECT

public:
    static constexpr DWORD HLS_UNDERLINE = 0x01;
    static constexpr DWORD HLS_HOVERCOLOR = 0x02;
    static constexpr DWORD HLS_AUTOSIZE = 0x04;
    static constexpr DWORD HLS_OPENONPRESS = 0x08;
    static constexpr DWORD HLS_FOCUSONCLICK = 0x10;
    static constexpr DWORD HLS_NODEFAULTCURSOR = 0x20;
    static constexpr DWORD HLS_NOACTIVECOLOR = 0x40;

    CHyperLink();
    ~CHyperLink() override;

    // Attaches to an existing label and runs the attach-time initialisation (once).
    bool SubclassWindow(QLabel* label);
    QLabel* GetSafeHwnd() const { return m_label; }

    void SetLinkURL(std::string url);
    std::string GetLinkURL() const { return m_strLinkURL; }
    void SetLinkText(const char* text);
    void SetLinkFont(const QFont& font);
    BOOL ChangeLinkStyle(DWORD remove, DWORD add, BOOL apply = TRUE);
    DWORD GetLinkStyle() const { return m_dwLinkStyle; }
    void MarkVisited(BOOL visited = TRUE) { m_bVisited = visited; }
    BOOL WasVisited() const { return m_bVisited; }

    void ActivateLink();
    void FitToText();
    void ApplyUnderline();

    // The colour the rule gives for the present state.
    COLORREF CurrentColor() const;
    QFont LinkFont() const { return m_linkFont; }
    QRect ToolRect() const { return m_toolRect; }
    QString ToolText() const { return m_toolText; }

    static void SetLinkColors(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover = 0xFFFFFFFF);
    static void SetLinkColors(const LINKCOLORS& colors);
    static LINKCOLORS& GetLinkColors(LINKCOLORS& colors);
    static void SetHoverCursor(HCURSOR cursor);
    static HCURSOR GetHoverCursor() { return s_hHoverCursor; }
    static void LoadDefaultHoverCursor();

    // How links are opened and a failure is reported; tests put recorders here.
    static std::function<int(const char* url, int showCommand)> s_openLink;
    static std::function<void(int code)> s_reportLinkError;
    static std::function<void()> s_messageBeep;

    BOOL m_bActive = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bVisited = FALSE;
    DWORD m_dwLinkStyle = HLS_UNDERLINE | HLS_AUTOSIZE | HLS_FOCUSONCLICK;

    static COLORREF s_crLink;
    static COLORREF s_crActive;
    static COLORREF s_crVisited;
    static COLORREF s_crHover;
    static HCURSOR s_hHoverCursor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Redraw();
    void Paint();
    void OnMouseMove(const QPoint& point);
    void OnLButtonDown();
    void OnLButtonUp();
    void ApplyCursor();
    // Hides the label, lets change run, and shows it again.
    template <typename Change>
    void WhileHidden(Change change);

    std::string m_strLinkURL;
    QFont m_linkFont;
    QPointer<QLabel> m_label;
    QRect m_toolRect;
    QString m_toolText;
};

}  // namespace chronak
