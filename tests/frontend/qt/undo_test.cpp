// The undo through the real dialog: Ctrl+Z and the context menu, on real files.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <map>
#include <optional>

#include "res/string_table.h"
#include "frontend/qt/presenters.h"
#include "frontend/qt/progress_window.h"
#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "stamp/run_journal.h"
#include "stamp/run_history.h"
#include "stamp/undo.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/test_support.h"
#include "tests/frontend/qt/german_test_main.h"
#include "tests/frontend/qt/journaled_dialog_test.h"
#include "tests/frontend/qt/screenshots.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

using chronak::test::kOld;
using chronak::test::kJune;

// What a run changes and an undo must give back, as one value to compare. An absent attribute is
// kept apart from an empty one.
struct Times {
    timespec access;
    timespec write;
    std::optional<std::string> dosAttrib;
};

// Call it after the last write to the file and before the run, or the snapshot is not the state
// the undo has to restore.
Times TimesOf(const std::string& path)
{
    const struct stat st = test::LStat(path);
    return {st.st_atim, st.st_mtim, test::DosAttribOf(path)};
}

// timespec has no comparison of its own. The nanoseconds count too, so an undo that gives back
// whole seconds only does not pass.
bool operator==(const Times& a, const Times& b)
{
    return a.access.tv_sec == b.access.tv_sec && a.access.tv_nsec == b.access.tv_nsec &&
           a.write.tv_sec == b.write.tv_sec && a.write.tv_nsec == b.write.tv_nsec && a.dosAttrib == b.dosAttrib;
}

// Presses Enter on every message box that comes up, as a person who takes the default would,
// and keeps their texts.
class EnterOnEveryBox {
public:
    // A modal box blocks the test in its own event loop, so the answer has to come from inside
    // that loop: the timer keeps firing there and looks for a box every 10 ms. The connection ends
    // with m_timer, a member, so the captured pointer does not outlive this object.
    EnterOnEveryBox()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box can still be up at the next tick after its key; the property keeps it from
            // being recorded and answered twice.
            if (box != nullptr && box->isVisible() && !box->property("answered").toBool()) {
                box->setProperty("answered", true);
                // Text and default button are read before the key is sent, since the box may close
                // on it.
                shown.push_back(box->text().toStdString());
                defaults.push_back(box->defaultButton() ? box->defaultButton()->text() : QString());
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        m_timer.start();
    }

    std::vector<std::string> shown;
    std::vector<QString> defaults;

private:
    QTimer m_timer;
    // Declared before m_scope, which refers to it, so it is there first and goes last.
    CMessageBoxPresenter m_presenter;
    ScopedMessageBoxPresenter m_scope{m_presenter};
};

}  // namespace

// The tests share one pattern: note the files' times, stamp them through the dialog, check that
// the stamp took, then undo and compare with what was noted. Message boxes are scripted, except in
// the one test that presses Enter on real ones. The base class gives each test a new dialog,
// history and state folder, so no run carries over from one test to the next.
class UndoDialogTest : public JournaledDialogTest {
    Q_OBJECT


    void SetMoment()
    {
        // Both pickers get the full value, Monday 16.06.2003, 14:30:15, so date and time agree
        // whichever part each one shows. This is the moment kJune that the tests look for on the
        // files.
        for (const unsigned id : {IDC_DATE, IDC_TIME}) {
            auto* edit = qobject_cast<CPickerEdit*>(m_dlg->GetDlgItem(id));
            QVERIFY(edit);
            edit->SetValue(SYSTEMTIME{2003, 6, 1, 16, 14, 30, 15, 0});
        }
    }

    // The file chosen through the files button and the question answered Ja, as a person stamps it.
    void StampThroughTheFilesButton(const std::string& file)
    {
        // The scripted dialogs last for this one click, so a test can put other boxes in place for
        // the undo afterwards.
        test::ScriptedOpenFileDialog files;
        files.paths = {file};
        test::ScriptedMessageBoxes boxes({IDYES}, true);
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_SELECT_FILES), Qt::LeftButton);
    }

