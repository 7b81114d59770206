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

#include "hyperlink/link_geometry.h"

namespace chronak {

const QCursor* CHyperLink::s_hoverCursor = nullptr;

namespace {

QColor ToColor(COLORREF color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

DWORD WindowStyle(const QLabel& label)
{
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
    if (m_label) {
        m_label->removeEventFilter(this);
        if (m_bHover && QWidget::mouseGrabber() == m_label) {
            m_label->releaseMouse();
        }
    }
}

bool CHyperLink::SubclassWindow(QLabel* label)
{
    if (m_label || label == nullptr) {
        return false;
    }
    m_label = label;
    if (m_strLinkURL.empty()) {
        m_strLinkURL = label->text().toStdString();
    }
    if (label->text().isEmpty()) {
        label->setText(QString::fromStdString(m_strLinkURL));
    }
    // A widget always has a font, so the link font can always be made from it.
    m_linkFont = label->font();
    m_linkFont.setUnderline((m_dwLinkStyle & HLS_UNDERLINE) != 0);
    label->setFont(m_linkFont);
    FitToText();
    if (!(m_dwLinkStyle & HLS_NODEFAULTCURSOR)) {
        LoadDefaultHoverCursor();
    }
    // The tip covers the client area as it is now; it is not moved when the label is.
    m_toolRect = label->contentsRect();
    m_toolText = QString::fromStdString(m_strLinkURL);
    label->setMouseTracking(true);
    label->installEventFilter(this);
    ApplyCursor();
    return true;
}

template <typename Change>
void CHyperLink::WhileHidden(Change change)
{
    m_label->hide();
    change();
    m_label->show();
}

void CHyperLink::SetLinkURL(std::string url)
{
    m_strLinkURL = std::move(url);
    if (m_label) {
        WhileHidden([this] {
            FitToText();
            m_toolText = QString::fromStdString(m_strLinkURL);
        });
    }
}

void CHyperLink::SetLinkText(const char* text)
{
    if (m_label) {
        WhileHidden([this, text] {
            m_label->setText(QString::fromUtf8(text));
            FitToText();
        });
    }
}

void CHyperLink::SetLinkFont(const QFont& font)
{
    if (!m_label) {
        return;
    }
    WhileHidden([this, description = QFont(font)] {
        m_linkFont = description;
        m_label->setFont(m_linkFont);
        FitToText();
    });
}

void CHyperLink::ApplyUnderline()
{
    if (!m_label) {
        return;
    }
    QFont font = m_label->font();
    font.setUnderline((m_dwLinkStyle & HLS_UNDERLINE) != 0);
    m_linkFont = font;
    SetLinkFont(m_linkFont);
}

void CHyperLink::FitToText()
{
    if (!(m_dwLinkStyle & HLS_AUTOSIZE) || !m_label) {
        return;
    }
    const QRect window = m_label->geometry();  // in the parent's client coordinates
    const QRect client = m_label->contentsRect();
    const int bw = window.width() - client.width();
    const int bh = window.height() - client.height();
    const QFontMetrics metrics(m_linkFont);
    const int cx = metrics.horizontalAdvance(m_label->text());
    const int cy = metrics.height();
    const WinRect fitted =
        FitRectToText({window.left(), window.top(), window.left() + window.width(), window.top() + window.height()},
                      cx, cy, WindowStyle(*m_label));
    m_label->setGeometry(fitted.left, fitted.top, fitted.right - fitted.left + bw,
                         fitted.bottom - fitted.top + bh);
    m_label->update();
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
    switch (event->type()) {
    case QEvent::Paint: Paint(); return true;
    case QEvent::Enter: ApplyCursor(); return false;
    case QEvent::MouseMove:
        ApplyCursor();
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

}  // namespace chronak
