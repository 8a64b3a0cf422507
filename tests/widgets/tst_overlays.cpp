/*
 * Checks how overlays stack, close, hold back input and appear in a captured picture, and how
 * snack bars queue above the same surface. For each test and each data row, init builds a new 800
 * by 600 surface with one button and an overlay host, and cleanup deletes the surface, so no stack
 * or focus carries over. The button behind the overlays shows whether input gets through, and it
 * has the focus before an overlay opens.
 */
#include "SnapshotMode.h"
#include "theme/Theme.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBar.h"
#include "widgets/SnackBarHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;

namespace {

// Builds content without a parent, to be handed to the host. The name tells overlays apart when
// they report closing, and the line edit and button give Tab two stops. The fixed size keeps the
// card small enough to leave free surface around it.
QWidget* dialogContent(const QString& name)
{
    auto* content = new QWidget;
    content->setObjectName(name);
    auto* layout = new QVBoxLayout(content);
    auto* first = new QLineEdit;
    first->setObjectName(name + QStringLiteral("-first"));
    auto* second = new QPushButton(QStringLiteral("OK"));
    second->setObjectName(name + QStringLiteral("-ok"));
    layout->addWidget(first);
    layout->addWidget(second);
    content->setFixedSize(240, 120);
    return content;
}

}

