// The link control on real labels with real mouse, key and focus events.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/qt/hyperlink.h"
#include "hyperlink/link_geometry.h"
#include "hyperlink/link_launcher.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Goes up by one per paint event and is never reset here, so a test that wants a fresh count
    // must flush pending paints before it installs the filter.
    int paints = 0;
    // Returning false passes the event on, so the watched widget still paints as usual; true would
    // swallow the paint.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// Looks for one exactly matching pixel, so blended pixels at the edges of the letters do no harm.
// A COLORREF keeps red in its low byte while QRgb keeps it in the high one: RGB(255, 0, 0) is
// 0x0000FF and becomes 0xFF0000 after the swap. Alpha is masked off on both sides.
bool HasPixelOf(const QImage& image, COLORREF color)
{
    const QRgb wanted = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

// An opener in a folder of its own, first on this process's PATH while the object lives, that
// notes every start and then holds on until told to end, as xdg-open does when it runs a
// browser itself.
class HoldingOpener {
public:
    // The old PATH is saved before the body puts the folder in front of it, and the rest of PATH
    // stays behind it because the script still has to find sleep.
    HoldingOpener() : m_path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")
    {
        // The script appends its first argument as one line to "starts", which is what Starts()
        // counts. It then polls until "end" exists or the folder is gone, so it cannot outlive a
        // removed folder. Mode 0755 makes it executable, without which a PATH lookup would not
        // start it.
        test::WriteFile(m_dir / "xdg-open",
                        "#!/bin/sh\n"
                        "echo \"$1\" >>'" + m_dir / "starts" + "'\n"
                        "while [ -d '" + m_dir.path() + "' ] && [ ! -e '" + m_dir / "end" + "' ]; do sleep 0.05; done\n",
                        0755);
        ::setenv("PATH", (m_dir.path() + ":" + m_path).c_str(), 1);
    }
    ~HoldingOpener()
    {
        ::setenv("PATH", m_path.c_str(), 1);
        // Ends the wait loop of scripts that still run. Members are destroyed after this body, so
        // m_dir still exists when the file is written.
        test::WriteFile(m_dir / "end", "");
    }

    // How many times it was started.
    int Starts() const
    {
        struct stat st;
        // The file first appears with the first start, so a failing stat means zero starts and not
        // an error.
        if (::stat((m_dir / "starts").c_str(), &st) != 0) {
            return 0;
        }
        const std::string lines = test::ReadFile(m_dir / "starts");
        // Each start echoes one line, so the number of newlines is the number of starts.
        return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
    }

private:
    test::TempDir m_dir;
    std::string m_path;
};

}  // namespace

// Qt Test runs each private slot as a test of its own, with init() before it and cleanup() after
// it, so widgets, link and scripted objects are new every time. Many tests set or read the link's
// state fields directly instead of going through events.
class HyperLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_parent;
    // Owned by m_parent through Qt's parent-child tree, like m_other; both pointers dangle once
    // cleanup() has reset the parent.
    QLabel* m_label = nullptr;
    QLineEdit* m_other = nullptr;
    std::unique_ptr<CHyperLink> m_link;
    // Records what the link opens and hands back a result the test can choose. While it is reset,
    // links go to the system's launcher.
    std::unique_ptr<test::ScriptedLinkOpener> m_opener;
    std::unique_ptr<test::ScriptedMessageBoxes> m_boxes;

    // The links opened so far; each must have been asked to show its window (SW_SHOW).
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> urls;
        for (const auto& [url, show] : m_opener->opened) {
            // A wrong show value is folded into the text, so comparing the list of URLs also fails
            // on that, with a readable message.
            urls.push_back(show == SW_SHOW ? url : "opened without SW_SHOW: " + url);
        }
        return urls;
    }

    // The parent owns the label, so labels made in a loop pile up until cleanup(). The style
    // travels as a dynamic property and must be set before a link is attached, since attaching
    // fits the label according to it.
    QLabel* MakeLabel(const QString& text, QRect geometry, DWORD style = SS_LEFT)
    {
        auto* label = new QLabel(text, m_parent.get());
        label->setGeometry(geometry);
        label->setProperty(kWindowStyleProperty, static_cast<uint>(style));
        label->show();
        return label;
    }

    void Attach(const QString& text = QStringLiteral("https://x.example"))
    {
        m_label = MakeLabel(text, QRect(10, 10, 300, 20));
        m_link = std::make_unique<CHyperLink>();
        QVERIFY(m_link->SubclassWindow(m_label));
    }

