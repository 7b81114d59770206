// What a German user types into the pickers, key by key through the real dialog, what the
// pickers then show, and the moment the file command gives a real file (or its refusal).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "tests/support/moments.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_support.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {

// A POSIX zone rule, so no installed zone data is needed: UTC+1, and UTC+2 from the last Sunday of
// March to the last Sunday of October. The moments in the table below are worked out for it.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
using chronak::test::kOld;
// Marks a row whose moment must be turned down. It cannot clash with a moment that is accepted,
// since the smallest one in the table is 1.
constexpr qint64 kRefused = -1;
// The limits are wall times in kBerlin: 01:00:01 on the first day is second 1, and 04:14:07 on the
// last is second 2147483647. With another zone in init() both times in this text would differ.
const char kRangeText[] =
    "Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern.\n"
    "Bitte wählen Sie einen Zeitpunkt zwischen dem 01.01.1970, 01:00:01 Uhr und dem 19.01.2038, 04:14:07 Uhr.";

}  // namespace

// Each table row passes through the same path: init() builds a new dialog, the row's digits bring
// both pickers to a known start, its keys are typed, and then texts, focus and the moment written
// to a real file are compared. The helpers send events to real widgets, so the dialog must be
// shown and active before they are called.
class TypedMomentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedTimeZone> m_tz;
    // Declared before m_owner, which is given a raw pointer to it: members go in reverse order, so
    // the owner scope ends first even without cleanup().
    std::unique_ptr<CStampDlg> m_dlg;
    std::unique_ptr<ScopedOwnerWindow> m_owner;

    // The picker is a compound control; its text lives in a line edit somewhere below it, and the
    // search goes through all levels of children.
    QLineEdit* EditOf(unsigned id) const { return m_dlg->GetDlgItem(id)->findChild<QLineEdit*>(); }

    // The dialog's control that holds the focus, whichever of its parts the toolkit gave it to.
    QWidget* FocusedControl() const
    {
        QWidget* widget = QApplication::focusWidget();
        // Climbs until the parent is the dialog, so focus in a picker's inner line edit counts as
        // focus in the picker. The result is null when nothing has the focus, or when it lies
        // outside the dialog or on the dialog itself.
        while (widget != nullptr && widget->parentWidget() != m_dlg.get()) {
            widget = widget->parentWidget();
        }
        return widget;
    }

    // A click into the picker at the given character of its text, then the keys one by one to
    // whichever widget has the focus at that moment; "\t" is Tab.
    void ClickAndType(unsigned id, int character, const QString& keys)
    {
        QLineEdit* edit = EditOf(id);
        QPoint at;
        // Tries the pixels of the middle row from the left until one maps to the wanted cursor
        // position, which keeps the click independent of font and style. A hit at x = 0 still ends
        // the search, because the point's y is not 0 and so it is not null.
        for (int x = 0; x < edit->width() && at.isNull(); ++x) {
            if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == character) {
                at = QPoint(x, edit->height() / 2);
            }
        }
        // On failure this leaves the helper only; the calling test goes on to its own comparisons.
        QVERIFY(!at.isNull());
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
        // The focus widget is asked for again at each key, because a Tab, or the picker itself,
        // may have moved the focus since the last one.
        for (const QChar key : keys) {
            if (key == QLatin1Char('\t')) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            } else {
                QTest::keyClicks(QApplication::focusWidget(), QString(key));
            }
        }
    }

    // The file command on one real file, answered Ja: the moment the file got (its old times
    // where nothing was stamped), and the boxes shown.
    std::pair<std::int64_t, std::vector<MessageBoxRequest>> StampOneFile()
    {
        // Lives until the function returns; the file's time is read into the result before the
        // folder is removed.
        test::TempDir dir;
        const std::string file = dir / "Foto.jpg";
        test::MakeFile(file);
        test::ScriptedOpenFileDialog files;
        files.paths = {file};
        // One answer is enough for either outcome: an accepted moment brings just the question, a
        // refused one just the refusal.
        test::ScriptedMessageBoxes boxes({IDYES});
        // The command runs to its end inside the click, so the file and the recorded boxes can be
        // read straight after it.
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_SELECT_FILES), Qt::LeftButton);
        return {test::LStat(file).st_mtim.tv_sec, boxes.requests};
    }

