// The extended dialog through the real widgets: opened from the main dialog's menu and by its
// key, its tab order, a shift chosen and typed by keys alone on real files, a refused value, and
// the main dialog's undo of its run.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <functional>

#include "frontend/qt/advanced_dlg.h"
#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "stamp/run_history.h"
#include "tests/frontend/qt/german_test_main.h"
#include "tests/frontend/qt/journaled_dialog_test.h"
#include "tests/frontend/qt/screenshots.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/test_support.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

using chronak::test::kOld;
constexpr std::int64_t kOldAccess = 1000000500;

// Runs body once on the extended dialog as soon as it is up, modal over the main dialog; the body
// ends it.
class WhenTheDialogIsUp {
public:
    explicit WhenTheDialogIsUp(std::function<void(CAdvancedDlg&)> body) : m_body(std::move(body))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<CAdvancedDlg*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible()) {
                m_timer.stop();
                seen = true;
                QApplication::setActiveWindow(dialog);
                m_body(*dialog);
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            }
        });
        m_timer.start();
    }

    bool seen = false;

private:
    std::function<void(CAdvancedDlg&)> m_body;
    QTimer m_timer;
};

QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

QString Id(unsigned id)
{
    return QString::number(id);
}

}  // namespace

class AdvancedDialogTest : public JournaledDialogTest {
    Q_OBJECT


    std::string MakeFile(const std::string& name)
    {
        return test::MakeFile(*m_dir / name, "x", 0644, {kOldAccess, 11, kOld, 22});
    }

    // Ctrl+E on the main dialog, with body run in the extended dialog.
    bool OpenWithCtrlE(const std::function<void(CAdvancedDlg&)>& body)
    {
        WhenTheDialogIsUp up(body);
        QApplication::setActiveWindow(m_dlg.get());
        QTest::keyClick(m_dlg.get(), Qt::Key_E, Qt::ControlModifier);
        return up.seen;
    }

    // Tab pressed until the focus stands on id, at most limit times; how many it took, -1 never.
    static int TabTo(CAdvancedDlg& dialog, unsigned id, int limit = 20)
    {
        for (int presses = 1; presses <= limit; ++presses) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab);
            if (FocusName() == Id(id)) {
                return presses;
            }
        }
        return -1;
    }

