// A long run on the real dialog with the real progress window: 50,000 files, "Abbrechen" pressed
// with the mouse once the window is up, and what the run leaves behind.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/qt/progress_window.h"
#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "tests/frontend/qt/german_test_main.h"
#include "tests/frontend/qt/screenshots.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_tree.h"
#include "platform/api/file_system.h"
#include "stamp/run_texts.h"
#include "ui/progress.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

QPoint CentreIn(const QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

}  // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT

private slots:
    void abbrechenStopsARunOverFiftyThousandFilesAfterTheFileInHand()
    {
        constexpr int kFolders = 10;
        constexpr int kFilesPerFolder = 5000;
        constexpr std::uint64_t kPressAt = 12345;
        test::TempDir dir;
        std::vector<std::string> paths;
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = dir / ("folder" + std::to_string(f));
            QCOMPARE(mkdir(folder.c_str(), 0755), 0);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                paths.push_back(folder + "/" + std::to_string(i));
                const int fd = open(paths.back().c_str(), O_CREAT | O_WRONLY, 0644);
                QVERIFY(fd >= 0);
                close(fd);
            }
        }

        AfxGetApp().SetModulePath("/opt/chronak/bin/Chronak");
        // Time moves on by 1 ms per report however fast this machine is: the window comes up
        // after about 500 files.
        test::SteppingClock clock(std::chrono::milliseconds(1));
        CStampDlg dlg(nullptr, CommandContext{DefaultFileSystem(), clock});
        dlg.Create();
        const ScopedOwnerWindow owner(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* datePicker = qobject_cast<CPickerEdit*>(dlg.GetDlgItem(IDC_DATE));
        SYSTEMTIME day = datePicker->Fields();
        day.wYear = 2003;
        day.wMonth = 6;
        day.wDay = 16;
        datePicker->SetValue(day);
        constexpr std::int64_t kEndOf2003 = 1072915200;  // the files were made today

        CProgressWindow real;
        test::ScriptedProgressWindow window(&real);
        test::ScriptedOpenFileDialog fileDialog;
        std::uint64_t pressedAt = 0;
        window.whileShown = [&](std::uint64_t filesStamped) {
            QDialog* shown = real.window();
            QVERIFY(shown != nullptr && shown->isVisible());
            QVERIFY(shown->windowTitle() == QStringLiteral("Chronak"));
            if (filesStamped >= kPressAt && pressedAt == 0) {
                pressedAt = filesStamped;
                QVERIFY(QApplication::activeModalWidget() == shown);
                shown->grab().save(ScreenshotFolder() + "/progress.png");
                // Clicks as the window system delivers them, through the windows and their modality:
                // the dialog below takes none meanwhile, the button of the progress window does.
                QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, CentreIn(dlg.GetDlgItem(IDC_SELECT_FILES)));
                QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, CentreIn(real.cancelButton()));
            }
        };
        test::ScriptedFolderBrowser folders;
        folders.folder = dir.path();
        test::ScriptedMessageBoxes boxes({IDYES, IDYES});
        QTest::mouseClick(dlg.GetDlgItem(IDC_SELECT_FOLDER), Qt::LeftButton);

        // The window is redrawn every 50 reports: the press comes at the first one from 12,345 on.
        QVERIFY2(pressedAt >= kPressAt && pressedAt < kPressAt + 50, qPrintable(QString::number(pressedAt)));
        QCOMPARE(fileDialog.calls, 0);
        QCOMPARE(window.opens, 1);
        QCOMPARE(window.closes, 1);
        QVERIFY(real.window() == nullptr);
        std::uint64_t stamped = 0;
        for (const std::string& path : paths) {
            stamped += test::LStat(path).st_mtim.tv_sec < kEndOf2003 ? 1 : 0;
        }
        QCOMPARE(stamped, pressedAt);
        QCOMPARE(boxes.requests.size(), size_t{3});
        QCOMPARE(boxes.requests[2].text, CancelledRunText(pressedAt));
        QCOMPARE(real.cancelButton(), nullptr);
    }

    // The dialog's folder command over a tree with a folder that may not be listed, a file past
    // the path limit and a 10,000-deep chain: one closing box after the run counts all three.
    void aRunThatCouldNotReachEverythingEndsWithOneBoxThatCountsIt()
    {
        RaiseOpenFileLimit();
        test::TempDir dir;
        const test::UnreachableTree tree(dir.path(), 1000000000);
        const bool root = geteuid() == 0;
        if (!root) {
            tree.CloseFolder();
        }
        CStampDlg dlg;
        dlg.Create();
        const ScopedOwnerWindow owner(&dlg);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        test::ScriptedFolderBrowser folders;
        folders.folder = dir.path();
        test::ScriptedMessageBoxes boxes({IDYES, IDYES, IDOK});
        // Root lists every folder, the closed one too: then only the long path and the chain are
        // out of reach.
        QTest::mouseClick(dlg.GetDlgItem(IDC_SELECT_FOLDER), Qt::LeftButton);
        QCOMPARE(boxes.requests.size(), size_t{3});
        const std::uint64_t stamped = tree.reachable().size() + tree.chainFilesReachable() + (root ? 1 : 0);
        const std::string counts = root ? "1 Verzeichnis und 1 Datei" : "2 Verzeichnisse und 1 Datei";
        QVERIFY2(boxes.requests[2].text.starts_with(GermanNumber(stamped) + " Dateien wurden gestempelt.\n"
                                                    "Nicht erreichbar waren " + counts + ", als erstes:\n"),
                 boxes.requests[2].text.c_str());
        QCOMPARE(boxes.requests[2].type, MB_OK | MB_ICONEXCLAMATION);
        QCOMPARE(boxes.requests[2].owner, static_cast<OwnerWindow>(&dlg));
    }
};

std::unique_ptr<QObject> MakeGermanQtTest()
{
    return std::make_unique<ProgressWindowTest>();
}

#include "progress_test.moc"