private slots:
    void initTestCase()
    {
        // The German short date regardless of the locales this machine has installed.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // QtTest calls this before each data row, so no row sees what an earlier one typed. The zone
    // comes first, so that the dialog never works in the machine's own zone.
    void init()
    {
        m_tz = std::make_unique<test::ScopedTimeZone>(kBerlin);
        m_dlg = std::make_unique<CStampDlg>();
        m_dlg->Create();
        m_owner = std::make_unique<ScopedOwnerWindow>(m_dlg.get());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        // Without an active window QApplication::focusWidget() is null, and the typed keys would
        // have nowhere to go.
        QApplication::setActiveWindow(m_dlg.get());
    }

    // Takes things down in the reverse order of init(): the owner scope before the dialog it
    // points to, the zone last.
    void cleanup()
    {
        m_owner.reset();
        m_dlg.reset();
        m_tz.reset();
    }

    // QtTest pairs this with the slot of the same name without "_data". Values in a row must
    // follow the order of the columns and have exactly their types, which is why the moments are
    // wrapped in qint64 and the control ids are uint.
    void typedKeysGiveTheShownValueAndTheStampedMoment_data()
    {
        QTest::addColumn<QString>("dateBefore");  // digits typed first into the date, from its day
        QTest::addColumn<QString>("timeBefore");  // and into the time, from its hour
        // Set apart from the shown time so that a row can tell whether this hidden part leaks into
        // the stamped moment.
        QTest::addColumn<QTime>("dateOwnTime");   // the time of day the date picker holds unseen
        QTest::addColumn<uint>("picker");
        // A cursor position, not an index: 1 lies between the two digits of the day or hour, and 8
        // lies inside the year of "05.02.1999".
        QTest::addColumn<int>("character");  // the character of the picker's text clicked
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("dateShown");
        QTest::addColumn<QString>("timeShown");
        QTest::addColumn<uint>("focus");
        QTest::addColumn<qint64>("stamped");

        const uint date = IDC_DATE;
        // With 31 typed over 05.02.1999 the picker passes through a 31 February before the month
        // arrives, and must keep the 31. Noon on 31.03.1999 is already summer time, so the moment
        // is 10:00 UTC.
        const uint time = IDC_TIME;
        // A whole date typed from the day, into another month than the one shown.
        QTest::newRow("31.03. from February") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "31031999"
                                              << "31.03.1999" << "12:00:00" << date << qint64(922874400);
        QTest::newRow("30.04. from February") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "30042000"
                                              << "30.04.2000" << "12:00:00" << date << qint64(957088800);
        // The day 29 is typed while the year is still 1999, which has no such day; the year that
        // makes it valid comes last.
        QTest::newRow("29.02.2000 from 1999") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "29022000"
                                              << "29.02.2000" << "12:00:00" << date << qint64(951822000);
        QTest::newRow("31.01. from April") << "15042000" << "120000" << QTime(12, 0) << date << 1 << "31012000"
                                           << "31.01.2000" << "12:00:00" << date << qint64(949316400);
        QTest::newRow("31.12. from April") << "15042000" << "120000" << QTime(12, 0) << date << 1 << "31122000"
                                           << "31.12.2000" << "12:00:00" << date << qint64(978260400);
        QTest::newRow("31.03. from April") << "15042000" << "120000" << QTime(12, 0) << date << 1 << "31031999"
                                           << "31.03.1999" << "12:00:00" << date << qint64(922874400);
        // Separators go on to the next field and stay in the picker.
        QTest::newRow("01.01.1985") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "01.01.1985"
                                    << "01.01.1985" << "12:00:00" << date << qint64(473425200);
        // A separator closes a field after one digit, so "1." becomes 01 and the next digit starts
        // the month. The three rows below do the same with other separators.
        QTest::newRow("1.2.1985") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "1.2.1985"
                                  << "01.02.1985" << "12:00:00" << date << qint64(476103600);
        QTest::newRow("1,2,1985") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "1,2,1985"
                                  << "01.02.1985" << "12:00:00" << date << qint64(476103600);
        QTest::newRow("1/2/1985") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "1/2/1985"
                                  << "01.02.1985" << "12:00:00" << date << qint64(476103600);
        QTest::newRow("1-2-1985") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "1-2-1985"
                                  << "01.02.1985" << "12:00:00" << date << qint64(476103600);
        // The year is the last field, so the separator has nowhere to go: text and focus stay as
        // they were.
        QTest::newRow("a separator in the year") << "05021999" << "120000" << QTime(12, 0) << date << 8 << "."
                                                 << "05.02.1999" << "12:00:00" << date << qint64(918212400);
        QTest::newRow("14:30:15") << "05021999" << "120000" << QTime(12, 0) << time << 1 << "14:30:15"
                                  << "05.02.1999" << "14:30:15" << time << qint64(918221415);
        // Ends the last field with Tab: the 7 is filled up to 07, and the focus moves on to the
        // folder button. 09:05:07 in winter is 08:05:07 UTC.
        QTest::newRow("9:5:7 then Tab") << "05021999" << "120000" << QTime(12, 0) << time << 1 << "9:5:7\t"
                                        << "05.02.1999" << "09:05:07" << uint(IDC_SELECT_FOLDER) << qint64(918201907);
        // Two-digit years as Windows reads them; impossible years, days and hours are refused.
        QTest::newRow("1969") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "15061969"
                              << "15.06.1969" << "12:00:00" << date << kRefused;
        // Tab completes a year of two digits. This row and the next three fix the turning point:
        // 99 gives 1999, 19 gives 2019, 29 still gives 2029, and 30 gives 1930, which is shown but
        // is too early to stamp.
        QTest::newRow("99 then Tab") << "05022005" << "120000" << QTime(12, 0) << date << 1 << "150699\t"
                                     << "15.06.1999" << "12:00:00" << time << qint64(929440800);
        QTest::newRow("19 then Tab") << "05022005" << "120000" << QTime(12, 0) << date << 1 << "150619\t"
                                     << "15.06.2019" << "12:00:00" << time << qint64(1560592800);
        QTest::newRow("29 then Tab") << "05022005" << "120000" << QTime(12, 0) << date << 1 << "150629\t"
                                     << "15.06.2029" << "12:00:00" << time << qint64(1876212000);
        QTest::newRow("30 then Tab") << "05022005" << "120000" << QTime(12, 0) << date << 1 << "150630\t"
                                     << "15.06.1930" << "12:00:00" << time << kRefused;
        QTest::newRow("2038 after the last day") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "20012038"
                                                 << "20.01.2038" << "12:00:00" << date << kRefused;
        // The picker shows a day that does not exist just as typed; the refusal comes with the
        // file command.
        QTest::newRow("31.02.") << "05021999" << "120000" << QTime(12, 0) << date << 1 << "31022001"
                                << "31.02.2001" << "12:00:00" << date << kRefused;
        QTest::newRow("25:00") << "05021999" << "120000" << QTime(12, 0) << time << 1 << "250000"
                               << "05.02.1999" << "25:00:00" << time << kRefused;
        // The range on the composed moment, with the zone's limits; the date picker's own time of
        // day plays no part.
        QTest::newRow("01.01.1970 00:30") << "01011970" << "003000" << QTime(12, 0) << date << 1 << ""
                                          << "01.01.1970" << "00:30:00" << date << kRefused;
        // This is second 0 exactly, one below the smallest moment accepted.
        QTest::newRow("01.01.1970 01:00:00") << "01011970" << "010000" << QTime(12, 0) << date << 1 << ""
                                             << "01.01.1970" << "01:00:00" << date << kRefused;
        // The hidden midnight would be second -3600 on this day, so the row fails if the date is
        // range-checked before the time is put in.
        QTest::newRow("01.01.1970 01:00:01") << "01011970" << "010001" << QTime(0, 0) << date << 1 << ""
                                             << "01.01.1970" << "01:00:01" << date << qint64(1);
        // The mirror case at the upper end: the hidden 23:59:59 lies past the limit, while the
        // composed moment is the largest that a signed 32-bit count holds. One second more, two
        // rows down, is refused.
        QTest::newRow("19.01.2038 04:14:07") << "19012038" << "041407" << QTime(23, 59, 59) << date << 1 << ""
                                             << "19.01.2038" << "04:14:07" << date << qint64(2147483647);
        QTest::newRow("19.01.2038 01:00:00") << "19012038" << "010000" << QTime(23, 59, 59) << date << 1 << ""
                                             << "19.01.2038" << "01:00:00" << date << qint64(2147472000);
        QTest::newRow("19.01.2038 04:14:08") << "19012038" << "041408" << QTime(23, 59, 59) << date << 1 << ""
                                             << "19.01.2038" << "04:14:08" << date << kRefused;
    }

    void typedKeysGiveTheShownValueAndTheStampedMoment()
    {
        QFETCH(QString, dateBefore);
        QFETCH(QString, timeBefore);
        QFETCH(QTime, dateOwnTime);
        QFETCH(uint, picker);
        QFETCH(int, character);
        QFETCH(QString, keys);
        QFETCH(QString, dateShown);
        QFETCH(QString, timeShown);
        QFETCH(uint, focus);
        QFETCH(qint64, stamped);

        // Changes just the time of day inside the model's date; UpdateData(false) then carries the
        // model to the controls. This must come before the typing, which it would overwrite.
        SYSTEMTIME day = *m_dlg->m_model.m_date;
        day.wHour = static_cast<WORD>(dateOwnTime.hour());
        day.wMinute = static_cast<WORD>(dateOwnTime.minute());
        day.wSecond = static_cast<WORD>(dateOwnTime.second());
        m_dlg->m_model.m_date = day;
        m_dlg->UpdateData(false);
        ClickAndType(IDC_DATE, 1, dateBefore);
        ClickAndType(IDC_TIME, 1, timeBefore);
        // Rows with empty keys still need this call: its click brings the focus back from the time
        // picker to the date.
        ClickAndType(picker, character, keys);
        QCOMPARE(EditOf(IDC_DATE)->text(), dateShown);
        QCOMPARE(EditOf(IDC_TIME)->text(), timeShown);
        // Checked before the file command, whose click on the button can move the focus.
        QCOMPARE(FocusedControl(), m_dlg->GetDlgItem(focus));
        const auto [written, boxes] = StampOneFile();
        if (stamped == kRefused) {
            // A refusal must leave the file's old time alone as well as show the message.
            QCOMPARE(written, kOld);
            QCOMPARE(boxes.size(), std::size_t{1});
            QCOMPARE(boxes[0].text, std::string(kRangeText));
            QCOMPARE(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        } else {
            QCOMPARE(written, stamped);
            QCOMPARE(boxes.size(), std::size_t{1});  // the question only
        }
    }
};

// Supplies main() with a QApplication and runs the test object's slots.
QTEST_MAIN(TypedMomentTest)
#include "typed_moment_test.moc"
