// The program's two choosers on the offscreen platform: Qt's own file dialog, typed into and
// clicked as a person does, on real folders.
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "frontend/qt/file_dialogs.h"
#include "ui/selection_buffer.h"
#include "tests/support/test_support.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

// The parts of the chooser that is up, once it has the keyboard.
struct ChooserParts {
    QFileDialog* dialog = nullptr;
    QLineEdit* name = nullptr;
    QListView* list = nullptr;
    QPushButton* accept = nullptr;
};

// Runs steps in the chooser the call opens; a chooser the steps leave open is cancelled, so
// that the call returns whatever they did.
void WithChooser(const std::function<void(const ChooserParts&)>& steps)
{
    QTimer::singleShot(0, [steps] {
        ChooserParts parts;
        QTRY_VERIFY((parts.dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr);
        struct CancelWhenLeftOpen {
            QFileDialog* dialog;
            ~CancelWhenLeftOpen()
            {
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            }
        } cancel{parts.dialog};
        parts.name = parts.dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        parts.list = parts.dialog->findChild<QListView*>(QStringLiteral("listView"));
        auto* buttons = parts.dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(parts.name && parts.list && buttons);
        parts.accept = buttons->button(buttons->button(QDialogButtonBox::Open) ? QDialogButtonBox::Open
                                                                               : QDialogButtonBox::Save);
        QVERIFY(parts.accept);
        parts.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(parts.dialog));
        steps(parts);
    });
}

// Types text into the name field and takes it with Return; a completion list that pops up over
// the name is closed first, or it takes the Return for itself.
void TypeAndTake(const ChooserParts& parts, const QString& text)
{
    QTRY_VERIFY(parts.name->hasFocus());
    QTest::keyClicks(parts.name, text);
    QWidget* completions = parts.name->completer() ? parts.name->completer()->popup() : nullptr;
    if (completions != nullptr && completions->isVisible()) {
        QTest::keyClick(completions, Qt::Key_Escape);
    }
    QTest::keyClick(parts.name, Qt::Key_Return);
}

// The row of a name in the folder the chooser lists, once the listing has it.
QModelIndex RowOf(const ChooserParts& parts, const QString& name)
{
    QModelIndex found;
    const auto look = [&] {
        const QAbstractItemModel* model = parts.list->model();
        for (int row = 0; row < model->rowCount(parts.list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, parts.list->rootIndex());
            if (index.data().toString() == name) {
                found = index;
                return true;
            }
        }
        return false;
    };
    [&] { QTRY_VERIFY(look()); }();
    return found;
}

// What the folder browser answers, "(nichts)" for none.
QString Browsed()
{
    CFolderBrowser browser;
    const std::optional<std::string> folder = browser.Browse(nullptr, "Bitte wählen Sie das Verzeichnis ...");
    return folder ? QString::fromStdString(*folder) : QStringLiteral("(nichts)");
}

void MakeFolder(const std::string& path)
{
    QCOMPARE(::mkdir(path.c_str(), 0755), 0);
}

constexpr std::int64_t kRead = 1000000000;     // last access, before
constexpr std::int64_t kWritten = 1100000000;  // the last write: the kernel records the next read

// Why a read of a file in folder would not move its last-access time, or nothing when it would:
// a mount with noatime keeps every time as it is, so looking could never show there.
std::string WhyReadsLeaveNoTrace(const test::TempDir& dir)
{
    const std::string probe = dir / "probe";
    test::WriteFile(probe, "probe");
    test::SetTimes(probe, kRead, 0, kWritten, 0);
    const int fd = ::open(probe.c_str(), O_RDONLY | O_CLOEXEC);
    char byte;
    const bool read = fd >= 0 && ::read(fd, &byte, 1) == 1;
    if (fd >= 0) {
        ::close(fd);
    }
    const bool recorded = read && test::LStat(probe).st_atim.tv_sec != kRead;
    ::unlink(probe.c_str());
    return recorded ? std::string() : "the file system of " + dir.path() + " records no reads (noatime)";
}