private slots:
    void init()
    {
        // SetMoment() writes into the pickers, so the dialog has to exist first.
        SetUpDialog();
        SetMoment();
    }

    void cleanup() { TearDownDialog(); }

    // The one test with real message boxes: it shows that a person who just presses Enter gets
    // through the question and the closing box.
    void oneFileStampedThenCtrlZAndEnterGivesItsTimesBack()
    {
        test::TempDir dir;
        const std::string file = dir / "Foto 1.jpg";
        test::WriteFile(file, "x");
        // Access and write time differ in seconds and in nanoseconds, so an undo that swaps them
        // or drops a part is noticed.
        test::SetTimes(file, kOld, 123456789, kOld - 3600, 987654321);
        const Times before = TimesOf(file);
        StampThroughTheFilesButton(file);
        // Shows that the run did change the file; without this an undo that does nothing could
        // pass the last comparison.
        QCOMPARE(test::LStat(file).st_mtim.tv_sec, kJune);

        EnterOnEveryBox person;
        // Returns when both boxes have been answered, so the lists can be read at once.
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(person.shown.size(), std::size_t{2});
        QVERIFY(person.shown[0].find("Gesetzt auf 16.06.2003, 14:30:15 Uhr\n1 Datei\n") != std::string::npos);
        QCOMPARE(person.defaults[0], QStringLiteral("&Ja"));
        QCOMPARE(person.shown[1], std::string("1 Datei hat ihre früheren Zeiten zurückerhalten."));
        QVERIFY(TimesOf(file) == before);
    }

    void aThousandFilesFromTheFolderCommandUndoneThroughCtrlZ()
    {
        test::TempDir dir;
        std::map<std::string, Times> before;
        for (int f = 0; f < 10; ++f) {
            const std::string folder = dir / ("sub" + std::to_string(f));
            QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
            for (int i = 0; i < 100; ++i) {
                const std::string file = folder + "/f" + std::to_string(i);
                // A number from 0 to 999 that gives each file times of its own, so times restored
                // to the wrong file show up. File 7 in sub3 is 307: access kOld + 307 s and 307007
                // ns, write kOld - 307 s and 306694 ns. The nanoseconds stay far below one second.
                const int n = f * 100 + i;
                test::WriteFile(file, "x");
                // Two files per folder, 0 and 50, carry the attribute, 20 in all; the rest have
                // none and must have none afterwards.
                if (n % 50 == 0) {
                    // The length is passed because the value contains zero bytes, at the first of
                    // which a plain string constructor would stop.
                    const std::string value("\0\0\x04\0\x04\0\0\0\x11\0\0\0\x20\0\0\0", 16);
                    // A file system without user attributes is no failure: the snapshot below
                    // records what the file really has, and the undo is measured against that.
                    if (::setxattr(file.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) != 0) {
                        qInfo("no user attributes here (%s): the files keep none", std::strerror(errno));
                    }
                }
                // Comes after the writing, which would move the write time on again.
                test::SetTimes(file, kOld + n, n * 1000 + 7, kOld - n, n * 999 + 1);
                before[file] = TimesOf(file);
            }
        }
        {
            // The braces end the scripted boxes of the run before those of the undo are set up.
            test::ScriptedFolderBrowser browser;
            browser.folder = dir.path();
            test::ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
            QTest::mouseClick(m_dlg->GetDlgItem(IDC_SELECT_FOLDER), Qt::LeftButton);
        }
        for (const auto& [file, times] : before) {
            QCOMPARE(test::LStat(file).st_mtim.tv_sec, kJune);
        }
        test::ScriptedMessageBoxes boxes({IDYES, IDOK}, true);
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxes.requests.size(), std::size_t{2});
        // The line breaks on both sides make this the whole line, so a larger number that ends in
        // the same digits does not match.
        QVERIFY(boxes.requests[0].text.find("\n1.000 Dateien\n") != std::string::npos);
        QCOMPARE(boxes.requests[1].text, std::string("1.000 Dateien haben ihre früheren Zeiten zurückerhalten."));
        for (const auto& [file, times] : before) {
            QVERIFY2(TimesOf(file) == times, file.c_str());
        }
    }

    // A long undo shows the progress window a long run shows, and its Abbrechen leaves the files
    // not yet reached to the next undo.
    void aLongUndoShowsItsProgressAndAbbrechenLeavesTheRest()
    {
        test::TempDir dir;
        std::vector<std::string> files;
        for (int i = 0; i < 2000; ++i) {
            files.push_back(dir / ("f" + std::to_string(i)));
            test::MakeFile(files.back());
        }
        {
            test::ScriptedFolderBrowser browser;
            browser.folder = dir.path();
            test::ScriptedMessageBoxes boxes({IDYES}, true);
            QTest::mouseClick(m_dlg->GetDlgItem(IDC_SELECT_FOLDER), Qt::LeftButton);
        }
        // Set after the stamping run, during which the clock stood still. From here time passes at
        // each reading, which brings up the progress window during the undo however fast the
        // machine is.
        m_clock.step = std::chrono::milliseconds(1);
        CProgressWindow real;
        test::ScriptedProgressWindow window(&real);
        std::uint64_t pressedAt = 0;
        QString countLine;
        window.whileShown = [&](std::uint64_t restored) {
            QDialog* shown = real.window();
            QVERIFY(shown != nullptr && shown->isVisible());
            // Zero stands for "not pressed yet", so the button is clicked once, at the first
            // redraw with 1,000 files or more.
            if (restored >= 1000 && pressedAt == 0) {
                pressedAt = restored;
                // Read while the window is up, to be compared with the expected text once the undo
                // is over.
                countLine = shown->findChildren<QLabel*>().value(0)->text();
                shown->grab().save(ScreenshotFolder() + "/undo-progress.png");
                QTest::mouseClick(real.cancelButton(), Qt::LeftButton);
            }
        };
        test::ScriptedMessageBoxes boxes({IDYES, IDOK}, true);
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window.opens, 1);
        QCOMPARE(window.kind, ProgressKind::Restoring);
        // Redraws come every 50 files, so the first one from 1,000 on falls below 1,050.
        QVERIFY2(pressedAt >= 1000 && pressedAt < 1050, qPrintable(QString::number(pressedAt)));
        QCOMPARE(countLine, QString::fromStdString(ProgressCountText(ProgressKind::Restoring, pressedAt)));
        QCOMPARE(boxes.requests.size(), std::size_t{2});
        // The two numbers add up to the 2,000 files: a press at 1,010 reads "1.010" restored and
        // "990" still to come.
        QCOMPARE(boxes.requests[1].text, "Abgebrochen: " + GermanNumber(pressedAt) +
                                             " Dateien haben ihre früheren Zeiten zurückerhalten.\n\n" +
                                             GermanNumber(2000 - pressedAt) +
                                             " Dateien bleiben vorgemerkt: Ein weiteres Rückgängigmachen "
                                             "versucht sie noch einmal.");
        // Counts on the disk what the box claims: exactly the files reported at the press have
        // their old time back.
        std::uint64_t given = 0;
        for (const auto& file : files) {
            given += test::LStat(file).st_mtim.tv_sec == kOld ? 1 : 0;
        }
        QCOMPARE(given, pressedAt);

        // The second undo takes up the files left over. The window's callback is still in place,
        // but pressedAt is no longer 0, so nothing cancels this one and all files end at kOld.
        test::ScriptedMessageBoxes again({IDYES, IDOK}, true);
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(again.requests.size(), std::size_t{2});
        for (const auto& file : files) {
            QCOMPARE(test::LStat(file).st_mtim.tv_sec, kOld);
        }
    }

    void theContextMenuOffersTheUndo()
    {
        test::TempDir dir;
        const std::string file = dir / "a";
        test::WriteFile(file, "x");
        test::SetTimes(file, kOld, 5, kOld, 6);
        StampThroughTheFilesButton(file);
        // In place before the menu opens, because choosing the entry runs the whole undo before
        // ChooseFromContextMenu() returns.
        test::ScriptedMessageBoxes boxes({IDYES, IDOK}, true);
        const QStringList entries = ChooseFromContextMenu(*m_dlg, 0);
        // The undo first, then the entry that opens the extended dialog.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.back(), QStringLiteral("Erweitert ...\tStrg+E"));
        QCOMPARE(entries.front(), QStringLiteral("Letzten Lauf rückgängig machen ...\tStrg+Z"));
        QCOMPARE(boxes.requests.size(), std::size_t{2});
        // The 6 is the write time's nanoseconds; 5 here would mean that the access time had been
        // restored in its place.
        QCOMPARE(test::LStat(file).st_mtim.tv_nsec, 6L);
        QCOMPARE(test::LStat(file).st_mtim.tv_sec, kOld);
    }

    // Where the focus stands right after typing a day or a time: Ctrl+Z offers the last run and
    // leaves what was typed as it is; a right click there opens the dialog's menu, not a text menu.
    void ctrlZAndTheContextMenuInAPickerReachTheRunsUndo()
    {
        test::TempDir dir;
        const std::string file = dir / "a";
        test::WriteFile(file, "x");
        test::SetTimes(file, kOld, 5, kOld, 6);
        StampThroughTheFilesButton(file);
        // The answer is Nein each time, so the run stays available and the same offer can be asked
        // for from both pickers, by key and by menu.
        for (const unsigned id : {IDC_DATE, IDC_TIME}) {
            QApplication::setActiveWindow(m_dlg.get());
            QLineEdit* edit = m_dlg->GetDlgItem(id)->findChild<QLineEdit*>();
            // A click near the right edge puts the cursor at the end of the text, and the single
            // digit leaves a field half typed.
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, edit->height() / 2));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
            const QString typed = edit->text();
            {
                test::ScriptedMessageBoxes boxes({IDNO}, true);
                // Sent to the focused part of the picker, not to the dialog: a line edit has a
                // Ctrl+Z of its own that would take back the typed digit.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(boxes.requests.size(), std::size_t{1});
                QVERIFY(boxes.requests[0].text.find("Gesetzt auf 16.06.2003, 14:30:15 Uhr") != std::string::npos);
            }
            QCOMPARE(edit->text(), typed);

            test::ScriptedMessageBoxes boxes({IDNO}, true);
            // The event goes to the inner line edit, which has a standard menu of its own;
            // comparing the whole list shows that none of its entries appear.
            const QStringList entries = ChooseFromContextMenu(*edit, 0);
            QCOMPARE(entries, (QStringList{QStringLiteral("Letzten Lauf rückgängig machen ...\tStrg+Z"),
                                           QStringLiteral("Erweitert ...\tStrg+E")}));
            QCOMPARE(boxes.requests.size(), std::size_t{1});
        }
        // After four offers declined, the file still carries the stamped time.
        QCOMPARE(test::LStat(file).st_mtim.tv_sec, kJune);
    }

    // Relies on init() having set up an empty history. Ctrl+Z then brings one message and no
    // question.
    void nothingToUndoIsSaid()
    {
        test::ScriptedMessageBoxes boxes({IDOK}, true);
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(boxes.requests.size(), std::size_t{1});
        QCOMPARE(boxes.requests[0].text, std::string(ResText(IDS_NOTHING_TO_UNDO)));
    }
};

// The caller owns the test object. No main() is defined here, unlike in a test that ends in
// QTEST_MAIN.
std::unique_ptr<QObject> MakeGermanQtTest()
{
    return std::make_unique<UndoDialogTest>();
}

#include "undo_test.moc"
