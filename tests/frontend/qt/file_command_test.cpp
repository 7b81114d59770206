// The file command end to end on real files, with scripted dialog and message boxes, and once
// through Qt's own file dialog.
#include <QApplication>
#include <QCompleter>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTime>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "frontend/qt/file_dialogs.h"
#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

using chronak::test::kOld;
// A POSIX zone rule: one hour ahead of UTC, two from the last Sunday in March to the last Sunday
// in October. Spelled out like this, it gives the same expected seconds whatever zone the machine
// is set to.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

std::string MakeFile(const test::TempDir& dir, const std::string& name, mode_t mode = 0644)
{
    return test::MakeFile(dir / name, "content of " + name, mode);
}

// Whole seconds only; a fraction of a second left in the stamp would not show here.
std::int64_t WriteTime(const std::string& path)
{
    return test::LStat(path).st_mtim.tv_sec;
}

// Each picker takes a full date and time, so a test can give the half that should be ignored a
// misleading value. A failed QVERIFY leaves only this helper, and the calling test runs on.
void SetPicker(CStampDlg& dlg, unsigned id, const QDate& date, const QTime& time)
{
    auto* edit = qobject_cast<CPickerEdit*>(dlg.GetDlgItem(id));
    QVERIFY(edit);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(date.year());
    st.wMonth = static_cast<WORD>(date.month());
    st.wDay = static_cast<WORD>(date.day());
    st.wHour = static_cast<WORD>(time.hour());
    st.wMinute = static_cast<WORD>(time.minute());
    st.wSecond = static_cast<WORD>(time.second());
    edit->SetValue(st);
}

// In the file dialog that is up: the folder typed into the name field, every file of it selected
// with Ctrl+A in the list, and "Open" pressed, as a person chooses a whole folder's files.
// chosen tells whether it got that far; on a failure the dialog is cancelled.
void ChooseEveryFileOf(const std::string& folder, int files, bool& chosen)
{
    QFileDialog* chooser = nullptr;
    // The helper starts from a timer inside the dialog's own event loop, so the modal window may
    // not be up yet; the macro keeps processing events until it is or the wait runs out.
    QTRY_VERIFY((chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr);
    // The check macros return from the function on failure. Without this guard the dialog would
    // then stay open and the click waiting on it would not come back. chosen is a reference, so
    // the destructor sees its value at the end.
    struct CancelUnlessChosen {
        QFileDialog* chooser;
        bool& chosen;
        ~CancelUnlessChosen()
        {
            if (!chosen) {
                chooser->reject();
            }
        }
    } cancelUnlessChosen{chooser, chosen};
    // These are the object names inside Qt's own dialog widget. A native dialog of the platform
    // has no such children, and the check below would fail.
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = chooser->findChild<QListView*>(QStringLiteral("listView"));
    auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(name && list && buttons && buttons->button(QDialogButtonBox::Open));
    // The dialog has the keyboard, as the window a person types into.
    chooser->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(chooser));
    // Key events are sent to the name field directly, but the completion list and the Return
    // behave as for a person only when the field really has the focus.
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, QString::fromStdString(folder));
    // A completion list that pops up over the name is closed first, or it takes the Return.
    QWidget* completions = name->completer() ? name->completer()->popup() : nullptr;
    if (completions != nullptr && completions->isVisible()) {
        QTest::keyClick(completions, Qt::Key_Escape);
    }
    // Return on the name of a folder enters that folder and leaves the dialog open, which the next
    // check confirms.
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_COMPARE(chooser->directory().absolutePath(), QString::fromStdString(folder));
    // The folder is listed in the background.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), files, 60000);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    // Counted before "Open" is pressed, so a selection that fell short is reported here and not as
    // files left unstamped.
    QCOMPARE(list->selectionModel()->selectedRows().size(), qsizetype{files});
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    // Set last: the click has already accepted the dialog, and with chosen true the guard does not
    // reject it on the way out.
    chosen = true;
}

}  // namespace

class FileCommandTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedTimeZone> m_tz;
    std::unique_ptr<CStampDlg> m_dlg;
    std::unique_ptr<test::ScriptedOpenFileDialog> m_files;
    std::unique_ptr<test::ScriptedFolderBrowser> m_folders;

    // Runs a command as a click does.
    void Click(unsigned button = IDC_SELECT_FILES) { QTest::mouseClick(m_dlg->GetDlgItem(button), Qt::LeftButton); }

    // Picks 2003-06-16 14:30:15, which is 1055766615 in this zone.
    void PickJuneMoment()
    {
        // Only the date should count here and only the time of day in the next call. Were the
        // halves mixed up, the result would be 09:09:09 or a day in 1999 and miss the expected
        // number. 14:30:15 in summer is 12:30:15 UTC, hence 1055766615.
        SetPicker(*m_dlg, IDC_DATE, QDate(2003, 6, 16), QTime(9, 9, 9));
        SetPicker(*m_dlg, IDC_TIME, QDate(1999, 12, 24), QTime(14, 30, 15));
    }

private slots:
    void init()
    {
        // The zone comes first, so that everything the dialog works out from local time uses it.
        m_tz = std::make_unique<test::ScopedTimeZone>(kBerlin);
        m_dlg = std::make_unique<CStampDlg>();
        m_files = std::make_unique<test::ScriptedOpenFileDialog>();
        m_folders = std::make_unique<test::ScriptedFolderBrowser>();
        m_dlg->Create();
        m_dlg->show();
        PickJuneMoment();
    }

    // Qt Test calls this after a failed test too. The dialog goes first, while the scripted
    // dialogs and the zone it worked with are still in place.
    void cleanup()
    {
        m_dlg.reset();
        m_folders.reset();
        m_files.reset();
        m_tz.reset();
    }

    void singleFileIsStampedWithTheDayOfTheDateAndTheTimeOfTheTime()
    {
        test::TempDir dir;
        const std::string one = MakeFile(dir, "one.jpg");
        const std::string other = MakeFile(dir, "other.jpg");
        m_files->paths = {one};
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES};
        Click();
        QCOMPARE(m_files->title, std::string("Bitte Dateien auswählen ... "));
        QCOMPARE(boxes.requests.size(), size_t{1});
        QCOMPARE(boxes.requests[0].text, std::string("Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n"
                                                     "1 Datei ausgewählt"));
        QCOMPARE(boxes.requests[0].type, MB_YESNO | MB_ICONEXCLAMATION);
        QCOMPARE(boxes.requests[0].caption, AfxGetApp().GetTitle());
        QCOMPARE(WriteTime(one), std::int64_t{1055766615});
        QCOMPARE(test::LStat(one).st_atim.tv_sec, 1055766615);
        QCOMPARE(WriteTime(other), kOld);
    }

    void threeFilesInAFolderAndANameThatDoesNotExist()
    {
        test::TempDir dir;
        const std::string a = MakeFile(dir, "a"), b = MakeFile(dir, "b"), c = MakeFile(dir, "c");
        // The missing name stands in the middle, so b and c show that the run goes on past it.
        m_files->paths = {a, dir / "missing", b, c};
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES};
        Click();
        QCOMPARE(boxes.requests.size(), size_t{1});  // the question only: no word on the missing one
        for (const auto& path : {a, b, c}) {
            QCOMPARE(WriteTime(path), std::int64_t{1055766615});
        }
    }

    void filesInTheRootFolderAreJoinedWithOneSeparator()
    {
        if (access("/", W_OK) != 0) {
            QSKIP("the root folder is not writable here");
        }
        const std::string stem = "/chronak-root-test-" + std::to_string(getpid());
        struct Cleanup {
            std::string stem;
            ~Cleanup()
            {
                unlink((stem + "-a").c_str());
                unlink((stem + "-b").c_str());
            }
        } cleanup{stem};
        for (const char* suffix : {"-a", "-b"}) {
            test::MakeFile(stem + suffix);
        }
        m_files->paths = {stem + "-a", stem + "-b"};
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES};
        Click();
        QCOMPARE(WriteTime(stem + "-a"), std::int64_t{1055766615});
        QCOMPARE(WriteTime(stem + "-b"), std::int64_t{1055766615});
    }

    void cancelOrNoTouchesNothingHoweverLargeTheSelection()
    {
        test::TempDir dir;
        const std::string file = MakeFile(dir, "file");
        test::ScriptedMessageBoxes boxes;

        m_files->cancel = true;
        m_files->paths = {file};
        Click();
        m_files->cancel = false;
        QCOMPARE(boxes.requests.size(), size_t{0});

        // More than 100000 characters of names still come to the question.
        for (int i = 0; i < 400; ++i) {
            m_files->paths.push_back(dir / (std::string(250, 'n') + std::to_string(i)));
        }
        boxes.answers = {IDNO};
        Click();
        QCOMPARE(boxes.requests.size(), size_t{1});
        QCOMPARE(boxes.requests[0].text, std::string("Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n"
                                                     "401 Dateien ausgewählt"));

        m_files->paths = {file};
        boxes.answers = {IDNO};
        Click();
        QCOMPARE(boxes.requests.size(), size_t{2});
        QCOMPARE(m_files->calls, 3);
        QCOMPARE(WriteTime(file), kOld);
    }

    // 4,000 names of 48 characters: 196,000 characters of selection, about twice the 100,000 that
    // the selection once had room for.
    void fourThousandLongNamesChosenInQtsDialogAreAllStamped()
    {
        test::TempDir dir;
        const int files = 4000;
        std::vector<std::string> paths;
        std::size_t selected = dir.path().size() + 1;
        for (int i = 0; i < files; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Aufnahme-vom-Sommerurlaub-an-der-Ostsee-%04d.jpg", i);
            paths.push_back(MakeFile(dir, name));
            selected += std::strlen(name) + 1;
        }
        QVERIFY(selected >= 188000);
        COpenFileDialog qtDialog;
        ScopedOpenFileDialog realDialog(qtDialog);
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES};
        bool chosen = false;
        QTimer::singleShot(0, [&] { ChooseEveryFileOf(dir.path(), files, chosen); });
        Click();
        QVERIFY(chosen);
        QCOMPARE(boxes.requests.size(), size_t{1});
        QCOMPARE(boxes.requests[0].text, std::string("Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?\n"
                                                     "4.000 Dateien ausgewählt"));
        int stamped = 0;
        for (const auto& path : paths) {
            const struct stat st = test::LStat(path);
            stamped += st.st_mtim.tv_sec == 1055766615 && st.st_atim.tv_sec == 1055766615;
        }
        QCOMPARE(stamped, files);
    }

    void readOnlySecondOfThreeEndsTheRunWithOneBoxAndTheDialogGoesOn()
    {
        test::TempDir dir;
        const std::string a = MakeFile(dir, "a"), b = MakeFile(dir, "b", 0444), c = MakeFile(dir, "c");
        m_files->paths = {a, b, c};
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES, IDOK};
        Click();
        QCOMPARE(boxes.requests.size(), size_t{2});
        QCOMPARE(boxes.requests[1].text, std::string("Zugriff auf eine unbenannte Datei wurde verwehrt.\n") + b);
        QCOMPARE(boxes.requests[1].type, MB_OK | MB_ICONSTOP);
        QCOMPARE(WriteTime(a), std::int64_t{1055766615});
        QCOMPARE(WriteTime(b), kOld);
        QCOMPARE(WriteTime(c), kOld);
        QVERIFY(m_dlg->isVisible());

        m_files->paths = {c};
        boxes.answers = {IDYES};
        Click();
        QCOMPARE(WriteTime(c), std::int64_t{1055766615});
    }

    void theMomentIsFixedAtTheClick()
    {
        test::TempDir dir;
        const std::string file = MakeFile(dir, "file");
        m_files->paths = {file};
        // Changes both pickers while the file dialog is open, after the click has read them.
        m_files->whileOpen = [this] {
            SetPicker(*m_dlg, IDC_DATE, QDate(2010, 1, 1), QTime(1, 1, 1));
            SetPicker(*m_dlg, IDC_TIME, QDate(2010, 1, 1), QTime(2, 2, 2));
        };
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES};
        Click();
        QCOMPARE(WriteTime(file), std::int64_t{1055766615});
        // The model still holds the values of the click, although the pickers now show 2010.
        QCOMPARE(m_dlg->m_model.m_date->wYear, WORD{2003});
        QCOMPARE(m_dlg->m_model.m_time->wYear, WORD{1999});  // the time picker keeps its own date
    }

    void aMomentThatCannotBeWrittenIsRefusedWithAMessage()
    {
        test::TempDir dir;
        const std::string file = MakeFile(dir, "file");
        m_files->paths = {file};
        // 1970-01-01 00:30 here lies before 1970 in UTC; 01:00:00 is 0, which holds no time.
        for (const QTime& time : {QTime(0, 30), QTime(1, 0)}) {
            SetPicker(*m_dlg, IDC_DATE, QDate(1970, 1, 1), QTime(12, 0));
            SetPicker(*m_dlg, IDC_TIME, QDate(1970, 1, 1), time);
            test::ScriptedMessageBoxes boxes;
            Click();
            QCOMPARE(boxes.requests.size(), size_t{1});
            // The message names the day on which a signed 32-bit count of seconds ends, at
            // 2147483647.
            QVERIFY(boxes.requests[0].text.find("19.01.2038") != std::string::npos);
            QCOMPARE(boxes.requests[0].type, MB_OK | MB_ICONEXCLAMATION);
        }
        // The moment is checked before the file dialog opens, so nobody chooses files for a
        // refused time.
        QCOMPARE(m_files->calls, 0);
        QCOMPARE(WriteTime(file), kOld);
    }

    void folderCommandCancelledTouchesNothingSilently()
    {
        test::TempDir dir;
        const std::string file = MakeFile(dir, "file");
        test::ScriptedMessageBoxes boxes;
        // No folder is scripted, which stands for a cancelled browser.
        Click(IDC_SELECT_FOLDER);
        QCOMPARE(m_folders->calls, 1);
        QCOMPARE(m_folders->title, std::string("Bitte wählen Sie das Verzeichnis ..."));
        QCOMPARE(boxes.requests.size(), size_t{0});
        QCOMPARE(WriteTime(file), kOld);
    }

    void folderCommandStampsTheTreeWithTheMomentOfTheClick()
    {
        test::TempDir dir;
        const std::string top = MakeFile(dir, "top");
        QCOMPARE(mkdir((dir / "sub").c_str(), 0755), 0);
        const std::string below = MakeFile(dir, "sub/below");
        m_folders->folder = dir.path();
        // The browser stays open while the pickers change: the click's values count.
        m_folders->whileOpen = [this] { SetPicker(*m_dlg, IDC_TIME, QDate(2010, 1, 1), QTime(3, 3, 3)); };
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES, IDYES};
        Click(IDC_SELECT_FOLDER);
        QCOMPARE(boxes.requests.size(), size_t{2});
        QCOMPARE(boxes.requests[0].text,
                 std::string("Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen ?\n") + dir.path());
        QCOMPARE(boxes.requests[1].text, std::string("In dem Verzeichnis gibt es Unterverzeichnisse !\n"
                                                     "Sollen die Unterverzeichnisse mit einbezogen werdden ?"));
        QCOMPARE(boxes.requests[1].type, MB_YESNO | MB_ICONEXCLAMATION);
        QCOMPARE(m_dlg->m_model.m_nSubfolderChoice, 1);
        QCOMPARE(WriteTime(top), std::int64_t{1055766615});
        QCOMPARE(WriteTime(below), std::int64_t{1055766615});
    }

    void folderCommandFailureIsOneBoxAndTheDialogGoesOn()
    {
        test::TempDir dir;
        const std::string locked = MakeFile(dir, "locked", 0444);
        m_folders->folder = dir.path();
        test::ScriptedMessageBoxes boxes;
        boxes.answers = {IDYES, IDOK};
        Click(IDC_SELECT_FOLDER);
        QCOMPARE(boxes.requests.size(), size_t{2});
        QCOMPARE(boxes.requests[1].text, std::string("Zugriff auf eine unbenannte Datei wurde verwehrt.\n") + locked);
        QCOMPARE(boxes.requests[1].type, MB_OK | MB_ICONSTOP);
        QVERIFY(m_dlg->isVisible());
    }
};

QTEST_MAIN(FileCommandTest)
#include "file_command_test.moc"
