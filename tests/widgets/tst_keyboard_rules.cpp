#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"
#include "widgets/ToggleSwitch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tw;

namespace {

// A shown, active window holding a row of controls.
struct Row {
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
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks, 2);
        // Return elsewhere presses nothing.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(clicks, 2);
    }

    // A dangerous action is pressed by Return only once the person moved the focus onto it.
    void returnPressesADangerousButtonOnlyWhenThePersonChoseIt()
    {
        Row row;
        QPushButton* erase = row.add(filledButton(QStringLiteral("Erase")));
        erase->setProperty("tone", QStringLiteral("danger"));
        QPushButton* other = row.add(outlinedButton(QStringLiteral("Cancel")));
        row.show();
        int erased = 0;
        connect(erase, &QPushButton::clicked, this, [&] { ++erased; });
        erase->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(erase, Qt::Key_Return);
        QCOMPARE(erased, 0);
        other->setFocus(Qt::TabFocusReason);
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
        connect(work, &QPushButton::clicked, this, [&] {
            if (hide)
                work->hide();
            else
                work->setEnabled(false);
        });
        work->setFocus(Qt::TabFocusReason);
        QTest::keyClick(work, Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), row.box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(nextClicks, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // The second click of a double click that lands on what the first one opened goes nowhere; a
    // double click on one control stays a double click.
    void theSecondClickOnANewControlGoesNowhere()
    {
        Row row;
        QPushButton* first = row.add(filledButton(QStringLiteral("Start")));
        QPushButton* second = filledButton(QStringLiteral("Create"), row.box);
        row.show();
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
        const QPoint at = first->mapTo(&row.window, first->rect().center());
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
        field->setFocus(Qt::MouseFocusReason);
        Overlay* overlay = nullptr;
        connect(opener, &QPushButton::clicked, this, [&] {
            overlay = row.overlays->open(outlinedButton(QStringLiteral("Choose")));
        });
        QTest::mouseClick(row.window.windowHandle(), Qt::LeftButton, {}, opener->mapTo(&row.window, opener->rect().center()));
        QVERIFY(overlay);
        QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        if (removeOpener)
            delete opener;
        overlay->close();
        QCOMPARE(QApplication::focusWidget(), removeOpener ? row.box : static_cast<QWidget*>(opener));
    }
};

QTEST_MAIN(TestKeyboardRules)
#include "tst_keyboard_rules.moc"