class TestOverlays : public QObject {
    Q_OBJECT
private:
    // Owns the surface and, through it, the button. The plain pointers below are valid only from
    // init to cleanup.
    std::unique_ptr<QWidget> _surface;
    QPushButton* _behind = nullptr;
    OverlayHost* _host = nullptr;

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
    }

    void init()
    {
        _surface = std::make_unique<QWidget>();
        _surface->resize(800, 600);
        _surface->setAutoFillBackground(true);
        _surface->setPalette(Theme::instance().current().palette);
        _behind = new QPushButton(QStringLiteral("Behind"), _surface.get());
        _behind->setGeometry(20, 20, 120, 40);
        _host = new OverlayHost(_surface.get());
        _surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(_surface.get()));
        _surface->activateWindow();
        // This is the place the focus has to return to when an overlay closes.
        _behind->setFocus();
    }

    void cleanup() { _surface.reset(); }

    void closesDownToALevel()
    {
        Overlay* a = _host->open(dialogContent(QStringLiteral("a")));
        Overlay* b = _host->open(dialogContent(QStringLiteral("b")));
        Overlay* c = _host->open(dialogContent(QStringLiteral("c")));
        QCOMPARE(_host->depth(), 3);
        QCOMPARE(_host->top(), c);

        QStringList order;
        // The loop variable is captured by value, so each handler reports its own overlay. The
        // name is read while the signal is being sent, so the content must still exist at that
        // moment.
        for (Overlay* o : {a, b, c})
            connect(o, &Overlay::closed, this, [&order, o] { order.append(o->content()->objectName()); });
        // The argument is the number of overlays to keep: of a, b and c only a stays, and the
        // topmost closes first.
        _host->closeDownTo(1);
        QCOMPARE(_host->depth(), 1);
        QCOMPARE(_host->top(), a);
        QCOMPARE(order, QStringList({"c", "b"}));

        // Closing one overlay closes those above it first.
        Overlay* d = _host->open(dialogContent(QStringLiteral("d")));
        connect(d, &Overlay::closed, this, [&order] { order.append(QStringLiteral("d")); });
        // The handler connected to a in the loop above is still in place, so this adds d and then
        // a to the same list.
        a->close();
        QCOMPARE(_host->depth(), 0);
        QCOMPARE(order, QStringList({"c", "b", "d", "a"}));
    }

    void outsidePressPolicy_data()
    {
        QTest::addColumn<bool>("barrierDismissible");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("closes");
        QTest::newRow("outside closes") << true << true << false << true;
        QTest::newRow("inside keeps") << true << true << true << false;
        QTest::newRow("barrier not dismissible") << false << true << false << false;
        // The option allows closing, but setDismissible(false) on the open overlay overrules it,
        // as during work that must not be interrupted.
        QTest::newRow("held while working") << true << false << false << false;
    }

    void outsidePressPolicy()
    {
        QFETCH(bool, barrierDismissible);
        QFETCH(bool, dismissible);
        QFETCH(bool, inside);
        QFETCH(bool, closes);
        OverlayOptions options;
        options.barrierDismissible = barrierDismissible;
        Overlay* overlay = _host->open(dialogContent(QStringLiteral("x")), options);
        overlay->setDismissible(dismissible);
        // The inside point is 4 pixels into the panel's corner; the outside one is 10 pixels from
        // the surface's bottom right corner, well clear of the small card.
        const QPoint point = inside ? overlay->panelRect().topLeft() + QPoint(4, 4) : QPoint(790, 590);
        // Set up before the click, because the signal comes during it. The spy keeps its count
        // even when the overlay is gone.
        QSignalSpy closed(overlay, &Overlay::closed);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, point);
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(_host->depth(), closes ? 0 : 1);
    }

    void escapePolicy_data()
    {
        QTest::addColumn<bool>("escapeDismissible");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("closes");
        QTest::newRow("escape closes") << true << true << true;
        QTest::newRow("escape ignored") << false << true << false;
        QTest::newRow("held while working") << true << false << false;
    }

    void escapePolicy()
    {
        QFETCH(bool, escapeDismissible);
        QFETCH(bool, dismissible);
        QFETCH(bool, closes);
        OverlayOptions options;
        options.escapeDismissible = escapeDismissible;
        Overlay* overlay = _host->open(dialogContent(QStringLiteral("x")), options);
        overlay->setDismissible(dismissible);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && overlay->isAncestorOf(focused));
        // The key goes to the focused control inside the overlay, as a real key press would, so
        // that control must not swallow it.
        QTest::keyClick(focused, Qt::Key_Escape);
        QCOMPARE(_host->depth(), closes ? 0 : 1);
    }

    void inputBehindAModalOverlayIsHeldBack()
    {
        QSignalSpy clicked(_behind, &QPushButton::clicked);
        OverlayOptions options;
        // The click below lands outside the panel and would otherwise close the overlay before the
        // keys are tried.
        options.barrierDismissible = false;
        Overlay* overlay = _host->open(dialogContent(QStringLiteral("x")), options);

        // A click where the button is lands on the scrim; keys sent to the button are dropped.
        QTest::mouseClick(_surface.get()->childAt(40, 40), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(_behind, Qt::Key_Space);
        QCOMPARE(clicked.size(), 0);

        // Tab cycles among the overlay's own controls.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        }

        // Focus goes back to where it was once the overlay closes, and input flows again.
        overlay->close();
        QCOMPARE(QApplication::focusWidget(), _behind);
        QTest::keyClick(_behind, Qt::Key_Space);
        QCOMPARE(clicked.size(), 1);
    }

    void captureShowsTheOverlays()
    {
        OverlayOptions options;
        options.scrim = QColor(0, 0, 0, 128);
        Overlay* overlay = _host->open(dialogContent(QStringLiteral("x")), options);
        const QImage image = renderAtPixelRatio2(_surface.get());
        QCOMPARE(image.size(), QSize(1600, 1200));
        // The picture has two pixels for each surface pixel, so 800 by 600 becomes 1600 by 1200,
        // and this point is (795, 595) on the surface, under the scrim alone.
        const QColor corner = image.pixelColor(1590, 1190);
        // Black with alpha 128 over white leaves 255 - 128 = 127; the margin of 2 allows for
        // rounding.
        QVERIFY2(qAbs(corner.red() - 127) <= 2, qPrintable(corner.name()));
        // The panel's corner is doubled like the picture; the offset is 20 by 100 surface pixels
        // into the card, where its plain colour is expected.
        const QPoint card = overlay->panelRect().topLeft() * 2 + QPoint(40, 200);
        QCOMPARE(image.pixelColor(card).rgb(), Theme::instance().colors().panel.rgb());
    }

    void snackBarsShowOneAtATime()
    {
        auto* snacks = new SnackBarHost(_host, 150);
        snacks->show(QStringLiteral("First"));
        snacks->show(QStringLiteral("Second"));
        QCOMPARE(snacks->currentText(), QStringLiteral("First"));
        QCOMPARE(snacks->queued(), 1);
        // A snack bar does not count as an open overlay, so the depth stays 0.
        QCOMPARE(_host->depth(), 0);
        QTRY_COMPARE(snacks->currentText(), QStringLiteral("Second"));
        // Once the queue is empty the last bar leaves as well, and current() is null.
        QTRY_VERIFY(!snacks->current());

        // Floating at the bottom, 460 wide, and the rest of the surface stays usable.
        snacks->show(QStringLiteral("Third"));
        const QRect bar = snacks->current()->geometry();
        QCOMPARE(bar.width(), SnackBarHost::kWidth);
        // With 460 of 800 pixels the bar runs from x = 170 to 629, and both centres come to 399 in
        // whole numbers.
        QCOMPARE(bar.center().x(), _surface->rect().center().x());
        // The bar ends inside the surface, less than 40 pixels above its lower edge.
        QVERIFY(bar.bottom() < 600 && bar.bottom() > 560);
        QSignalSpy clicked(_behind, &QPushButton::clicked);
        QTest::mouseClick(_behind, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void aSnackBarWithAnActionStaysUntilUsed()
    {
        auto* snacks = new SnackBarHost(_host, 50);
        int runs = 0;
        snacks->show(QStringLiteral("Restore failed"), SnackBarAction{QStringLiteral("Retry"), [&runs] { ++runs; }});
        // The wait is well beyond the 50 given to the host, so a bar that left by the clock would
        // be gone by now.
        QTest::qWait(200);
        QVERIFY(snacks->current());
        auto* bar = qobject_cast<SnackBar*>(snacks->current()->content());
        QVERIFY(bar && bar->actionButton());
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        // Using the action also ends the bar, though perhaps not at once, so the check is repeated
        // for a while.
        QTRY_VERIFY(!snacks->current());
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
