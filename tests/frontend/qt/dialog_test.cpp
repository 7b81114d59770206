// The dialog itself: template, start-up state, keys, help, the message-box routine, failures.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

#include "frontend/qt/stamp_dlg.h"
#include "frontend/qt/hyperlink.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/file_exception.h"
#include "frontend/qt/presenters.h"
#include "commands/commands.h"
#include "tests/frontend/qt/german_test_main.h"
#include "tests/frontend/qt/screenshots.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

// What a drop from another program holds: its list of URLs as the bytes that came, which the
// toolkit's own list, read back, would give as it reads them.
class DropFromAnotherProgram final : public QMimeData {
public:
    explicit DropFromAnotherProgram(QByteArray list) : m_list(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        return mimeType == QLatin1String("text/uri-list") ? QVariant(m_list) : QVariant();
    }

private:
    QByteArray m_list;
};

// QTest::keyClick delivers press and release to the given widget itself, whatever holds the focus.
// A key the widget ignores then climbs to its parents, which is how Escape sent to a picker can
// close the dialog.
void SendKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(target, key, modifiers);
}

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CStampDlg> m_dlg;
    // Built from a raw pointer to m_dlg and declared after it, so that member destruction, which
    // runs in reverse, also ends the ownership before the dialog goes.
    std::unique_ptr<ScopedOwnerWindow> m_owner;
    // Renewed for each test, so the answer that the F1 test turns to false does not carry over.
    std::unique_ptr<test::ScriptedHelpViewer> m_help;