private slots:
    void init()
    {
        m_opener = std::make_unique<test::ScriptedLinkOpener>();
        m_boxes = std::make_unique<test::ScriptedMessageBoxes>();
        // The colours and the hover cursor belong to the class, not to one link, so they are set
        // again before each test; otherwise the values left by classWideColoursAndCursor would
        // leak into others.
        CHyperLink::SetLinkColors(LINKCOLORS{RGB(0, 0, 255), RGB(0, 128, 128), RGB(128, 0, 128), RGB(255, 0, 0)});
        CHyperLink::s_hoverCursor = nullptr;

        m_parent = std::make_unique<QWidget>();
        m_parent->resize(400, 200);
        m_other = new QLineEdit(m_parent.get());
        m_other->setGeometry(10, 150, 100, 25);
        m_parent->show();
        // Focus and key events need an active window, so no test may start before the window has
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(m_parent.get()));
    }

    void cleanup()
    {
        // The link goes before the parent, because the parent deletes the label the link is
        // attached to.
        m_link.reset();
        m_parent.reset();
        m_boxes.reset();
        m_opener.reset();
    }

    void colourRuleTable()
    {
        struct Case {
            BOOL hover, active, visited;
            DWORD style;
            COLORREF expected;
        };
        const DWORD base = CHyperLink::HLS_UNDERLINE | CHyperLink::HLS_AUTOSIZE | CHyperLink::HLS_FOCUSONCLICK;
        // The rows fix the precedence: the hover colour wins if its style bit is set, then the
        // active colour unless HLS_NOACTIVECOLOR is set, then visited, then the plain link colour.
        const Case cases[] = {
            {FALSE, FALSE, FALSE, base, RGB(0, 0, 255)},
            {TRUE, FALSE, FALSE, base, RGB(0, 0, 255)},  // hovering alone colours nothing by default
            {TRUE, TRUE, FALSE, base, RGB(0, 128, 128)},
            {TRUE, TRUE, FALSE, base | CHyperLink::HLS_HOVERCOLOR, RGB(255, 0, 0)},
            {FALSE, TRUE, TRUE, base, RGB(0, 128, 128)},
            {FALSE, TRUE, TRUE, base | CHyperLink::HLS_NOACTIVECOLOR, RGB(128, 0, 128)},
            {FALSE, FALSE, TRUE, base, RGB(128, 0, 128)},
        };
        Attach();
        for (const Case& c : cases) {
            m_link->m_bHover = c.hover;
            m_link->m_bActive = c.active;
            m_link->m_bVisited = c.visited;
            m_link->m_dwLinkStyle = c.style;
            QCOMPARE(m_link->CurrentColor(), c.expected);
            // grab() renders the label at once, so the fields just set take effect without waiting
            // for a paint event.
            QVERIFY(HasPixelOf(m_label->grab().toImage(), c.expected));
        }
    }

    void hoverTakesTheGrabAndLeavingReleasesIt()
    {
        Attach();
        // This move goes straight to the label; (5, 5) is in label coordinates.
        QTest::mouseMove(m_label, QPoint(5, 5));
        QVERIFY(m_link->m_bHover);
        QCOMPARE(QWidget::mouseGrabber(), m_label);
        QCOMPARE(m_label->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(m_label, QPoint(20, 8));
        QVERIFY(m_link->m_bHover);
        QTest::mouseMove(m_parent->windowHandle(), QPoint(200, 120));  // reaches the label through the grab
        QVERIFY(!m_link->m_bHover);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void clickFocusesActivatesAndOpensOnRelease()
    {
        Attach();
        QTest::mousePress(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(m_label->hasFocus());
        QVERIFY(m_link->m_bActive);
        QVERIFY(Opened().empty());
        QTest::mouseRelease(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Opened(), std::vector<std::string>{"https://x.example"});
        QVERIFY(m_link->m_bActive);  // a release never clears it
        QVERIFY(m_link->WasVisited());
        // The link is now both active and visited, and active wins, so the visited colour does not
        // show yet.
        QCOMPARE(m_link->CurrentColor(), RGB(0, 128, 128));

        // Losing the focus is what ends the active state, and only then does the visited colour
        // come through.
        m_other->setFocus();
        QVERIFY(!m_link->m_bActive);
        QVERIFY(!m_link->m_bHover);
        QCOMPARE(m_link->CurrentColor(), RGB(128, 0, 128));
    }

    void pressMoveOutReleaseOutsideOpensNothing()
    {
        Attach();
        QTest::mouseMove(m_label, QPoint(5, 5));
        QTest::mousePress(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        // Through the window, so that the toolkit routes them as it routes the user's.
        QTest::mouseMove(m_parent->windowHandle(), QPoint(200, 120));
        // The move outside has already ended the hover, so the release that follows no longer
        // counts as a click on the link.
        QVERIFY(!m_link->m_bHover);
        QTest::mouseRelease(m_parent->windowHandle(), Qt::LeftButton, {}, QPoint(200, 120));
        QVERIFY(Opened().empty());
        // The press gave the label the focus, and moving the mouse away does not take it back.
        QVERIFY(m_link->m_bActive);
    }

    // A browser that the opener runs takes the keyboard while the opener still runs; back in the
    // dialog, a click elsewhere opens nothing: the link kept no grab of the mouse.
    void aLinkOpenedByAnOpenerThatHoldsOnKeepsNoGrab()
    {
        HoldingOpener opener;
        m_opener.reset();  // the system's launcher, which starts xdg-open from PATH
        Attach();
        QTest::mouseMove(m_label, QPoint(5, 5));
        QTest::mousePress(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        // Checked without any waiting: the script must have noted its start by the time the
        // release event has been handled, although it is still running.
        QCOMPARE(opener.Starts(), 1);
        QVERIFY(m_boxes->requests.empty());

        // Plays the browser's part by taking the activation away from the dialog while the opener
        // script is still looping.
        QWidget browser;
        browser.resize(200, 100);
        browser.show();
        browser.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&browser));
        browser.hide();
        m_parent->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_parent.get()));

        // The parent is a top-level widget, so the line edit's geometry is already in window
        // coordinates: its centre is (59, 162), well below the label.
        const QPoint elsewhere = m_other->geometry().center();
        QTest::mouseMove(m_parent->windowHandle(), elsewhere);
        QTest::mousePress(m_parent->windowHandle(), Qt::LeftButton, {}, elsewhere);
        QTest::mouseRelease(m_parent->windowHandle(), Qt::LeftButton, {}, elsewhere);
        QCOMPARE(opener.Starts(), 1);
        // Compared with the label and not with null, since the test only asks that the link holds
        // no grab.
        QVERIFY(QWidget::mouseGrabber() != m_label);
        QVERIFY(m_other->hasFocus());
    }

    void openOnPressAndNoFocusOnClick()
    {
        Attach();
        // The first argument names the bits to remove, the second the bits to add.
        m_link->ChangeLinkStyle(CHyperLink::HLS_FOCUSONCLICK, CHyperLink::HLS_OPENONPRESS);
        QTest::mousePress(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Opened().size(), size_t{1});
        QVERIFY(!m_label->hasFocus());
        QTest::mouseRelease(m_label, Qt::LeftButton, {}, QPoint(5, 5));
        // The press has already opened the link, so the release must not open it a second time.
        QCOMPARE(Opened().size(), size_t{1});
    }

    void spaceOpensAndEveryAutoRepeatAgain()
    {
        Attach();
        m_label->setFocus();
        QTest::keyClick(m_label, Qt::Key_Space);
        // The last argument marks the key press as an auto-repeat, as sent while the key is held
        // down; it counts as a second opening.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(m_label, &repeat);
        QCOMPARE(Opened().size(), size_t{2});
        QTest::keyClick(m_label, Qt::Key_A);
        QCOMPARE(Opened().size(), size_t{2});
    }

    void failingOpenBeepsOnceAndWarnsSucceedingMarksVisited()
    {
        Attach();
        // Results follow the ShellExecute convention, where only values above 32 mean success, so
        // 32 and 33 test both sides of the limit.
        m_opener->result = 32;
        m_link->ActivateLink();
        QCOMPARE(m_boxes->beeps, 1);
        QCOMPARE(m_boxes->requests.size(), size_t{1});
        QCOMPARE(m_boxes->requests[0].text, std::string("Can't open link:\n\nThe specified dynamic-link library was not found."));
        QCOMPARE(m_boxes->requests[0].type, MB_OK | MB_ICONEXCLAMATION);
        QVERIFY(!m_link->WasVisited());

        m_opener->result = 33;
        m_link->ActivateLink();
        // The counters run on through the whole test, so an unchanged 1 means that the successful
        // opening neither beeped nor warned.
        QCOMPARE(m_boxes->beeps, 1);
        QCOMPARE(m_boxes->requests.size(), size_t{1});
        QVERIFY(m_link->WasVisited());
    }

    void fitToTextTable()
    {
        const QString text = QStringLiteral("mailto:hi@chronak.example");
        struct Case {
            DWORD style;
            QRect window;
            bool framed;
        };
        const Case cases[] = {
            {SS_LEFT, QRect(10, 10, 300, 40), false},
            {SS_CENTER, QRect(100, 10, 20, 40), false},  // text wider than the window
            {SS_RIGHT, QRect(10, 10, 300, 40), false},
            {SS_LEFT, QRect(10, 10, 300, 40), true},
            {SS_CENTER | SS_RIGHT, QRect(100, 10, 300, 40), false},  // bits, not a type field
        };
        for (const Case& c : cases) {
            QLabel* label = MakeLabel(text, c.window, c.style);
            // The frame has to be there before SubclassWindow, because that is the call that fits
            // the label.
            if (c.framed) {
                label->setFrameStyle(QFrame::Box | QFrame::Plain);
                label->setLineWidth(1);
            }
            CHyperLink link;
            QVERIFY(link.SubclassWindow(label));
            const QFontMetrics metrics(link.LinkFont());
            const int cx = metrics.horizontalAdvance(text), cy = metrics.height();
            // A line width of 1 takes one pixel on each side, so a framed label ends up 2 wider
            // and 2 higher than its text; its top left corner does not move for it.
            const int border = c.framed ? 2 : 0;
            // WinRect's right and bottom lie just past the last pixel, so they are built as left +
            // width; QRect::right() would be one too small.
            const WinRect expected = FitRectToText(
                {c.window.left(), c.window.top(), c.window.left() + c.window.width(), c.window.top() + c.window.height()},
                cx, cy, c.style);
            QCOMPARE(label->geometry(), QRect(expected.left, expected.top, expected.right - expected.left + border,
                                              expected.bottom - expected.top + border));
        }
        // The arithmetic itself.
        QCOMPARE(FitRectToText({100, 10, 120, 30}, 60, 12, SS_CENTER).left, 80);
        // The window is 20 wide and the text 60, so the offset is (20 - 60) / 2 = -20: left is 100
        // - 20 = 80 and right is 80 + 60 = 140.
        QCOMPARE(FitRectToText({100, 10, 120, 30}, 60, 12, SS_CENTER).right, 140);
        // Integer division cuts towards zero, so -41 / 2 gives -20; rounding down would give -21
        // and a left edge of 79.
        QCOMPARE(FitRectToText({100, 10, 120, 30}, 61, 12, SS_CENTER).left, 80);  // (20 - 61) / 2 = -20
        // Right alignment keeps the right edge and measures back from it: 300 - 60 = 240.
        QCOMPARE(FitRectToText({10, 10, 300, 30}, 60, 12, SS_RIGHT).left, 240);
        // Half of the spare height goes off both top and bottom: (17 - 12) / 2 = 2, which leaves
        // 17 - 4 = 13.
        const WinRect odd = FitRectToText({0, 0, 100, 17}, 50, 12, SS_CENTERIMAGE);
        QCOMPARE(odd.bottom - odd.top, 13);  // d = 2: one pixel taller than the text
        // Here the spare 4 pixels halve evenly, so 16 - 4 = 12 matches the text exactly.
        const WinRect even = FitRectToText({0, 0, 100, 16}, 50, 12, SS_CENTERIMAGE);
        QCOMPARE(even.bottom - even.top, 12);

        QLabel* fixed = MakeLabel(text, QRect(10, 10, 30, 40));
        CHyperLink unsized;
        // Must come before SubclassWindow, as the fitting happens while attaching.
        unsized.ChangeLinkStyle(CHyperLink::HLS_AUTOSIZE, 0);
        QVERIFY(unsized.SubclassWindow(fixed));
        QCOMPARE(fixed->geometry(), QRect(10, 10, 30, 40));
    }

    // A label nobody gave a font draws with the application's: the link keeps its auto-size and the
    // label is fitted to its whole text in that font, none of it cut.
    void aLabelGivenNoFontShowsItsWholeText()
    {
        const QString text = QStringLiteral("https://chronak.example/eine/lange/Adresse");
        QLabel* label = MakeLabel(text, QRect(10, 10, 20, 8));
        // Guards the premise: a font set on the label or inherited from its parent would make this
        // a different case.
        QVERIFY(!label->testAttribute(Qt::WA_SetFont) && !m_parent->testAttribute(Qt::WA_SetFont));
        CHyperLink link;
        QVERIFY(link.SubclassWindow(label));
        QVERIFY(link.GetLinkStyle() & CHyperLink::HLS_AUTOSIZE);
        QCOMPARE(label->font().family(), QApplication::font().family());
        // Measured after attaching, with the font the label ends up with.
        const QFontMetrics metrics(label->font());
        QCOMPARE(label->contentsRect().width(), metrics.horizontalAdvance(text));
        QCOMPARE(label->contentsRect().height(), metrics.height());
    }

    void changeLinkStyleRules()
    {
        Attach();
        const DWORD style = m_link->GetLinkStyle();
        // Removing and adding the same bit leaves the style as it was, and the return value tells
        // whether it changed.
        QVERIFY(!m_link->ChangeLinkStyle(CHyperLink::HLS_UNDERLINE, CHyperLink::HLS_UNDERLINE));
        QCOMPARE(m_link->GetLinkStyle(), style);
        QVERIFY(m_label->font().underline());

        QVERIFY(m_link->ChangeLinkStyle(CHyperLink::HLS_UNDERLINE, 0));
        QVERIFY(!m_label->font().underline());
        QVERIFY(m_link->ChangeLinkStyle(0, CHyperLink::HLS_UNDERLINE));
        QVERIFY(m_label->font().underline());

        PaintCounter counter;
        // Delivers the paints still pending from the font changes above, so that they are not
        // counted.
        QApplication::processEvents();
        m_label->installEventFilter(&counter);
        // Set directly, without a mouse event, so that dropping the hover colour below affects
        // what is on screen.
        m_link->m_bHover = TRUE;
        QVERIFY(m_link->ChangeLinkStyle(0, CHyperLink::HLS_HOVERCOLOR));
        QApplication::processEvents();
        // Adding the hover colour asks for no repaint even while hovering, whereas removing it
        // must repaint the label.
        QCOMPARE(counter.paints, 0);
        QVERIFY(m_link->ChangeLinkStyle(CHyperLink::HLS_HOVERCOLOR, 0));
        QApplication::processEvents();
        QVERIFY(counter.paints > 0);
        m_label->removeEventFilter(&counter);
    }

    void attachTimeCases()
    {
        struct Case {
            const char* urlBefore;
            QString text;
            std::string url;
            QString shown;
        };
        // An empty URL is filled from the label's text, an empty label from the URL; where both
        // are given, both stay.
        const Case cases[] = {
            {"", QStringLiteral("https://a.example"), "https://a.example", QStringLiteral("https://a.example")},
            {"", QString(), "", QString()},
            {"https://b.example", QString(), "https://b.example", QStringLiteral("https://b.example")},
            {"https://b.example", QStringLiteral("Text"), "https://b.example", QStringLiteral("Text")},
        };
        for (const Case& c : cases) {
            QLabel* label = MakeLabel(c.text, QRect(10, 10, 200, 20));
            CHyperLink link;
            link.SetLinkURL(c.urlBefore);
            // Text set before a label is attached is dropped, so the label shows its own text or
            // the URL.
            link.SetLinkText("never kept");
            QVERIFY(link.SubclassWindow(label));
            QCOMPARE(link.GetLinkURL(), c.url);
            QCOMPARE(label->text(), c.shown);
            QCOMPARE(link.ToolText(), QString::fromStdString(c.url));
        }
    }

    void urlSetAgainKeepsTheTextAndFeedsTheTooltip()
    {
        Attach(QStringLiteral("https://chronak.example"));
        // Hidden on purpose, to show that setting a URL makes the label visible again.
        m_label->hide();
        m_link->SetLinkURL("https://chronak.example/hilfe");
        QVERIFY(m_label->isVisible());
        QCOMPARE(m_label->text(), QStringLiteral("https://chronak.example"));
        // Sending the help event directly brings up the tooltip without the usual hover delay.
        QHelpEvent tip(QEvent::ToolTip, QPoint(3, 3), m_label->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(m_label, &tip);
        QCOMPARE(QToolTip::text(), QStringLiteral("https://chronak.example/hilfe"));
        QCOMPARE(m_link->ToolRect().size(), m_label->contentsRect().size());
    }

    void classWideColoursAndCursor()
    {
        // With four separate arguments, 0xFFFFFFFF as the hover colour is replaced by the
        // palette's highlight colour; the LINKCOLORS overload used further down stores the same
        // value unchanged.
        CHyperLink::SetLinkColors(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), 0xFFFFFFFF);
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        LINKCOLORS colors{};
        CHyperLink::GetLinkColors(colors);
        QCOMPARE(colors.crLink, RGB(1, 2, 3));
        QCOMPARE(colors.crHover, RGB(highlight.red(), highlight.green(), highlight.blue()));
        CHyperLink::SetLinkColors(LINKCOLORS{1, 2, 3, 0xFFFFFFFF});
        QCOMPARE(CHyperLink::GetLinkColors(colors).crHover, COLORREF{0xFFFFFFFF});

        QVERIFY(CHyperLink::GetHoverCursor() == nullptr);
        CHyperLink noCursor;
        // Set before attaching, which would otherwise load the default cursor for the whole class.
        noCursor.ChangeLinkStyle(0, CHyperLink::HLS_NODEFAULTCURSOR);
        QLabel* label = MakeLabel(QStringLiteral("x"), QRect(0, 0, 10, 10));
        noCursor.SubclassWindow(label);
        QVERIFY(CHyperLink::GetHoverCursor() == nullptr);
        QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
        CHyperLink::SetHoverCursor(nullptr);  // loads the default at once
        const QCursor* hand = CHyperLink::GetHoverCursor();
        QVERIFY(hand != nullptr);
        QCOMPARE(hand->shape(), Qt::PointingHandCursor);
        // This only clears the shared pointer; loading again must give back the same cursor
        // object, not a second one.
        CHyperLink::s_hoverCursor = nullptr;
        CHyperLink::LoadDefaultHoverCursor();
        QCOMPARE(CHyperLink::GetHoverCursor(), hand);  // made once, shared
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(HyperLinkTest)
#include "hyperlink_test.moc"
