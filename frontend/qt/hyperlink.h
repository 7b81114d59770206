// The hyperlink control on a Qt label the dialog already made: it draws the text in the colour of
// its state, shows the link cursor and the URL as a tooltip, and feeds the label's events to the
// toolkit-free CHyperLinkCore, whose rules attach, fit and open the link; this class carries out
// the label's side of them.
#pragma once

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <string>

#include "hyperlink/hyperlink_core.h"

namespace chronak::qt {

// The window style of a label (its alignment bits), kept as a property of the widget.
inline constexpr const char* kWindowStyleProperty = "windowStyle";

class CHyperLink : public QObject, public CHyperLinkCore {
    Q_OBJECT

public:
    CHyperLink();
    ~CHyperLink() override;

    // Attaches to an existing label and runs the attach-time initialisation (once).
    bool SubclassWindow(QLabel* label);
    QLabel* label() const { return m_label; }

    void SetLinkFont(const QFont& font);

    QFont LinkFont() const { return m_linkFont; }
    QRect ToolRect() const { return m_toolRect; }
    QString ToolText() const { return m_toolText; }

    using CHyperLinkCore::SetLinkColors;
    // A hover colour of 0xFFFFFFFF stands for the system's highlight colour, read now.
    static void SetLinkColors(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover = 0xFFFFFFFF);
    // The cursor over every link; none loads the default at once. Never destroyed here.
    static void SetHoverCursor(const QCursor* cursor);
    static const QCursor* GetHoverCursor() { return s_hoverCursor; }
    static void LoadDefaultHoverCursor();

    static const QCursor* s_hoverCursor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool HasWindow() const override { return m_label != nullptr; }
    void Redraw() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void TakeFocus() override;
    std::string WindowText() const override;
    void SetWindowText(const std::string& text) override;
    void ShowWindow(bool shown) override;
    bool HasFont() const override { return true; }  // a widget always has one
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
    void Paint();
    void ApplyCursor();

    QFont m_linkFont;
    QPointer<QLabel> m_label;
    QRect m_toolRect;
    QString m_toolText;
};

}  // namespace chronak::qt
