// The hyperlink control on a Qt label: it attaches itself to a label the dialog already made,
// draws the text in the colour of its state, shows the link cursor and the URL as a tooltip,
// fits the label to its text and opens the URL on a click or on Space. The rules are the
// toolkit-free CHyperLinkCore's; this class feeds it the label's events.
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

namespace chronak {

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

    void SetLinkURL(std::string url);
    void SetLinkText(const char* text);
    void SetLinkFont(const QFont& font);

    void FitToText() override;
    void ApplyUnderline() override;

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

private:
    void Paint();
    void ApplyCursor();
    // Hides the label, lets change run, and shows it again.
    template <typename Change>
    void WhileHidden(Change change);

    QFont m_linkFont;
    QPointer<QLabel> m_label;
    QRect m_toolRect;
    QString m_toolText;
};

}  // namespace chronak