private slots:
    void initTestCase()
    {
        // Once is enough, as no test sets another path. The caption "Chronak" of the message boxes
        // and the help path "/opt/chronak/bin/Chronak.HLP" expected below both rest on it.
        AfxGetApp().SetModulePath("/opt/chronak/bin/Chronak");
    }

    void init()
    {
        // The order counts: the owner scope needs an existing dialog, and the window must be
        // exposed before a test looks at focus, frame geometry or grabbed pictures.
        m_help = std::make_unique<test::ScriptedHelpViewer>();
        m_dlg = std::make_unique<CStampDlg>();
        m_dlg->Create();
        m_owner = std::make_unique<ScopedOwnerWindow>(m_dlg.get());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void cleanup()
    {
        // The reverse of init(): the owner scope holds the dialog's address and has to end first.
        m_owner.reset();
        m_dlg.reset();
        m_help.reset();
    }

    void templateGivesCaptionControlsTabOrderAndFixedSize()
    {
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Chronak Version 1.2"));
        // The template measures in dialog units, so the expected pixels are worked out from the
        // dialog's own base units instead of being written down as fixed numbers. Base units of
        // zero would make these comparisons meaningless, hence the check before them.
        const BaseUnits base = m_dlg->GetBaseUnits();
        QVERIFY(base.x > 0 && base.y > 0);
        QCOMPARE(m_dlg->size(), QSize(DialogUnitsToPixelsX(367, base), DialogUnitsToPixelsY(50, base)));
        // Equal minimum and maximum sizes are what keeps a Qt window from being resized.
        QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize());
        const Qt::WindowFlags flags = m_dlg->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_dlg->parentWidget() == nullptr);

        auto* files = qobject_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_SELECT_FILES));
        QVERIFY(files);
        QCOMPARE(files->text(), QStringLiteral("Dateien wählen ...\nund\nDatum zuweisen"));
        // In dialog units the button covers 205 to 280 across and 5 to 45 down, which leaves a
        // margin of 5 above and below in the height of 50.
        QCOMPARE(files->geometry(), QRect(DialogUnitsToPixelsX(205, base), DialogUnitsToPixelsY(5, base),
                                          DialogUnitsToPixelsX(75, base), DialogUnitsToPixelsY(40, base)));
        // A default button would take the Enter key pressed in a picker; the key test below
        // expects that key to close the dialog instead.
        QVERIFY(!files->autoDefault() && !files->isDefault());
        auto* folder = qobject_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_SELECT_FOLDER));
        QCOMPARE(folder->text(), QStringLiteral("Verzeichnis wählen ...\nund allen Dateien\nDatum zuweisen"));
        QCOMPARE(qobject_cast<QLabel*>(m_dlg->GetDlgItem(IDC_WEB_LINK))->text(),
                 QStringLiteral("https://chronak.example"));
        QVERIFY(qobject_cast<QLabel*>(m_dlg->GetDlgItem(IDC_MAIL_LINK))->text().startsWith("mailto:"));

        // Tab order is template order; the labels take no focus.
        QCOMPARE(files->nextInFocusChain(), m_dlg->GetDlgItem(IDC_DATE));
        // Qt's focus chain is a ring that also holds widgets without focus and the inner parts of
        // compound controls such as the pickers. The loop steps over both kinds and stops in front
        // of the next focusable direct child of the dialog, which has to be the folder button.
        QWidget* afterTime = m_dlg->GetDlgItem(IDC_TIME);
        while (afterTime->nextInFocusChain()->focusPolicy() == Qt::NoFocus ||
               afterTime->nextInFocusChain()->parentWidget() != m_dlg.get()) {
            afterTime = afterTime->nextInFocusChain();
        }
        QCOMPARE(afterTime->nextInFocusChain(), folder);
    }

    void startsWithNowInBothPickersFocusOnTheFileButtonCentred()
    {
        // Read after init() has built the dialog, so the model's time lies slightly in the past;
        // the 2 seconds below allow for the wait until the window was exposed.
        const std::time_t now = std::time(nullptr);
        QVERIFY(m_dlg->m_model.m_date && m_dlg->m_model.m_time);
        const SYSTEMTIME date = *m_dlg->m_model.m_date;
        QVERIFY(std::abs(MakeStampMoment(m_dlg->m_model.m_date, m_dlg->m_model.m_time).GetTime() - now) <= 2);
        // Compares whole structures, milliseconds included: both pickers must start from one
        // reading of the clock, since two readings could fall on either side of midnight.
        // SYSTEMTIME consists of eight 16-bit fields without padding, so a bytewise comparison is
        // valid.
        QCOMPARE(std::memcmp(&*m_dlg->m_model.m_time, &date, sizeof date), 0);
        auto* datePicker = qobject_cast<CPickerEdit*>(m_dlg->GetDlgItem(IDC_DATE));
        QCOMPARE(datePicker->Fields().wDay, date.wDay);
        QCOMPARE(datePicker->Fields().wMonth, date.wMonth);
        QCOMPARE(datePicker->Fields().wYear, date.wYear);
        QVERIFY(datePicker->calendarPopup());
        auto* timePicker = qobject_cast<CPickerEdit*>(m_dlg->GetDlgItem(IDC_TIME));
        QCOMPARE(timePicker->Fields().wHour, date.wHour);
        QCOMPARE(timePicker->displayFormat(), QStringLiteral("HH:mm:ss"));
        QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_SELECT_FILES));

        // The offscreen screen is 800 x 800 pixels and the dialog's frame 646 x 85: centred, its
        // top left lies at 400 - 646 / 2 = 77 and 400 - 85 / 2 = 358.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        QCOMPARE(m_dlg->frameGeometry().size(), QSize(646, 85));
        // The height shows how the halves are rounded: 85 / 2 gives 42 and 400 - 42 = 358, whereas
        // (800 - 85) / 2 would give 357.
        QCOMPARE(m_dlg->frameGeometry().topLeft(), QPoint(77, 358));

        m_dlg->grab().save(ScreenshotFolder() + "/dialog.png");
    }

    void theWindowCarriesTheProgramsIconInItsSmallAndLargeSizes()
    {
        const QIcon icon = m_dlg->windowIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (const int size : {16, 32, 48}) {
            // Asked of the list of sizes because pixmap() may scale a larger picture down, and so
            // would not show that a size is really there.
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            QVERIFY(!icon.pixmap(size).toImage().isNull());
        }
    }

    void centringArithmeticAndTheMinimisedIcon()
    {
        struct Case {
            WinRect work;
            int w, h;
            WinPoint expected;
        };
        // Half the window is taken from the middle of the area: 1920 / 2 - 600 / 2 = 660 and 1040
        // / 2 - 120 / 2 = 460. The odd sizes round to the same point. The third window would start
        // at 500 - 500 = 0, left of the area's edge at 100, and is held at that edge. In the
        // fourth the middle is -640, and -640 - 200 = -840.
        const Case cases[] = {
            {{0, 0, 1920, 1040}, 600, 120, {660, 460}},
            {{0, 0, 1921, 1041}, 601, 121, {660, 460}},
            {{100, 50, 900, 650}, 1000, 700, {100, 50}},   // larger than the area: its top left
            {{-1280, 0, 0, 1024}, 400, 100, {-840, 462}},  // negative coordinates
        };
        for (const Case& c : cases) {
            const WinPoint at = CenteredPosition(c.work, c.w, c.h);
            QCOMPARE(at.x, c.expected.x);
            QCOMPARE(at.y, c.expected.y);
        }
        // The results fit (client - icon + 1) / 2, cut towards zero: 5 / 2 = 2, -1 / 2 = 0 and -2
        // / 2 = -1. Without the added 1 the middle case would give -1.
        QCOMPARE(MinimizedIconPosition(36, 36, 32, 32).x, 2);
        QCOMPARE(MinimizedIconPosition(30, 30, 32, 32).x, 0);
        QCOMPARE(MinimizedIconPosition(29, 29, 32, 32).y, -1);
    }

    void enterOnAButtonPressesItEnterInAPickerClosesEscCloses()
    {
        test::ScriptedOpenFileDialog files;
        // Cancelling ends the command right after the file dialog, so Enter can be seen to press
        // the button without anything being stamped.
        files.cancel = true;
        QWidget* button = m_dlg->GetDlgItem(IDC_SELECT_FILES);
        button->setFocus();
        SendKey(button, Qt::Key_Return);
        QCOMPARE(files.calls, 1);
        QVERIFY(m_dlg->isVisible());

        auto* timePicker = qobject_cast<CPickerEdit*>(m_dlg->GetDlgItem(IDC_TIME));
        timePicker->setFocus();
        // SYSTEMTIME puts the day of the week before the day: this is Friday, 1 January 2010,
        // 07:08:09. The hour 7 must turn up in the model once Enter has closed the dialog.
        timePicker->SetValue(SYSTEMTIME{2010, 1, 5, 1, 7, 8, 9, 0});
        SendKey(timePicker, Qt::Key_Return);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QCOMPARE(m_dlg->m_model.m_time->wHour, WORD{7});  // OK pulls the pickers

        // Accepting only hides the dialog, so the same object can be shown again for the second
        // way out; its result must then change from Accepted to Rejected.
        m_dlg->show();
        SendKey(m_dlg->GetDlgItem(IDC_DATE), Qt::Key_Escape);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
    }

    void f1AsksForTheDialogsHelpContextOnlyWithoutModifiers()
    {
        QWidget* focus = m_dlg->GetDlgItem(IDC_SELECT_FILES);
        for (const auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
            SendKey(focus, Qt::Key_F1, modifier);
        }
        // Checked before the plain F1, so that the single call counted afterwards can only come
        // from that key.
        QCOMPARE(m_help->calls.size(), size_t{0});
        SendKey(focus, Qt::Key_F1);
        QCOMPARE(m_help->calls.size(), size_t{1});
        QCOMPARE(m_help->calls[0].first, std::string("/opt/chronak/bin/Chronak.HLP"));
        QCOMPARE(m_help->calls[0].second, DWORD{0x20066});

        // From here on the viewer reports failure, which has to lead to a message box. F1 now goes
        // to a picker, so a second control is seen to pass the key on.
        m_help->answer = false;
        test::ScriptedMessageBoxes boxes;
        SendKey(m_dlg->GetDlgItem(IDC_DATE), Qt::Key_F1);
        QCOMPARE(boxes.requests.size(), size_t{1});
        QCOMPARE(boxes.requests[0].text, std::string("Die Hilfe konnte nicht aufgerufen werden."));
        QCOMPARE(boxes.requests[0].type, MB_OK | MB_ICONEXCLAMATION);
    }

    void titleAndHelpPathFollowTheExecutablesName()
    {
        // Only what follows the last dot of the file name is cut off, and the help path keeps the
        // folder. In "/home/u.v/tool" the dot belongs to the folder, so nothing is removed and
        // .HLP is appended. Slash, backslash and the colon of a drive all end the folder part,
        // which makes "D:Kopie.von.Chronak.exe" the title "Kopie.von.Chronak".
        const std::vector<std::array<std::string, 3>> cases = {
            {"/usr/bin/Chronak", "Chronak", "/usr/bin/Chronak.HLP"},
            {"C:\\Programme\\Chronak.EXE", "Chronak", "C:\\Programme\\Chronak.HLP"},
            {"/home/u/Stempel.bin", "Stempel", "/home/u/Stempel.HLP"},
            {"/home/u.v/tool", "tool", "/home/u.v/tool.HLP"},
            {"D:Kopie.von.Chronak.exe", "Kopie.von.Chronak", "D:Kopie.von.Chronak.HLP"},
        };
        for (const auto& [module, title, help] : cases) {
            QCOMPARE(AppTitleFromModulePath(module), title);
            QCOMPARE(HelpPathFromModulePath(module), help);
        }
        test::ScriptedMessageBoxes boxes;
        AfxGetApp().DoMessageBox("x", MB_OK);
        QCOMPARE(boxes.requests[0].caption, std::string("Chronak"));
        // The call names no owner; the dialog comes from the ScopedOwnerWindow set up in init().
        QCOMPARE(boxes.requests[0].owner, static_cast<OwnerWindow>(m_dlg.get()));
    }

    void iconRuleOfTheMessageBoxRoutine()
    {
        // The exclamation mark is added only where the caller gave no icon and the buttons are OK,
        // OK/Cancel, Yes/No or Yes/No/Cancel: MB_YESNO, 0x04, becomes 0x34. The two Retry sets
        // stay without an icon, and an icon already given is kept, never combined with a second
        // one.
        const std::vector<std::pair<UINT, UINT>> cases = {
            {MB_OK, MB_OK | MB_ICONEXCLAMATION},
            {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
            {MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
            {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
            {MB_RETRYCANCEL, MB_RETRYCANCEL},
            {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
            {MB_OK | MB_ICONSTOP, MB_OK | MB_ICONSTOP},
            {MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_ICONQUESTION},
        };
        test::ScriptedMessageBoxes boxes;
        for (const auto& [given, shown] : cases) {
            AfxGetApp().DoMessageBox("x", given);
            QCOMPARE(boxes.requests.back().type, shown);
        }
        // Boxes asked for below the interface take the same road.
        AppMessageBox("unten", MB_YESNO);
        QCOMPARE(boxes.requests.back().text, std::string("unten"));
        QCOMPARE(boxes.requests.back().type, MB_YESNO | MB_ICONEXCLAMATION);
    }

    void failuresThatEscapeACommandAreReportedInOneBox()
    {
        struct Case {
            std::exception_ptr failure;
            bool fromControl;
            std::string text;
            UINT type;
        };
        // Memory shortage has its own text and is the only system-modal box. A file exception
        // without a file name speaks of an unnamed file; one with the unknown cause 99 gets the
        // same general text as a foreign std::exception, whose own "x" is not shown. The last case
        // throws an int, which no handler for std::exception would catch.
        const std::vector<Case> cases = {
            {std::make_exception_ptr(std::bad_alloc()), true, "Nicht genügend Speicher.",
             MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
            {std::make_exception_ptr(CFileException(CFileException::diskFull, 112)), true,
             "Beim Zugriff auf eine unbenannte Datei wurde ein voller Datenträger gemeldet.", MB_OK | MB_ICONSTOP},
            {std::make_exception_ptr(CFileException(99, 0)), true, "Interner Anwendungsfehler.", MB_OK | MB_ICONSTOP},
            {std::make_exception_ptr(std::runtime_error("x")), true, "Interner Anwendungsfehler.", MB_OK | MB_ICONSTOP},
            {std::make_exception_ptr(42), false, "Befehl fehlgeschlagen.", MB_OK | MB_ICONSTOP},
        };
        for (const Case& c : cases) {
            // A new recorder for each case, so the count of one below means this failure alone.
            test::ScriptedMessageBoxes boxes;
            ReportCommandFailure(c.failure, c.fromControl);
            QCOMPARE(boxes.requests.size(), size_t{1});
            QCOMPARE(boxes.requests[0].text, c.text);
            QCOMPARE(boxes.requests[0].type, c.type);
        }
    }

    void linkLabelsAreFittedUnderlinedLinkColouredAndOpenThroughTheLauncher()
    {
        test::ScriptedLinkOpener opener;
        opener.result = 42;
        struct Link {
            unsigned id;
            CHyperLink* link;
            const char* url;
        };
        const Link links[] = {{IDC_WEB_LINK, &m_dlg->m_webLink, "https://chronak.example"},
                              {IDC_MAIL_LINK, &m_dlg->m_mailLink, "mailto:hi@chronak.example"}};
        QWidget* firstButton = m_dlg->GetDlgItem(IDC_SELECT_FILES);
        m_dlg->grab().save(ScreenshotFolder() + "/links-normal.png");
        for (const Link& l : links) {
            auto* label = qobject_cast<QLabel*>(m_dlg->GetDlgItem(l.id));
            QCOMPARE(l.link->label(), label);
            QCOMPARE(label->text(), QString::fromUtf8(l.url));
            QCOMPARE(l.link->GetLinkURL(), std::string(l.url));
            QCOMPARE(l.link->ToolText(), QString::fromUtf8(l.url));
            QVERIFY(label->font().underline());
            // The label is exactly as wide as its text, so the empty space beside the words does
            // not react to the mouse.
            QCOMPARE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()));
            QVERIFY(label->geometry().right() < firstButton->geometry().left());
            QCOMPARE(l.link->CurrentColor(), RGB(0, 0, 255));
        }
        auto* web = m_dlg->GetDlgItem(IDC_WEB_LINK);
        QTest::mouseMove(web, QPoint(3, 3));
        QVERIFY(m_dlg->m_webLink.m_bHover);
        m_dlg->grab().save(ScreenshotFolder() + "/links-hovered.png");
        // The web link is clicked first so that the second click takes the focus away from it;
        // only then does its visited colour show below.
        QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_MAIL_LINK), Qt::LeftButton, {}, QPoint(3, 3));
        const std::vector<std::pair<std::string, int>> opened = {{"https://chronak.example", SW_SHOW},
                                                                 {"mailto:hi@chronak.example", SW_SHOW}};
        // Comparing the whole list also proves that each click opened its link once, and in this
        // order.
        QCOMPARE(opener.opened, opened);
        QVERIFY(m_dlg->m_webLink.WasVisited());
        QCOMPARE(m_dlg->m_webLink.CurrentColor(), RGB(128, 0, 128));  // the mail link holds the focus now
        m_dlg->grab().save(ScreenshotFolder() + "/links-visited.png");
    }

    // Files and folders dropped on the dialog become the run's selection: a line under the
    // pickers says what was given, one button in place of the two stamps it after the question.
    void droppedPathsBecomeTheSelectionThatTheOneButtonStamps()
    {
        // The button does not exist until something is dropped, so a null pointer here means the
        // dialog is still in its ordinary state.
        QVERIFY(m_dlg->GetDlgItem(IDC_STAMP_GIVEN) == nullptr);
        test::TempDir dir;
        test::WriteFile(dir / "a.jpg", "a");
        test::WriteFile(dir / "b.jpg", "b");
        QVERIFY(::mkdir((dir / "folder").c_str(), 0755) == 0);
        test::WriteFile(dir / "folder/c.jpg", "c");
        for (const char* name : {"a.jpg", "b.jpg", "folder/c.jpg"}) {
            // Freshly written files would already carry a time close to the one the dialog starts
            // with. Setting them back to 1000000000, in September 2001, makes the stamping
            // visible.
            test::SetTimes(dir / name, 1000000000, 0, 1000000000, 0);
        }
        // Plays both halves of a drag: the drop is sent only if the enter event was accepted, as
        // Qt itself would do. sendEvent() returns after the event has been handled, so the local
        // QMimeData outlives its use.
        const auto drop = [this](const QList<QUrl>& urls) {
            QMimeData data;
            data.setUrls(urls);
            const QPoint at(10, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_dlg.get(), &enter);
            if (!enter.isAccepted()) {
                return false;
            }
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_dlg.get(), &dropped);
            return dropped.isAccepted();
        };
        // What is no local file is refused at the door.
        QVERIFY(!drop({QUrl(QStringLiteral("https://chronak.example/a.jpg"))}));
        QVERIFY(m_dlg->GetDlgItem(IDC_STAMP_GIVEN) == nullptr);

        // The folder counts as one item in the line below, and the file inside it is not counted,
        // yet that file is stamped with the others.
        QVERIFY(drop({QUrl::fromLocalFile(QString::fromStdString(dir / "a.jpg")),
                      QUrl::fromLocalFile(QString::fromStdString(dir / "b.jpg")),
                      QUrl::fromLocalFile(QString::fromStdString(dir / "folder"))}));
        auto* given = qobject_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_STAMP_GIVEN));
        QVERIFY(given && given->isVisible());
        QCOMPARE(given->text(), QStringLiteral("Datum zuweisen"));
        QVERIFY(!m_dlg->GetDlgItem(IDC_SELECT_FILES)->isVisible());
        QVERIFY(!m_dlg->GetDlgItem(IDC_SELECT_FOLDER)->isVisible());
        auto* line = qobject_cast<QLabel*>(m_dlg->GetDlgItem(IDC_GIVEN_PATHS));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("2 Dateien und 1 Verzeichnis übergeben"));
        // Polls while events are processed, since the focus may reach the button only after the
        // drop has returned.
        QTRY_COMPARE(QApplication::focusWidget(), given);
        QCOMPARE(given->nextInFocusChain(), m_dlg->GetDlgItem(IDC_DATE));
        m_dlg->grab().save(ScreenshotFolder() + "/dialog-with-given-paths.png");

        // Holds the answer Yes ready before the key is sent; the Space key then presses the
        // focused button, and the whole run ends within keyClick().
        test::ScriptedMessageBoxes boxes({IDYES});
        QTest::keyClick(given, Qt::Key_Space);
        QCOMPARE(boxes.requests.size(), std::size_t{1});
        QCOMPARE(boxes.requests[0].text, std::string("Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?"));
        // Taken from the model after the run, so the files are compared with the date and time the
        // dialog holds then.
        const std::int32_t moment = MakeStampMoment(m_dlg->m_model.m_date, m_dlg->m_model.m_time).GetTime();
        for (const char* name : {"a.jpg", "b.jpg", "folder/c.jpg"}) {
            QCOMPARE(test::LStat(dir / name).st_mtim.tv_sec, std::time_t{moment});
        }
        // A second drop takes the place of the first.
        QVERIFY(drop({QUrl::fromLocalFile(QString::fromStdString(dir / "folder"))}));
        // Nothing is added up: together with the first drop it would be two files and two folders.
        // A kind that is missing is left out of the line instead of being shown as zero.
        QCOMPARE(line->text(), QStringLiteral("1 Verzeichnis übergeben"));
    }

    // A dropped name reaches the stamp byte for byte, as the URL's escapes spell it, also where it
    // is no UTF-8; one that cannot be taken so is refused in a box, and the selection stays.
    void aDroppedNameIsTakenByteForByteOrRefused()
    {
        test::TempDir dir;
        const std::string meant = dir / "inv\xFF.jpg";
        const std::string lookalike = dir / "inv\xEF\xBF\xBD.jpg";  // what a reading as UTF-8 makes of it
        for (const std::string& path : {meant, lookalike}) {
            test::WriteFile(path, "photo");
            test::SetTimes(path, 1000000000, 0, 1000000000, 0);
        }
        const QByteArray folder = QByteArray::fromStdString(dir.path()).toPercentEncoding("/");
        const auto drop = [this](const QByteArray& list) {
            DropFromAnotherProgram data(list);
            const QPoint at(10, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_dlg.get(), &enter);
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_dlg.get(), &dropped);
            return enter.isAccepted() && dropped.isAccepted();
        };
        {
            test::ScriptedMessageBoxes none;
            QVERIFY(drop("# a comment line\r\nfile://" + folder + "/inv%FF.jpg\r\n"));
            QVERIFY(none.requests.empty());
        }
        QCOMPARE(m_dlg->m_model.GivenPathsLine(), std::string("1 Datei übergeben"));
        {
            test::ScriptedMessageBoxes boxes({IDYES});
            m_dlg->m_model.OnGivenPathsButton();
        }
        QVERIFY(test::LStat(meant).st_mtim.tv_sec != 1000000000);
        QCOMPARE(test::LStat(lookalike).st_mtim.tv_sec, std::time_t{1000000000});

        const QByteArray refused[] = {
            "file://" + folder + "/a%00b.jpg",           // a zero byte ends a name early
            "file://" + folder + "/inv%F.jpg",            // a broken escape
            "file://" + folder + "/inv.jpg?x",            // a query
            "file://" + folder + "/inv.jpg#x",            // a fragment
            "file://elsewhere.example" + folder + "/x",   // another machine's file
            "file:relative/x.jpg",
        };
        for (const QByteArray& url : refused) {
            test::ScriptedMessageBoxes boxes({IDOK});
            QVERIFY2(drop("file://" + folder + "/inv%FF.jpg\r\n" + url + "\r\n"), url.constData());
            QCOMPARE(boxes.requests.size(), std::size_t{1});
            QCOMPARE(boxes.requests[0].text, ResText(IDS_DROP_REFUSED, {url.toStdString()}));
            QCOMPARE(m_dlg->m_model.GivenPathsLine(), std::string("1 Datei übergeben"));
        }
        // This machine by name is this machine.
        test::ScriptedMessageBoxes none;
        QVERIFY(drop("file://localhost" + folder + "/inv%FF.jpg\r\nfile://" + folder + "/inv%EF%BF%BD.jpg\r\n"));
        QCOMPARE(m_dlg->m_model.GivenPathsLine(), std::string("2 Dateien übergeben"));
        QVERIFY(none.requests.empty());
    }

    void theQuestionBoxSpeaksGermanAndDefaultsToYes()
    {
        QString yesText;
        // Has to be queued before Show(), which returns only when the box is closed. The timer
        // fires inside the box's own event loop, and the click there lets Show() return; until
        // then the locals captured by reference stay alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            box->grab().save(ScreenshotFolder() + "/question.png");
            yesText = box->defaultButton()->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Chronak"));
            box->defaultButton()->click();
        });
        // No flag names a default button, so the first one, Yes, has to be it.
        const int answer = CMessageBoxPresenter().Show({m_dlg.get(), "Chronak",
                                             "Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?",
                                             MB_YESNO | MB_ICONEXCLAMATION});
        QCOMPARE(answer, IDYES);
        // The ampersand is part of the button's text and marks J as its shortcut letter.
        QCOMPARE(yesText, QStringLiteral("&Ja"));
    }
};

// The caller owns the returned object and needs to know it only as a QObject, because Qt Test
// finds the tests through the meta-object.
std::unique_ptr<QObject> MakeGermanQtTest()
{
    return std::make_unique<DialogTest>();
}

#include "dialog_test.moc"
