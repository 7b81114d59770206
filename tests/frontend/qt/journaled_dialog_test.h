// The base of the Qt tests that stamp through the main dialog and take the runs back: a zone, a
// folder of the test's own whose "state" folder keeps the journals, the run history, and the main
// dialog shown and owning the boxes, its runs reading a clock that stands still until a test
// moves it. A test object calls SetUpDialog() from its init() and TearDownDialog() from its
// cleanup().
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "frontend/qt/stamp_dlg.h"
#include "stamp/run_history.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/state_home.h"
#include "tests/support/test_support.h"
#include "ui/stamp_app.h"

namespace chronak::qt {

class JournaledDialogTest : public QObject {
protected:
    void SetUpDialog()
    {
        m_tz = std::make_unique<test::ScopedTimeZone>("CET-1CEST,M3.5.0,M10.5.0/3");  // Berlin
        m_dir = std::make_unique<test::TempDir>();
        m_stateHome = std::make_unique<test::ScopedStateHome>(*m_dir / "state");
        m_history = std::make_unique<RunHistory>();
        m_historyScope = std::make_unique<ScopedRunHistory>(*m_history);
        m_clock.step = std::chrono::milliseconds(0);
        m_dlg = std::make_unique<CStampDlg>(nullptr, CommandContext{DefaultFileSystem(), m_clock});
        m_dlg->Create();
        m_owner = std::make_unique<ScopedOwnerWindow>(m_dlg.get());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void TearDownDialog()
    {
        m_owner.reset();
        m_dlg.reset();
        m_historyScope.reset();
        m_history.reset();
        m_stateHome.reset();
        m_dir.reset();
        m_tz.reset();
    }

    // Opens the context menu over the widget and chooses the entry at index by the keys, as a
    // person would; the texts of its entries.
    static QStringList ChooseFromContextMenu(QWidget& widget, int index)
    {
        QStringList entries;
        QTimer::singleShot(0, [&entries, index] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (const QAction* action : menu->actions()) {
                entries << action->text();
            }
            for (int down = 0; down <= index; ++down) {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QPoint at(3, widget.height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &event);
        return entries;
    }

    test::SteppingClock m_clock{std::chrono::milliseconds(0)};
    std::unique_ptr<test::ScopedTimeZone> m_tz;
    std::unique_ptr<test::TempDir> m_dir;
    std::unique_ptr<test::ScopedStateHome> m_stateHome;
    std::unique_ptr<RunHistory> m_history;
    std::unique_ptr<ScopedRunHistory> m_historyScope;
    std::unique_ptr<CStampDlg> m_dlg;
    std::unique_ptr<ScopedOwnerWindow> m_owner;
};

}  // namespace chronak::qt
