/*
 * Turns an existing QLabel into a link by filtering its events. SubclassWindow stores the label
 * and starts the base class's attaching, for which the overrides here supply text, font, geometry
 * and mouse capture. Once ListenToWindow has installed the filter, eventFilter paints the text
 * itself and passes mouse, focus and key events to the base class's handlers. The link colours and
 * the hover cursor are static, so every link shares them.
 */
#include "frontend/qt/hyperlink.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>


namespace chronak::qt {

const QCursor* CHyperLink::s_hoverCursor = nullptr;

namespace {

QColor ToColor(COLORREF color)
{
    // A COLORREF keeps red in its lowest byte, the reverse of the usual RRGGBB order: 0x00FF0000
    // gives QColor(0, 0, 255), which is blue.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

DWORD WindowStyle(const QLabel& label)
{
    // A label without the property yields 0, which AlignmentFor turns into top left.
    return label.property(kWindowStyleProperty).toUInt();
}

Qt::Alignment AlignmentFor(DWORD style)
{
    Qt::Alignment alignment = (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    if (style & SS_CENTER) {
        alignment |= Qt::AlignHCenter;
    } else if (style & SS_RIGHT) {
        alignment |= Qt::AlignRight;
    } else {
        alignment |= Qt::AlignLeft;
    }
    return alignment;
}

}  // namespace

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink()
{
    // The QPointer is null if the label was destroyed first. Otherwise the filter is removed and a
    // grab still held is released, since the label outlives this object and would keep all mouse
    // input.
    if (m_label) {
        m_label->removeEventFilter(this);
        if (m_bHover && QWidget::mouseGrabber() == m_label) {
            m_label->releaseMouse();
        }
    }
}

bool CHyperLink::SubclassWindow(QLabel* label)
{
    // Refuses a second label while one is attached. m_label is set before AttachToWindow because
    // the overrides dereference it without a check.
    if (m_label || label == nullptr) {
        return false;
    }
    m_label = label;
    AttachToWindow();
    return true;
}

std::string CHyperLink::WindowText() const
{
    return m_label->text().toStdString();
}

void CHyperLink::SetWindowText(const std::string& text)
{
    m_label->setText(QString::fromStdString(text));
}

void CHyperLink::ShowWindow(bool shown)
{
    m_label->setVisible(shown);
}

void CHyperLink::UseLinkFontOfWindow(bool underline)
{
    // The label and m_linkFont get the same font, so that TextExtent measures what Paint draws.
    m_linkFont = m_label->font();
    m_linkFont.setUnderline(underline);
    m_label->setFont(m_linkFont);
}

void CHyperLink::SetLinkFont(const QFont& font)
{
    if (!m_label) {
        return;
    }
    // The lambda owns a copy of the font. m_linkFont changes before FitToText because text is
    // measured with it.
    WhileHidden([this, description = QFont(font)] {
        m_linkFont = description;
        m_label->setFont(m_linkFont);
        FitToText();
    });
}

WinRect CHyperLink::WindowRect() const
{
    // Right and bottom are exclusive here, unlike QRect::right(): a label at 10 with width 100
    // gives 110, not 109. MoveWindow relies on this when it subtracts to get the size back.
    const QRect window = m_label->geometry();  // in the parent's client coordinates
    return {window.left(), window.top(), window.left() + window.width(), window.top() + window.height()};
}

WinSize CHyperLink::FrameSize() const
{
    // The difference covers both sides together: a frame of 1 pixel all round gives 2 by 2.
    const QSize window = m_label->size();
    const QSize client = m_label->contentsRect().size();
    return {window.width() - client.width(), window.height() - client.height()};
}

WinSize CHyperLink::TextExtent(const std::string& text) const
{
    const QFontMetrics metrics(m_linkFont);
    return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

DWORD CHyperLink::AlignmentStyle() const
{
    return WindowStyle(*m_label);
}

void CHyperLink::MoveWindow(const WinRect& rect)
{
    m_label->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_label->update();
}

void CHyperLink::AddTip(const std::string& text)
{
    m_toolRect = m_label->contentsRect();
    SetTipText(text);
}

void CHyperLink::SetTipText(const std::string& text)
{
    m_toolText = QString::fromStdString(text);
}

void CHyperLink::ListenToWindow()
{
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    m_label->setMouseTracking(true);
    m_label->installEventFilter(this);
    ApplyCursor();
}

void CHyperLink::SetLinkColors(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover)
{
    s_crLink = link;
    s_crActive = active;
    s_crVisited = visited;
    if (hover == 0xFFFFFFFF) {
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        hover = RGB(highlight.red(), highlight.green(), highlight.blue());
    }
    s_crHover = hover;
}

void CHyperLink::SetHoverCursor(const QCursor* cursor)
{
    // Only the pointer is kept, so the cursor must outlive its use by the links. Storing null
    // first matters, as LoadDefaultHoverCursor fills in only an empty pointer.
    s_hoverCursor = cursor;
    if (cursor == nullptr) {
        LoadDefaultHoverCursor();
    }
}

void CHyperLink::LoadDefaultHoverCursor()
{
    // No help program to borrow a hand from on Linux: the system's pointing hand, made once.
    if (s_hoverCursor == nullptr) {
        static const QCursor hand(Qt::PointingHandCursor);
        s_hoverCursor = &hand;
    }
}

void CHyperLink::Redraw()
{
    if (m_label) {
        m_label->update();
    }
}

void CHyperLink::CaptureMouse()
{
    m_label->grabMouse();
}

void CHyperLink::ReleaseMouse()
{
    // Releases only this label's own grab, never one that another widget has taken since.
    if (QWidget::mouseGrabber() == m_label) {
        m_label->releaseMouse();
    }
}

void CHyperLink::TakeFocus()
{
    m_label->setFocus(Qt::MouseFocusReason);
}

void CHyperLink::ApplyCursor()
{
    // Called again on each Enter and MouseMove, so a label picks up a changed shared cursor the
    // next time the pointer reaches it.
    if (s_hoverCursor) {
        m_label->setCursor(*s_hoverCursor);
    } else {
        m_label->unsetCursor();
    }
}

void CHyperLink::Paint()
{
    // Only the text, in the colour of the state: the parent's background shows through.
    QPainter painter(m_label);
    painter.setFont(m_label->font());
    painter.setPen(ToColor(CurrentColor()));
    painter.drawText(m_label->contentsRect(), static_cast<int>(AlignmentFor(WindowStyle(*m_label))),
                     m_label->text());
}

bool CHyperLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_label) {
        return QObject::eventFilter(watched, event);
    }
    // Returning true keeps the event from the label. Paint needs that, or QLabel would draw its
    // own text over the coloured one; false lets the label handle the event as well.
    switch (event->type()) {
    case QEvent::Paint: Paint(); return true;
    case QEvent::Enter: ApplyCursor(); return false;
    case QEvent::MouseMove:
        ApplyCursor();
        // While the mouse is grabbed, moves outside the label arrive here too, with positions
        // beyond its contents, which is how the base class learns that the pointer has left.
        OnMouseMove(m_label->contentsRect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()));
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            return false;
        }
        OnLButtonDown();
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        // The toolkit hands a release to the pressed widget wherever it happens; a control
        // that gave up its capture when the pointer left must not see it.
        if (m_bHover || m_label->rect().contains(mouse->position().toPoint())) {
            OnLButtonUp();
        }
        return true;
    }
    case QEvent::FocusIn: OnSetFocus(); return true;
    case QEvent::FocusOut: OnKillFocus(); return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            OnSpace();
            return true;
        }
        return false;
    case QEvent::ToolTip: {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The tip shows only inside the rectangle stored by AddTip; passing that rectangle on
        // makes Qt hide the tip once the pointer leaves it. An empty text hides any tip still
        // showing.
        if (m_toolRect.contains(help->pos()) && !m_toolText.isEmpty()) {
            QToolTip::showText(help->globalPos(), m_toolText, m_label, m_toolRect);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace chronak::qt