// Files whose names alone do not say what they hold: a reader who wants to know must look inside.
std::vector<std::string> MakeUnnamedKinds(const test::TempDir& dir)
{
    std::vector<std::string> files;
    const std::pair<const char*, std::string> kinds[] = {
        {"notiz", "Nur ein wenig Text.\n"},
        {"skript", "#!/bin/sh\necho hallo\n"},
        {"bild.dat", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0')},
        {"seite", "<!DOCTYPE html><html><body>x</body></html>\n"},
        {"README", "Lies mich.\n"},
    };
    for (const auto& [name, content] : kinds) {
        test::WriteFile(dir / name, content);
        test::SetTimes(dir / name, kRead, 0, kWritten, 0);
        files.push_back(dir / name);
    }
    return files;
}

// Waits until the chooser lists count entries of its folder, each with its kind told in the
// listing's type column, the last thing the toolkit looks up of a file.
void WaitUntilListedWithTheirKinds(const ChooserParts& parts, int count)
{
    QTRY_COMPARE(parts.list->model()->rowCount(parts.list->rootIndex()), count);
    const auto everyKindShown = [&] {
        const QAbstractItemModel* model = parts.list->model();
        for (int row = 0; row < count; ++row) {
            if (model->index(row, 2, parts.list->rootIndex()).data().toString().isEmpty()) {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY(everyKindShown());
}

}  // namespace

class ChooserTest : public QObject {
    Q_OBJECT

private slots:
    // /data/big typed in full while /data also holds b: the folder chosen is big, and only big.
    void aFolderTypedInFullIsTheOneChosenNotASiblingThatBeginsLikeIt()
    {
        test::TempDir dir;
        for (const char* name : {"b", "big", "bigger"}) {
            MakeFolder(dir / name);
        }
        for (const char* typed : {"big", "b", "bigger"}) {
            WithChooser([&](const ChooserParts& parts) {
                TypeAndTake(parts, QString::fromStdString(dir / typed));
                QTRY_VERIFY(!parts.dialog->isVisible());
            });
            QCOMPARE(Browsed(), QString::fromStdString(dir / typed));
        }
    }

    // Names typed in quotes name several folders: the chooser stays open, and nothing is chosen.
    void severalFoldersTypedAreNotAChoice()
    {
        test::TempDir dir;
        for (const char* name : {"b", "big"}) {
            MakeFolder(dir / name);
        }
        bool stayed = false;
        WithChooser([&](const ChooserParts& parts) {
            parts.dialog->setDirectory(QString::fromStdString(dir.path()));
            TypeAndTake(parts, QStringLiteral("\"b\" \"big\""));
            QApplication::processEvents();
            stayed = parts.dialog->isVisible();
        });
        QCOMPARE(Browsed(), QStringLiteral("(nichts)"));
        QVERIFY(stayed);
    }

    // The file chooser too takes the file typed in full, not one whose name begins like it.
    void aFileTypedInFullIsTheOneChosen()
    {
        test::TempDir dir;
        for (const char* name : {"b", "big", "bigger"}) {
            test::WriteFile(dir / name, name);
        }
        for (const char* typed : {"big", "b"}) {
            WithChooser([&](const ChooserParts& parts) {
                parts.dialog->setDirectory(QString::fromStdString(dir.path()));
                RowOf(parts, QStringLiteral("bigger"));
                TypeAndTake(parts, QString::fromStdString(dir / typed));
                QTRY_VERIFY(!parts.dialog->isVisible());
            });
            COpenFileDialog chooser;
            std::vector<char> selection;
            QCOMPARE(chooser.DoModal(nullptr, "Bitte Dateien auswählen ... ", selection).result, IDOK);
            QCOMPARE(SelectedPaths(selection), std::vector<std::string>{dir / typed});
        }
    }

    // A folder clicked in the list and taken with the button is the one chosen.
    void aFolderClickedInTheListIsTheOneChosen()
    {
        test::TempDir dir;
        for (const char* name : {"b", "big"}) {
            MakeFolder(dir / name);
        }
        for (const char* clicked : {"big", "b"}) {
            WithChooser([&](const ChooserParts& parts) {
                parts.dialog->setDirectory(QString::fromStdString(dir.path()));
                const QModelIndex row = RowOf(parts, QString::fromLatin1(clicked));
                QTest::mouseClick(parts.list->viewport(), Qt::LeftButton, {}, parts.list->visualRect(row).center());
                QTest::mouseClick(parts.accept, Qt::LeftButton);
                QTRY_VERIFY(!parts.dialog->isVisible());
            });
            QCOMPARE(Browsed(), QString::fromStdString(dir / clicked));
        }
    }

    // Opening the file chooser in a folder and looking at its listing changes no file's times,
    // though each one's last access lies before its last write. The folder lies below TMPDIR (or
    // /tmp), here on a disk mounted with relatime, where the first read since a write is recorded.
    void lookingAtAFolderInTheFileChooserChangesNoFilesTimes()
    {
        test::TempDir dir;
        if (const std::string why = WhyReadsLeaveNoTrace(dir); !why.empty()) {
            QSKIP(why.c_str());
        }
        const std::vector<std::string> files = MakeUnnamedKinds(dir);
        WithChooser([&](const ChooserParts& parts) {
            parts.dialog->setDirectory(QString::fromStdString(dir.path()));
            WaitUntilListedWithTheirKinds(parts, static_cast<int>(files.size()));
            parts.dialog->grab();  // drawn once, icons and all
            parts.dialog->reject();
        });
        COpenFileDialog chooser;
        std::vector<char> selection;
        QCOMPARE(chooser.DoModal(nullptr, "Bitte Dateien auswählen ... ", selection).result, IDCANCEL);
        for (const std::string& file : files) {
            const struct stat st = test::LStat(file);
            QVERIFY2(st.st_atim.tv_sec == kRead && st.st_mtim.tv_sec == kWritten, file.c_str());
        }
    }

    // The folder chooser lists folders alone and looks into none of the files beside them.
    void lookingInTheFolderChooserChangesNoFilesTimes()
    {
        test::TempDir dir;
        if (const std::string why = WhyReadsLeaveNoTrace(dir); !why.empty()) {
            QSKIP(why.c_str());
        }
        const std::vector<std::string> files = MakeUnnamedKinds(dir);
        MakeFolder(dir / "unten");
        WithChooser([&](const ChooserParts& parts) {
            parts.dialog->setDirectory(QString::fromStdString(dir.path()));
            WaitUntilListedWithTheirKinds(parts, 1);
            parts.dialog->grab();
            parts.dialog->reject();
        });
        QCOMPARE(Browsed(), QStringLiteral("(nichts)"));
        for (const std::string& file : files) {
            QVERIFY2(test::LStat(file).st_atim.tv_sec == kRead, file.c_str());
        }
    }
};

QTEST_MAIN(ChooserTest)
#include "chooser_test.moc"
