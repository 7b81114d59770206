// The program's windows under an environment that speaks no German (the test runs under LC_ALL=C,
// LANG=C and LANG=en_US.UTF-8): after the program's own start-up step, the pickers, the calendar
// and the toolkit's own dialogs are German all the same.
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "frontend/qt/chronak_main.h"
#include "frontend/qt/pickers.h"
#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "tests/support/system_time.h"

using namespace chronak;
using namespace chronak::qt;

class GermanEverywhereTest : public QObject {
    Q_OBJECT

    QTranslator m_translator;
    std::unique_ptr<CStampDlg> m_dlg;

    CPickerEdit* Picker(unsigned id) const { return qobject_cast<CPickerEdit*>(m_dlg->GetDlgItem(id)); }

private slots:
    void initTestCase()
    {
        const char* language = std::getenv("LC_ALL");
        const char* lang = std::getenv("LANG");
        QVERIFY2((language && *language) || (lang && *lang), "the test is meant to run under a foreign locale");
        SpeakGerman(m_translator);
        m_dlg = std::make_unique<CStampDlg>();
        m_dlg->Create();
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void cleanupTestCase() { m_dlg.reset(); }

    void thePickersShowTheGermanShortDate()
    {
        QVERIFY(Picker(IDC_DATE) && Picker(IDC_TIME));
        Picker(IDC_DATE)->SetValue(test::SystemTimeAt(2027, 1, 4, 0, 0, 0));
        Picker(IDC_TIME)->SetValue(test::SystemTimeAt(2027, 1, 4, 9, 5, 7));
        QCOMPARE(Picker(IDC_DATE)->text(), QStringLiteral("04.01.2027"));
        QCOMPARE(Picker(IDC_TIME)->text(), QStringLiteral("09:05:07"));
    }

    void theCalendarNamesGermanMonthsAndDays()
    {
        QCalendarWidget* calendar = Picker(IDC_DATE)->calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(calendar->locale().monthName(1), QStringLiteral("Januar"));
        QCOMPARE(calendar->locale().dayName(1, QLocale::ShortFormat), QStringLiteral("Mo."));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
    }

    void theToolkitsOwnDialogsSpeakGerman()
    {
        QString yes, open;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            yes = box->button(QMessageBox::Yes)->text();
            box->button(QMessageBox::No)->click();
        });
        QMessageBox::question(m_dlg.get(), QStringLiteral("Chronak"), QStringLiteral("?"));
        QCOMPARE(yes, QStringLiteral("&Ja"));

        QFileDialog chooser(m_dlg.get());
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        auto* buttons = chooser.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
        open = buttons->button(QDialogButtonBox::Open)->text();
        QCOMPARE(open, QStringLiteral("&Öffnen"));
        QCOMPARE(chooser.locale().language(), QLocale::German);
    }
};

QTEST_MAIN(GermanEverywhereTest)
#include "german_everywhere_test.moc"