private slots:
    void init()
    {
        SetUpDialog();
        QCOMPARE(::mkdir((*m_dir / "tree").c_str(), 0755), 0);
        QCOMPARE(::mkdir((*m_dir / "tree/sub").c_str(), 0755), 0);
    }

    void cleanup() { TearDownDialog(); }

    void theMenuEntryAndCtrlEOpenTheDialog()
    {
        QStringList entries;
        WhenTheDialogIsUp fromMenu([](CAdvancedDlg& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Chronak - Erweitert"));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        entries = ChooseFromContextMenu(*m_dlg, 1);
        QCOMPARE(entries, (QStringList{QStringLiteral("Letzten Lauf rückgängig machen ...\tStrg+Z"),
                                       QStringLiteral("Erweitert ...\tStrg+E")}));
        QVERIFY(fromMenu.seen);

        bool closedByEscape = false;
        QVERIFY(OpenWithCtrlE([&](CAdvancedDlg& dialog) {
            QCOMPARE(FocusName(), Id(IDC_ADV_MOMENT));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            closedByEscape = !dialog.isVisible();
        }));
        QVERIFY(closedByEscape);
        // The main dialog is as it was: its two buttons, the focus back on it.
        QVERIFY(m_dlg->GetDlgItem(IDC_SELECT_FILES)->isVisible());
        QVERIFY(m_dlg->isVisible());
    }

    // What the dialog held when it closed, typed or chosen, is what it shows when it opens again.
    void itOpensAgainWithWhatItHeldWhenItClosed()
    {
        QVERIFY(OpenWithCtrlE([](CAdvancedDlg& dialog) {
            static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_ADV_SHIFT))->click();
            static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_ADV_ACCESSED))->click();
            // Typed last: no click reads it before the dialog closes.
            static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ADV_HOURS))->setText(QStringLiteral("5"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }));
        QVERIFY(OpenWithCtrlE([](CAdvancedDlg& dialog) {
            QVERIFY(static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_ADV_SHIFT))->isChecked());
            QCOMPARE(static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ADV_HOURS))->text(), QStringLiteral("5"));
            QVERIFY(!static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_ADV_ACCESSED))->isChecked());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }));
    }

    // Tab reaches the chosen mode's radio button, then the fields of that mode only, the three
    // times and the two buttons, round to the start.
    void theTabOrderFollowsTheTemplateAndTheMode()
    {
        struct Case {
            Qt::Key toMode;  // from the first radio button; Key_unknown stays
            QStringList stops;
        };
        const Case cases[] = {
            {Qt::Key_unknown, {Id(IDC_ADV_CREATED), Id(IDC_ADV_MODIFIED), Id(IDC_ADV_ACCESSED), Id(IDC_ADV_SELECT_FILES),
                               Id(IDC_ADV_SELECT_FOLDER), Id(IDC_ADV_MOMENT)}},
            {Qt::Key_Down, {Id(IDC_ADV_LATER), Id(IDC_ADV_DAYS), Id(IDC_ADV_HOURS), Id(IDC_ADV_MINUTES),
                            Id(IDC_ADV_SECONDS), Id(IDC_ADV_CREATED), Id(IDC_ADV_MODIFIED), Id(IDC_ADV_ACCESSED),
                            Id(IDC_ADV_SELECT_FILES), Id(IDC_ADV_SELECT_FOLDER), Id(IDC_ADV_SHIFT)}},
        };
        for (const Case& c : cases) {
            QStringList stops;
            QVERIFY(OpenWithCtrlE([&](CAdvancedDlg& dialog) {
                if (c.toMode != Qt::Key_unknown) {
                    QTest::keyClick(QApplication::focusWidget(), c.toMode);
                }
                for (int i = 0; i < c.stops.size(); ++i) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    stops << FocusName();
                }
                // Back where it started for the next case.
                static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_ADV_MOMENT))->click();
            }));
            QCOMPARE(stops, c.stops);
        }
    }

    // Keys alone: Down to "Verschieben", Tab to the hours, "1", Tab to the folder button, Space;
    // the folder is chosen (scripted), the question answered Ja twice; every file of the tree is an
    // hour later, and Ctrl+Z in the main dialog gives the times back.
    void keysAloneShiftATreeAndCtrlZTakesItBack()
    {
        const std::vector<std::string> tree = {MakeFile("tree/a.jpg"), MakeFile("tree/b.jpg"),
                                               MakeFile("tree/sub/c.jpg")};
        test::ScriptedFolderBrowser browser;
        browser.folder = *m_dir / "tree";
        test::ScriptedMessageBoxes boxes({IDYES, IDYES}, true);
        QVERIFY(OpenWithCtrlE([&](CAdvancedDlg& dialog) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QVERIFY(static_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_ADV_SHIFT))->isChecked());
            QCOMPARE(TabTo(dialog, IDC_ADV_HOURS), 3);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
            QCOMPARE(static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ADV_HOURS))->text(), QStringLiteral("1"));
            QVERIFY(TabTo(dialog, IDC_ADV_SELECT_FOLDER) > 0);
            dialog.grab().save(ScreenshotFolder() + "/advanced-dialog.png");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }));
        QCOMPARE(browser.calls, 1);
        QCOMPARE(boxes.requests.size(), std::size_t{2});
        QCOMPARE(boxes.requests[0].text,
                 "Die Zeiten aller Dateien in dem Verzeichnis werden um +1 Std. 00 Min. verschoben.\n" + *m_dir / "tree");
        QCOMPARE(boxes.requests[1].text, std::string(ResText(IDS_SUBFOLDER_QUESTION)));
        for (const std::string& file : tree) {
            const struct stat st = test::LStat(file);
            QCOMPARE(static_cast<std::int64_t>(st.st_mtim.tv_sec), kOld + 3600);
            QCOMPARE(st.st_mtim.tv_nsec, 22L);
            QCOMPARE(static_cast<std::int64_t>(st.st_atim.tv_sec), kOldAccess + 3600);
        }

        test::ScriptedMessageBoxes undo({IDYES, IDOK}, true);
        QApplication::setActiveWindow(m_dlg.get());
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undo.requests.size(), std::size_t{2});
        QVERIFY2(undo.requests[0].text.find("Verschoben um +1 Std. 00 Min.") != std::string::npos,
                 undo.requests[0].text.c_str());
        for (const std::string& file : tree) {
            QCOMPARE(static_cast<std::int64_t>(test::LStat(file).st_mtim.tv_sec), kOld);
            QCOMPARE(static_cast<std::int64_t>(test::LStat(file).st_atim.tv_sec), kOldAccess);
        }
    }

    // 24 hours typed: one box names the field and its range, no chooser opens, the focus goes to
    // the field with what was typed; without any of the three times both buttons refuse.
    void aRefusedValueAndNoTimeAreSaidAndNothingIsChosen()
    {
        const std::string file = MakeFile("tree/a.jpg");
        test::ScriptedOpenFileDialog files;
        files.paths = {file};
        test::ScriptedMessageBoxes boxes({}, false);
        QVERIFY(OpenWithCtrlE([&](CAdvancedDlg& dialog) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(TabTo(dialog, IDC_ADV_HOURS), 3);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("24"));
            QVERIFY(TabTo(dialog, IDC_ADV_SELECT_FILES) > 0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(boxes.requests.size(), std::size_t{1});
            QCOMPARE(boxes.requests[0].text,
                     std::string("Im Feld „Stunden“ muss eine ganze Zahl von 0 bis 23 stehen, nicht „24“.\n"
                                 "Es wurde nichts geändert."));
            QCOMPARE(FocusName(), Id(IDC_ADV_HOURS));
            QCOMPARE(static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ADV_HOURS))->selectedText(), QStringLiteral("24"));

            // The three times off by their keys (each button clicks itself a moment later).
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
            for (const Qt::Key key : {Qt::Key_E, Qt::Key_G, Qt::Key_L}) {
                QTest::keyClick(dialog.windowHandle(), key, Qt::AltModifier);
            }
            for (const unsigned id : {IDC_ADV_CREATED, IDC_ADV_MODIFIED, IDC_ADV_ACCESSED}) {
                QTRY_VERIFY(!static_cast<QAbstractButton*>(dialog.GetDlgItem(id))->isChecked());
            }
            QTest::mouseClick(dialog.GetDlgItem(IDC_ADV_SELECT_FILES), Qt::LeftButton);
            QTest::mouseClick(dialog.GetDlgItem(IDC_ADV_SELECT_FOLDER), Qt::LeftButton);
            QCOMPARE(boxes.requests.size(), std::size_t{3});
            QCOMPARE(boxes.requests[1].text, std::string(ResText(IDS_ADV_NO_TIME_CHOSEN)));
            QCOMPARE(boxes.requests[2].text, std::string(ResText(IDS_ADV_NO_TIME_CHOSEN)));
            // The photo date is shown and can be chosen, as every mode.
            QVERIFY(dialog.GetDlgItem(IDC_ADV_PHOTO)->isVisible());
            QVERIFY(dialog.GetDlgItem(IDC_ADV_PHOTO)->isEnabled());
        }));
        QCOMPARE(files.calls, 0);
        QCOMPARE(static_cast<std::int64_t>(test::LStat(file).st_mtim.tv_sec), kOld);
    }
};

std::unique_ptr<QObject> MakeGermanQtTest()
{
    return std::make_unique<AdvancedDialogTest>();
}

#include "advanced_test.moc"
