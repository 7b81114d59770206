// The pickers and the focus as a German Windows user meets them: real keys, clicks and wheel
// turns on the real dialog.
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "frontend/qt/pickers.h"
#include "frontend/qt/stamp_dlg.h"
#include "res/resource.h"
#include "tests/support/system_time.h"
#include "tests/frontend/qt/screenshots.h"
#include "tests/support/scripted_ui.h"
#include "ui/stamp_app.h"

using namespace chronak;
using namespace chronak::qt;

namespace {


// Builds the date from the picker's value, not from its text, so a test can check both apart.
// Parts that form no real date, such as 31 February, give an invalid QDate, which equals no valid
// date a test compares it with.
QDate DateOf(const CPickerEdit* picker)
{
    return QDate(picker->Fields().wYear, picker->Fields().wMonth, picker->Fields().wDay);
}

QTime TimeOf(const CPickerEdit* picker)
{
    return QTime(picker->Fields().wHour, picker->Fields().wMinute, picker->Fields().wSecond);
}

}  // namespace

// Qt Test runs init before and cleanup after each test function, so every test and every data row
// starts from a new, active dialog showing 14.12.2026 and 09:05:07. Tests count on the focus
// starting at IDC_SELECT_FILES. They send input through Type or a click, then compare the picker's
// value, its text or the focused control.
class PickerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CStampDlg> m_dlg;
    // Holds a raw pointer to the dialog, so it must go first. Declaring it after m_dlg gives that
    // order on destruction too.
    std::unique_ptr<ScopedOwnerWindow> m_owner;

    // The cast gives null for a control that is no CPickerEdit. Callers use the result unchecked,
    // so pass only IDC_DATE or IDC_TIME.
    CPickerEdit* Picker(unsigned id) const { return qobject_cast<CPickerEdit*>(m_dlg->GetDlgItem(id)); }
    static QLineEdit* EditOf(CPickerEdit* picker) { return picker->findChild<QLineEdit*>(); }

    // The dialog's control that holds the focus, whichever of its parts the toolkit gave it to.
    QWidget* FocusedControl() const
    {
        QWidget* widget = QApplication::focusWidget();
        // Climbs to the direct child of the dialog: focus in a picker's line edit gives the
        // picker. With no focus, or focus outside the dialog, the climb ends at null.
        while (widget != nullptr && widget->parentWidget() != m_dlg.get()) {
            widget = widget->parentWidget();
        }
        return widget;
    }

    // Keys go where the toolkit sends them: to the widget with the focus.
    static void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The focus widget is looked up anew for each key, so the key after a Tab goes to the
        // newly reached control. Some widget must have the focus.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // A point inside the field that holds the given character of the picker's text.
    static QPoint PointAtCharacter(QLineEdit* edit, int position)
    {
        // The position is a cursor place between characters, not a character's box. In
        // "14.12.2026", 1 lies between the digits of the day, 4 between those of the month and 8
        // inside the year.
        for (int x = 0; x < edit->width(); ++x) {
            const QPoint at(x, edit->height() / 2);
            if (edit->cursorPositionAt(at) == position) {
                return at;
            }
        }
        // A null point means not found. A found point has half the edit's height as its y, so it
        // isn't null even at x = 0.
        return {};
    }

