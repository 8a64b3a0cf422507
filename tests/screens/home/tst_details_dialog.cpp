/*
 * Drives the home screen's device details dialog through a rig whose scans and details requests
 * the test completes itself, with a result or an exception. Each test first finishes a scan that
 * finds one phone, then opens the dialog, and only afterwards delivers the details. That order
 * makes the loading state observable and lets a result arrive after the dialog has gone. Outcomes
 * are read from the dialog's widgets and from the depth of the overlay stack.
 */
#include "support/HomeScreenRig.h"

#include <QtTest>

using namespace tw;
using namespace tw::test;

// The device details dialog.
class TestDetailsDialog : public QObject {
    Q_OBJECT
private:
    // One directory serves the whole run; Qt removes it when the test object is destroyed.
    QTemporaryDir _dir;
    // A default-constructed QProcessEnvironment is empty, so no variable of the machine running
    // the tests enters through these settings.
    SnapshotSettings _plain{QProcessEnvironment()};

private slots:
    void initTestCase() { prepareHomeScreenSuite(); }
    // Qt Test calls init() before each test function and again before each data row.
    void init() { useOwnPreferences(_dir); }

    void theDetailsDialog_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("cards");
        QTest::addColumn<double>("meter"); // -1: no meter
        QTest::addColumn<bool>("green");
        // The boundary pair: 20 % (0.2) still takes the danger colour, 21 % (0.21) is the first to
        // take the success colour.
        QTest::newRow("20 %: a fifth, red") << QStringLiteral("20 %") << 2 << 0.2 << false;
        QTest::newRow("21 %: green") << QStringLiteral("21 %") << 2 << 0.21 << true;
        QTest::newRow("no number") << QStringLiteral("—") << 2 << -1.0 << false;
        // QString() is null, not just empty; the test body checks isNull() to deliver details
        // without any rows.
        QTest::newRow("nothing answered") << QString() << 0 << -1.0 << false;
    }

    void theDetailsDialog()
    {
        QFETCH(QString, level);
        QFETCH(int, cards);
        QFETCH(double, meter);
        QFETCH(bool, green);
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.home->sidebar()->deviceCard()->detailsButton()->click();
        auto* dialog = topDialog<DetailsDialog>(rig.overlays);
        QVERIFY(dialog);
        QCOMPARE(dialog->bodyName(), QStringLiteral("loading"));
        device::DeviceDetails details;
        if (!level.isNull()) {
            details.battery = {{QStringLiteral("Niveau"), level}, {QStringLiteral("En charge"), QStringLiteral("Oui")}};
            // The tags are there for the text format check below: as rich text they would vanish
            // and turn the version bold.
            details.system = {{QStringLiteral("Version iOS"), QStringLiteral("<b>18.1</b>")}};
        }
        rig.details.finish(details);
        QCOMPARE(dialog->bodyName(), QStringLiteral("details"));
        QCOMPARE(dialog->findChildren<QWidget*>(QStringLiteral("detailsCard")).size(), cards);
        // With no card at all, a single Notice has to take their place.
        QCOMPARE(dialog->findChildren<Notice*>().size(), cards == 0 ? 1 : 0);
        auto* bar = dialog->findChild<Meter*>(QStringLiteral("batteryMeter"));
        // The -1 rows expect a null pointer here, meaning that no meter was created, not one
        // standing at zero.
        QCOMPARE(bar != nullptr, meter >= 0);
        if (bar) {
            QCOMPARE(bar->value(), meter);
            const AppColors& c = Theme::instance().colors();
            QCOMPARE(bar->color(), std::optional<QColor>(green ? c.success : c.danger));
        }
        const auto rows = dialog->findChildren<KeyValueRow*>();
        if (cards) {
            // Two battery rows and one system row, spread over two cards.
            QCOMPARE(rows.size(), 3);
            QVERIFY(rows.last()->isLast());
            QCOMPARE(rows.last()->valueLabel()->textFormat(), Qt::PlainText);
            QVERIFY(rows.last()->valueLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        dialog->closeButton()->click();
        Pending<int>::settle();
        QCOMPARE(rig.overlays->depth(), 0);
    }

    // Opened by a click: Tab shows where the focus is, while it loads (the close button is the only
    // stop) and once loaded; the details, longer than the dialog, scroll by keyboard.
    void theDetailsScrollByKeyboard()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        // QApplication::focusWidget() is null while no window of the application is active, so
        // activation has to be awaited before any focus check.
        rig.surface.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.surface));
        QTest::mouseClick(rig.home->sidebar()->deviceCard()->detailsButton(), Qt::LeftButton);
        auto* dialog = topDialog<DetailsDialog>(rig.overlays);
        QVERIFY(dialog);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && dialog->isAncestorOf(focused));
        // The key goes to the widget that holds the focus after the mouse click, so the move to
        // the close button is the dialog's own Tab handling.
        QTest::keyClick(focused, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QVERIFY(hasKeyboardFocus(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), dialog->closeButton());

        device::DeviceDetails details;
        for (int i = 0; i < 30; ++i)
            details.hardware.push_back({QStringLiteral("Row %1").arg(i), QStringLiteral("value %1").arg(i)});
        rig.details.finish(details);
        auto* area = qobject_cast<QScrollArea*>(dialog->body());
        QVERIFY(area);
        // The scroll range may only be known once the new rows are laid out, hence the retrying
        // check.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        QScrollBar* bar = area->verticalScrollBar();
        // From the close button, End reaches the last row and Home the first.
        dialog->closeButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->closeButton(), Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(dialog->closeButton(), Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        // The details are a stop of their own, with its mark; Down and Page Down scroll them.
        const QImage unfocused = test::look(area);
        // The picture was taken while the area had no focus; the one after Tab is compared with it
        // to find the focus mark.
        QTest::keyClick(dialog->closeButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), area);
        QVERIFY(hasKeyboardFocus(area));
        QVERIFY(test::markPixels(unfocused, test::look(area)) > 20);
        QTest::keyClick(area, Qt::Key_Down);
        // Home left the bar at 0, so a positive value proves that Down moved it; Page Down must
        // then go further.
        const int down = bar->value();
        QVERIFY(down > 0);
        QTest::keyClick(area, Qt::Key_PageDown);
        QVERIFY(bar->value() > down);
        // Space there closes nothing.
        QTest::keyClick(area, Qt::Key_Space);
        QCOMPARE(rig.overlays->depth(), 1);
    }

    void aDetailsResultAfterClosingIsDropped()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.home->showDeviceDetails();
        QCOMPARE(rig.overlays->depth(), 1);
        rig.overlays->closeDownTo(0);
        Pending<int>::settle();
        // The failure arrives when the stack is already empty; it must not put anything back on
        // it.
        rig.details.fail(std::runtime_error("gone"));
        QCOMPARE(rig.overlays->depth(), 0);
    }

    void theDetailsErrorLine()
    {
        Rig rig(_plain);
        rig.scans.finish(found({phone("A")}));
        rig.home->showDeviceDetails();
        auto* dialog = topDialog<DetailsDialog>(rig.overlays);
        // The exception's text is expected to come back unchanged as the dialog's error.
        rig.details.fail(std::runtime_error("tool missing"));
        QCOMPARE(dialog->bodyName(), QStringLiteral("error"));
        QCOMPARE(dialog->error(), std::optional<QString>(QStringLiteral("tool missing")));
    }

};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestDetailsDialog)
#include "tst_details_dialog.moc"
