/*
 * Checks on active windows what Return, Space, Tab and clicks do, whether the focus mark is drawn,
 * and where the focus goes when a control is disabled, hidden, deleted or covered. initTestCase
 * sets the style and theme and calls trackKeyboardFocus() once for the whole run. Each test then
 * builds a Row, adds its controls, shows it and sends events, either straight to a widget or to
 * the native window when Qt has to find the widget under the pointer. Tests of the mark compare
 * two pictures of the same widget, before and after the focus moves.
 */
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/DayPickerPanel.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBar.h"
#include "widgets/ToggleSwitch.h"
#include "support/KeyboardWalk.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tw;

namespace {

// A shown, active window holding a row of controls.
struct Row {
    // The window must stay the first member, since the ones below are built from its address in
    // order of declaration. The box holds the controls, and it is also the container that the
    // tests expect to receive the focus when a control drops out.
    QWidget window;
    QWidget* box = new QWidget(&window);
    QHBoxLayout* layout = new QHBoxLayout(box);
    OverlayHost* overlays = new OverlayHost(&window);

    Row()
    {
        auto* column = new QHBoxLayout(&window);
        column->addWidget(box);
        window.resize(600, 200);
    }
    // The layout sits on the box, so adding a control makes it a child of the box and it is
    // deleted with the window. The caller gets its own pointer type back.
    template <class T>
    T* add(T* w)
    {
        layout->addWidget(w);
        return w;
    }
    void show()
    {
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() names a control of the row only while the window is active,
        // so the tests need this wait. A failed QVERIFY returns from the lambda alone: the failure
        // is recorded, but the calling test goes on.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&window)); }();
    }
};

}

class TestKeyboardRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        trackKeyboardFocus();
    }

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("filled") << "filled";
        QTest::newRow("chip") << "chip";
        QTest::newRow("tool button") << "tool";
        QTest::newRow("switch") << "switch";
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        Row row;
        // The branches make different classes, and a conditional expression needs one common type,
        // hence the casts.
        QAbstractButton* b = kind == u"filled" ? static_cast<QAbstractButton*>(filledButton(QStringLiteral("Go")))
                             : kind == u"chip" ? static_cast<QAbstractButton*>(chipButton(QStringLiteral("All")))
                             : kind == u"tool" ? static_cast<QAbstractButton*>(new QToolButton)
                                               : static_cast<QAbstractButton*>(new ToggleSwitch);
        row.add(b);
        QLineEdit* field = row.add(new QLineEdit);
        row.show();
        int clicks = 0;
        connect(b, &QAbstractButton::clicked, this, [&] { ++clicks; });
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        // The keypad's Enter is a key code of its own, so it is pressed apart from Return; one
        // click each makes 2.
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks, 2);
        // Return elsewhere presses nothing.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(clicks, 2);
    }

    // Buttons with a look of their own (a chosen choice, the snack bar's) ring as the others do, and
    // keep their size when they ring.
    void aButtonOfItsOwnLookShowsTheRing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        // Four kinds of button in two themes give eight rows.
        for (bool dark : {false, true}) {
            QTest::newRow(dark ? "chosen choice, dark" : "chosen choice, light") << "chosen" << dark;
            QTest::newRow(dark ? "other choice, dark" : "other choice, light") << "other" << dark;
            QTest::newRow(dark ? "snack close, dark" : "snack close, light") << "close" << dark;
            QTest::newRow(dark ? "snack action, dark" : "snack action, light") << "action" << dark;
        }
    }
    void aButtonOfItsOwnLookShowsTheRing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Row row;
        QLineEdit* field = row.add(new QLineEdit);
        QAbstractButton* button = nullptr;
        QWidget* shown = nullptr;
        if (kind == u"chosen" || kind == u"other") {
            QPushButton* choice = row.add(outlinedButton(QStringLiteral("Threats")));
            choice->setCheckable(true);
            choice->setChecked(kind == u"chosen");
            button = choice;
            shown = choice;
        } else {
            auto* bar = row.add(new SnackBar(QStringLiteral("Not saved"), QStringLiteral("Retry")));
            button = kind == u"close" ? bar->closeButton() : bar->actionButton();
            // The picture takes in the whole bar, not just its button, so the mark is measured
            // against the bar's own background.
            shown = bar;
        }
        row.add(new QLineEdit);
        row.show();
        field->setFocus(Qt::TabFocusReason);
        // Shift types nothing, but it is a key press: the keyboard is already in use when the
        // first picture is taken, which leaves the move of the focus as the difference between the
        // two.
        QTest::keyClick(field, Qt::Key_Shift);
        const QImage unfocused = test::look(shown);
        // Taken before the focus arrives and compared after it: a ring that added to the size hint
        // would make the layout shift whenever Tab passes.
        const QSize size = button->sizeHint();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(hasKeyboardFocus(button));
        const QImage focused = test::look(shown);
        const int mark = test::markPixels(unfocused, focused);
        // More than 20 changed pixels count as a visible mark; on failure the message gives the
        // number found.
        QVERIFY2(mark > 20, qPrintable(QString::number(mark)));
        QCOMPARE(button->sizeHint(), size);
        // The theme is shared by the whole run, so light is put back for the tests that do not set
        // one.
        Theme::instance().apply(Brightness::Light);
    }

    // A text box of several lines shows where the focus is, as a line does.
    void aTextBoxShowsTheFocus_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aTextBoxShowsTheFocus()
    {
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Row row;
        QLineEdit* field = row.add(new QLineEdit);
        auto* box = row.add(new QPlainTextEdit);
        // Without this a Tab typed inside the box would insert a tab character and keep the focus
        // there.
        box->setTabChangesFocus(true);
        row.show();
        field->setFocus(Qt::TabFocusReason);
        const QImage unfocused = test::look(box);
        // The focus arrives by a real Tab from the line edit, so this covers the tab order as well
        // as the mark.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        const int mark = test::markPixels(unfocused, test::look(box));
        QVERIFY2(mark > 20, qPrintable(QString::number(mark)));
        Theme::instance().apply(Brightness::Light);
    }

    // The days of a date picker ring when Tab reaches them.
    void theDaysOfADatePickerRing()
    {
        Row row;
        QLineEdit* field = row.add(new QLineEdit);
        auto* picker = row.add(new DayPickerPanel(QStringLiteral("From"), QDate(2024, 5, 10)));
        row.show();
        // QCalendarWidget passes its focus on to an inner widget, so that one has to be focused
        // and asked about; the calendar itself serves when there is no proxy.
        QWidget* days = picker->calendar()->focusProxy() ? picker->calendar()->focusProxy() : picker->calendar();
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Shift);
        const QImage unfocused = test::look(picker);
        days->setFocus(Qt::TabFocusReason);
        QVERIFY(hasKeyboardFocus(days));
        const int mark = test::markPixels(unfocused, test::look(picker));
        QVERIFY2(mark > 20, qPrintable(QString::number(mark)));
    }

    // A dangerous action is pressed by Return only once the person moved the focus onto it.
    void returnPressesADangerousButtonOnlyWhenThePersonChoseIt()
    {
        Row row;
        QPushButton* erase = row.add(filledButton(QStringLiteral("Erase")));
        // The button is an ordinary filled one until this property marks it as dangerous.
        erase->setProperty("tone", QStringLiteral("danger"));
        QPushButton* other = row.add(outlinedButton(QStringLiteral("Cancel")));
        row.show();
        int erased = 0;
        connect(erase, &QPushButton::clicked, this, [&] { ++erased; });
        // This reason stands for focus placed by the program, as when a dialog opens on the
        // button, so Return must leave the count at 0.
        erase->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(erase, Qt::Key_Return);
        QCOMPARE(erased, 0);
        other->setFocus(Qt::TabFocusReason);
        // Shift+Tab from Cancel leads back to the button before it. The focus is on the same
        // control as earlier, but now a key press of the person put it there, and Return works.
        QTest::keyClick(other, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), erase);
        QTest::keyClick(erase, Qt::Key_Return);
        QCOMPARE(erased, 1);
    }

    // A control disabled or hidden under the focus leaves it with its container: a second press
    // goes nowhere, and Tab goes on from there.
    void aControlThatTurnsBusyKeepsTheFocusNearIt_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::newRow("disabled") << false;
        QTest::newRow("hidden") << true;
    }
    void aControlThatTurnsBusyKeepsTheFocusNearIt()
    {
        QFETCH(bool, hide);
        Row row;
        QPushButton* work = row.add(filledButton(QStringLiteral("Restore")));
        QPushButton* next = row.add(filledButton(QStringLiteral("Explore")));
        row.show();
        int nextClicks = 0;
        connect(next, &QPushButton::clicked, this, [&] { ++nextClicks; });
        // The control drops out inside its own click handler, while it still has the focus. Qt by
        // itself would then pass the focus to the next control, and a repeated key press would
        // trigger that one.
        connect(work, &QPushButton::clicked, this, [&] {
            if (hide)
                work->hide();
            else
                work->setEnabled(false);
        });
        work->setFocus(Qt::TabFocusReason);
        QTest::keyClick(work, Qt::Key_Space);
        // Lets events queued by the change run before the focus is read.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), row.box);
        // Both keys go to whatever has the focus now, as a hasty second press would; the
        // neighbour's count must stay at 0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(nextClicks, 0);
        // The control that dropped out cannot take the focus, so Tab from the box reaches the one
        // after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // Back from its work, the control takes the focus back from its container, with its mark, so the
    // next Return presses it again; not when the person went on from there meanwhile.
    void aBusyControlTakesTheFocusBackWhenItIsBack_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("wentOn");
        QTest::newRow("disabled") << false << false;
        QTest::newRow("hidden") << true << false;
        QTest::newRow("disabled, then Tab") << false << true;
    }
    void aBusyControlTakesTheFocusBackWhenItIsBack()
    {
        QFETCH(bool, hide);
        QFETCH(bool, wentOn);
        Row row;
        QPushButton* work = row.add(filledButton(QStringLiteral("Pair")));
        QPushButton* next = row.add(filledButton(QStringLiteral("Retry")));
        row.show();
        int clicks = 0;
        connect(work, &QPushButton::clicked, this, [&] {
            ++clicks;
            if (hide)
                work->hide();
            else
                work->setEnabled(false);
        });
        work->setFocus(Qt::TabFocusReason);
        QTest::keyClick(work, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), row.box);
        // Here the person moves on to the next control while the first is still busy, so its
        // return must not pull the focus away.
        if (wentOn)
            QTest::keyClick(row.box, Qt::Key_Tab);
        if (hide)
            work->show();
        else
            work->setEnabled(true);
        QCoreApplication::processEvents();
        if (wentOn) {
            QCOMPARE(QApplication::focusWidget(), next);
            return;
        }
        QCOMPARE(QApplication::focusWidget(), work);
        // Having the focus is not enough: it must count as keyboard focus again, or the mark would
        // be missing.
        QVERIFY(hasKeyboardFocus(work));
        QTest::keyClick(work, Qt::Key_Return);
        // One press before the work and one after it make 2; the second shows that Return works
        // again without a new Tab.
        QCOMPARE(clicks, 2);
    }

    // The second click of a double click that lands on what the first one opened goes nowhere; a
    // double click on one control stays a double click.
    void theSecondClickOnANewControlGoesNowhere()
    {
        Row row;
        QPushButton* first = row.add(filledButton(QStringLiteral("Start")));
        // Given the box as parent but not added to the layout, so that it can be laid exactly over
        // the first button.
        QPushButton* second = filledButton(QStringLiteral("Create"), row.box);
        row.show();
        // The first button has its place only once the window is shown and laid out, so this comes
        // after show().
        second->setGeometry(first->geometry());
        second->hide();
        int created = 0, started = 0;
        connect(first, &QPushButton::clicked, this, [&] {
            ++started;
            first->hide();
            second->show();
            second->raise();
        });
        connect(second, &QPushButton::clicked, this, [&] { ++created; });
        // Worked out while the first button is still visible, and used for the later click too, so
        // all clicks hit the same spot.
        const QPoint at = first->mapTo(&row.window, first->rect().center());
        // Sent to the window and not to a button, so Qt looks up the widget under the pointer for
        // each press. The first click swaps the buttons, and the second one finds the new button
        // there.
        QTest::mouseDClick(row.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(started, 1);
        QCOMPARE(created, 0);
        // A later click presses it.
        QTest::mouseClick(row.window.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(created, 1);
    }

    // An overlay gives the focus back to the control that opened it, also when that one only took
    // a click; when it has gone meanwhile, to its container.
    void anOverlayGivesTheFocusBackToItsOpener_data()
    {
        QTest::addColumn<bool>("removeOpener");
        QTest::newRow("opener there") << false;
        QTest::newRow("opener gone") << true;
    }
    void anOverlayGivesTheFocusBackToItsOpener()
    {
        QFETCH(bool, removeOpener);
        Row row;
        QLineEdit* field = row.add(new QLineEdit);
        QPushButton* opener = row.add(chipButton(QStringLiteral("From")));
        row.show();
        // The focus starts on another control, so the final check can tell the opener from the
        // control that merely had the focus last.
        field->setFocus(Qt::MouseFocusReason);
        Overlay* overlay = nullptr;
        connect(opener, &QPushButton::clicked, this, [&] {
            overlay = row.overlays->open(outlinedButton(QStringLiteral("Choose")));
        });
        QTest::mouseClick(row.window.windowHandle(), Qt::LeftButton, {}, opener->mapTo(&row.window, opener->rect().center()));
        QVERIFY(overlay);
        // Opening must have moved the focus into the overlay, otherwise there would be nothing to
        // give back.
        QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        // The opener goes while the overlay is still open, so closing has to fall back to the box
        // that held it.
        if (removeOpener)
            delete opener;
        overlay->close();
        // Only the chosen branch is evaluated, so the pointer to a deleted opener is not read.
        QCOMPARE(QApplication::focusWidget(), removeOpener ? row.box : static_cast<QWidget*>(opener));
    }
};

QTEST_MAIN(TestKeyboardRules)
#include "tst_keyboard_rules.moc"