private slots:
    // Runs once, before the first init, so the locale is in place when the first dialog is made.
    void initTestCase()
    {
        // The German short date regardless of the locales this machine has installed.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void init()
    {
        m_dlg = std::make_unique<CStampDlg>();
        m_dlg->Create();
        m_owner = std::make_unique<ScopedOwnerWindow>(m_dlg.get());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        // QApplication::focusWidget() answers for the active window only. Without this step Type
        // could have no widget to send keys to.
        QApplication::setActiveWindow(m_dlg.get());
        // Every part has a different value, and 14 can't be a month, so a change to the wrong
        // field or a swapped order shows in the text.
        Picker(IDC_DATE)->SetValue(test::SystemTimeAt(2026, 12, 14, 0, 0, 0));
        Picker(IDC_TIME)->SetValue(test::SystemTimeAt(2026, 12, 14, 9, 5, 7));
    }

    void cleanup()
    {
        m_owner.reset();
        m_dlg.reset();
    }

    void theShortDateHasAFourDigitYear()
    {
        QCOMPARE(Picker(IDC_DATE)->text(), QStringLiteral("14.12.2026"));
        const std::pair<QLocale, QString> cases[] = {
            {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("dd.MM.yyyy")},
            {QLocale(QLocale::German, QLocale::Austria), QStringLiteral("dd.MM.yyyy")},
            {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("M/d/yyyy")},
            {QLocale(QLocale::Swedish, QLocale::Sweden), QStringLiteral("yyyy-MM-dd")},
        };
        for (const auto& [locale, format] : cases) {
            QCOMPARE(FourDigitYearDateFormat(locale), format);
        }
        m_dlg->grab().save(ScreenshotFolder() + "/pickers-german.png");
    }

    void aDateTypedIntoTheFocusedPickerIsTaken_data()
    {
        // The digits come as day, month, year without separators: "16061999" is 16, 06, 1999.
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QDate>("date");
        QTest::newRow("before 2000") << "16061999" << QDate(1999, 6, 16);
        QTest::newRow("first day") << "01011970" << QDate(1970, 1, 1);
        QTest::newRow("last day") << "19012038" << QDate(2038, 1, 19);
        QTest::newRow("this century") << "24122003" << QDate(2003, 12, 24);
    }

    void aDateTypedIntoTheFocusedPickerIsTaken()
    {
        QFETCH(QString, digits);
        QFETCH(QDate, date);
        // The single Tab below reaches the date picker only from this starting point.
        QCOMPARE(FocusedControl(), m_dlg->GetDlgItem(IDC_SELECT_FILES));
        Type(Qt::Key_Tab);
        QCOMPARE(FocusedControl(), Picker(IDC_DATE));
        // All eight digits go to the one widget focused now, with no Right key between them, so
        // the picker itself must move on from day to month to year.
        QTest::keyClicks(QApplication::focusWidget(), digits);
        QCOMPARE(DateOf(Picker(IDC_DATE)), date);
        QCOMPARE(Picker(IDC_DATE)->text(), date.toString(QStringLiteral("dd.MM.yyyy")));
    }

    void tabAndShiftTabGoFromControlToControlOneStopPerPicker()
    {
        // The first stop is repeated at the end to close the ring: four Tabs lead back to the
        // start, and four steps back go through the same list in reverse.
        const unsigned forward[] = {IDC_SELECT_FILES, IDC_DATE, IDC_TIME, IDC_SELECT_FOLDER, IDC_SELECT_FILES};
        for (std::size_t i = 1; i < std::size(forward); ++i) {
            Type(Qt::Key_Tab);
            QCOMPARE(FocusedControl(), m_dlg->GetDlgItem(forward[i]));
        }
        for (std::size_t i = std::size(forward) - 1; i > 0; --i) {
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
            Type(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(FocusedControl(), m_dlg->GetDlgItem(forward[i - 1]));
        }
    }

    void leftAndRightGoFromFieldToField()
    {
        using K = FieldKind;
        struct Case {
            unsigned id;
            // How many Tabs lead from IDC_SELECT_FILES to this picker.
            int tabs;
            std::vector<std::pair<Qt::Key, K>> steps;
        };
        // The first Right must reach the second field, so arriving by Tab has to select the first
        // one. The steps also cross both ends: Right from year to day, Left from day to year and
        // from hour to second.
        const Case cases[] = {
            {IDC_DATE, 1,
             {{Qt::Key_Right, K::Month}, {Qt::Key_Right, K::Year}, {Qt::Key_Right, K::Day},
              {Qt::Key_Left, K::Year}, {Qt::Key_Left, K::Month}}},
            {IDC_TIME, 2,
             {{Qt::Key_Right, K::Minute}, {Qt::Key_Right, K::Second}, {Qt::Key_Left, K::Minute},
              {Qt::Key_Left, K::Hour}, {Qt::Key_Left, K::Second}}},
        };
        for (const Case& c : cases) {
            CPickerEdit* picker = Picker(c.id);
            // Each case counts its Tabs from here, wherever the case before left the focus.
            m_dlg->GetDlgItem(IDC_SELECT_FILES)->setFocus(Qt::OtherFocusReason);
            for (int i = 0; i < c.tabs; ++i) {
                Type(Qt::Key_Tab);
            }
            QCOMPARE(FocusedControl(), picker);
            for (const auto& [key, kind] : c.steps) {
                Type(key);
                QVERIFY(picker->fields().Kind(picker->selectedField()) == kind);
                QCOMPARE(EditOf(picker)->selectedText(), picker->fieldText(picker->selectedField()));
            }
        }
        // The arrow keys still turn the field at hand.
        Type(Qt::Key_Up);
        // The time case runs last and ends on the seconds, so Up turns 7 into 8. Reordering the
        // cases or their steps changes this result.
        QCOMPARE(TimeOf(Picker(IDC_TIME)), QTime(9, 5, 8));
    }

    void aSingleClickSelectsTheFieldAndDigitsGoIntoIt_data()
    {
        // Qt Test checks each value against its column's type, hence the uint casts on the ids in
        // the rows.
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("character");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("day") << uint(IDC_DATE) << 1 << "03" << "03.12.2026";
        QTest::newRow("month") << uint(IDC_DATE) << 4 << "07" << "14.07.2026";
        QTest::newRow("year") << uint(IDC_DATE) << 8 << "1985" << "14.12.1985";
        QTest::newRow("minutes") << uint(IDC_TIME) << 4 << "42" << "09:42:07";
        QTest::newRow("seconds") << uint(IDC_TIME) << 7 << "59" << "09:05:59";
    }

    void aSingleClickSelectsTheFieldAndDigitsGoIntoIt()
    {
        QFETCH(uint, id);
        QFETCH(int, character);
        QFETCH(QString, digits);
        QFETCH(QString, text);
        CPickerEdit* picker = Picker(id);
        QLineEdit* edit = EditOf(picker);
        const QPoint at = PointAtCharacter(edit, character);
        QVERIFY(!at.isNull());
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
        QCOMPARE(FocusedControl(), picker);
        QTest::keyClicks(QApplication::focusWidget(), digits);
        QCOMPARE(picker->text(), text);
    }

    void f4AndAltDownDropTheCalendarAtThePickersRightEdge()
    {
        CPickerEdit* picker = Picker(IDC_DATE);
        // The calendar sits in a popup window of its own; visibility and position are checked on
        // that window.
        QWidget* popup = picker->calendarWidget()->window();
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F4, Qt::NoModifier},
                                                                   {Qt::Key_Down, Qt::AltModifier}};
        for (const auto& [key, modifiers] : keys) {
            picker->setFocus(Qt::TabFocusReason);
            QVERIFY(!popup->isVisible());
            Type(key, modifiers);
            QVERIFY(popup->isVisible());
            const QPoint pickerBottomRight = picker->mapToGlobal(QPoint(picker->width(), picker->height()));
            // QRect::right() is the last column inside the rectangle, left + width - 1, while the
            // picker's corner is taken one past its edge. A popup at 100 with width 50 has right()
            // 149 and ends at 150.
            QCOMPARE(popup->frameGeometry().right() + 1, pickerBottomRight.x());
            QCOMPARE(popup->frameGeometry().top(), pickerBottomRight.y());
            QCOMPARE(picker->calendarWidget()->selectedDate(), QDate(2026, 12, 14));
            if (key == Qt::Key_F4) {
                popup->grab().save(ScreenshotFolder() + "/calendar.png");
            }
            QTest::keyClick(picker->calendarWidget(), Qt::Key_Escape);
            QVERIFY(!popup->isVisible());
        }
        // Escape closed the calendar both times without changing the date.
        QCOMPARE(DateOf(picker), QDate(2026, 12, 14));
    }

    void theCalendarOpensFromItsArrowAndGivesTheDayChosen()
    {
        CPickerEdit* picker = Picker(IDC_DATE);
        QWidget* popup = picker->calendarWidget()->window();
        // The arrow is no widget of its own, so its place is asked from the style as for an
        // editable combo box. These options have to match what the picker draws and hit-tests, or
        // the click may land elsewhere.
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = true;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
        QVERIFY(!arrow.isEmpty());
        QTest::mouseClick(picker, Qt::LeftButton, {}, arrow.center());
        QVERIFY(popup->isVisible());
        // The next keys go to the focus widget, so the calendar must have taken the focus. Right
        // then moves from the 14th to the 15th, and Return takes it.
        QVERIFY(picker->calendarWidget()->isAncestorOf(QApplication::focusWidget()));
        Type(Qt::Key_Right);
        Type(Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(picker->text(), QStringLiteral("15.12.2026"));
        QCOMPARE(FocusedControl(), picker);
    }

    void theArrowsBesideTheTimeStepTheSelectedField()
    {
        CPickerEdit* picker = Picker(IDC_TIME);
        // The same way of finding the arrows, with the style's spin box layout; the lambda below
        // gives the centre of the wanted part.
        QStyleOptionSpinBox option;
        option.initFrom(picker);
        option.frame = true;
        option.subControls = QStyle::SC_All;
        option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const auto arrow = [&](QStyle::SubControl part) {
            return picker->style()->subControlRect(QStyle::CC_SpinBox, &option, part, picker).center();
        };
        // Position 4 in "09:05:07" selects the minutes. One step up gives 06, two down give 04, so
        // the selection must survive clicks on the arrows.
        QTest::mouseClick(EditOf(picker), Qt::LeftButton, {}, PointAtCharacter(EditOf(picker), 4));
        QTest::mouseClick(picker, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxUp));
        QCOMPARE(picker->text(), QStringLiteral("09:06:07"));
        QTest::mouseClick(picker, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxDown));
        QTest::mouseClick(picker, Qt::LeftButton, {}, arrow(QStyle::SC_SpinBoxDown));
        QCOMPARE(picker->text(), QStringLiteral("09:04:07"));
    }

    void aDayTheShownMonthLacksStaysAsTypedUntilTheMonthComes()
    {
        CPickerEdit* picker = Picker(IDC_DATE);
        // February 2026 has 28 days, so the 31 typed next doesn't fit the shown month.
        picker->SetValue(test::SystemTimeAt(2026, 2, 5, 0, 0, 0));
        QTest::mouseClick(EditOf(picker), Qt::LeftButton, {}, PointAtCharacter(EditOf(picker), 1));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("31"));
        QCOMPARE(picker->text(), QStringLiteral("31.02.2026"));
        QCOMPARE(EditOf(picker)->selectedText(), QStringLiteral("02"));
        m_dlg->grab().save(ScreenshotFolder() + "/picker-day-typed.png");
        // A lone 0 can still become 01 to 09, so the month stays selected and shows just "0". The
        // 3 completes "03", March has a 31st, and the selection moves on to the year.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
        QCOMPARE(picker->text(), QStringLiteral("31.0.2026"));
        QCOMPARE(EditOf(picker)->selectedText(), QStringLiteral("0"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QCOMPARE(picker->text(), QStringLiteral("31.03.2026"));
        QCOMPARE(EditOf(picker)->selectedText(), QStringLiteral("2026"));
    }

    void theWheelTurnsAPickerOnlyWhileItHasTheFocus()
    {
        CPickerEdit* picker = Picker(IDC_TIME);
        QLineEdit* edit = EditOf(picker);
        const auto turn = [&] {
            // The point is found in the edit's coordinates but the event goes to the picker, so it
            // is mapped first. It lies over the hour, and the angle of 120 is one notch of a usual
            // wheel.
            const QPoint at = edit->mapTo(picker, PointAtCharacter(edit, 1));
            QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            QApplication::sendEvent(picker, &wheel);
        };
        turn();
        QCOMPARE(TimeOf(picker), QTime(9, 5, 7));
        // The wheel must not pull the focus to the picker either.
        QCOMPARE(FocusedControl(), m_dlg->GetDlgItem(IDC_SELECT_FILES));
        picker->setFocus(Qt::TabFocusReason);
        turn();
        QCOMPARE(TimeOf(picker), QTime(10, 5, 7));
    }

    void theFocusMarkShowsFromTheStart()
    {
        QWidget* files = m_dlg->GetDlgItem(IDC_SELECT_FILES);
        QCOMPARE(FocusedControl(), files);
        // Styles commonly draw the focus mark only while the window has this attribute, which
        // normally comes with keyboard navigation. Here it must be set before any key is pressed.
        QVERIFY(m_dlg->testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage focused = files->grab().toImage();
        m_dlg->GetDlgItem(IDC_SELECT_FOLDER)->setFocus(Qt::OtherFocusReason);
        // Only the focus has moved between the two pictures of the same button, so a difference
        // means the mark was drawn.
        QVERIFY(focused != files->grab().toImage());
        m_dlg->grab().save(ScreenshotFolder() + "/focus-mark.png");
    }

    void tabAfterAClickedLinkGoesOnFromTheLink()
    {
        test::ScriptedLinkOpener opener;
        for (const unsigned link : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
            m_dlg->GetDlgItem(IDC_SELECT_FILES)->setFocus(Qt::OtherFocusReason);
            QTest::mouseClick(m_dlg->GetDlgItem(link), Qt::LeftButton, {}, QPoint(3, 3));
            QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(link));
            Type(Qt::Key_Tab);
            // The links are no stops in the Tab ring, yet from either one Tab leads to the folder
            // button, and Shift+Tab leads back to the time picker.
            QCOMPARE(FocusedControl(), m_dlg->GetDlgItem(IDC_SELECT_FOLDER));
        }
        QTest::mouseClick(m_dlg->GetDlgItem(IDC_WEB_LINK), Qt::LeftButton, {}, QPoint(3, 3));
        Type(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusedControl(), Picker(IDC_TIME));
        // One opening for each link in the loop and one for the last click.
        QCOMPARE(opener.opened.size(), size_t{3});
    }
};

// Supplies main with a QApplication and runs the private slots. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(PickerTest)
#include "picker_test.moc"
