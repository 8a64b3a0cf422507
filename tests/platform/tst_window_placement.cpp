/*
 * Runs tw::placeMainWindow over a table of work areas and DPI values and compares the window's
 * origin, logical size and physical size with the row's expected ones, each on its own so that a
 * failure names the wrong one.
 */
#include "platform/WindowPlacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("physical");
        // 144 dpi is a scale of 1.5, so the area is 1280 by 693 logical pixels: x is (1280 - 1100)
        // / 2 = 90, the height is 693 - 40 = 653, and 653 * 1.5 = 979.5 is expected as 979.
        QTest::newRow("1080p at 150 %") << QRect(0, 0, 1920, 1040) << 144 << QPoint(90, 20) << QSize(1100, 653)
                                        << QSize(1650, 979);
        QTest::newRow("small at 100 %") << QRect(0, 0, 1024, 728) << 96 << QPoint(20, 20) << QSize(984, 688)
                                        << QSize(984, 688);
        QTest::newRow("large at 100 %") << QRect(0, 0, 2560, 1400) << 96 << QPoint(730, 340) << QSize(1100, 720)
                                        << QSize(1100, 720);
        // The area's own offset is scaled before the margin is added: 60 / 1.5 + 20 = 60.
        QTest::newRow("taskbar on top at 150 %") << QRect(0, 60, 1920, 1020) << 144 << QPoint(90, 60)
                                                 << QSize(1100, 640) << QSize(1650, 960);
        QTest::newRow("taskbar on the left") << QRect(100, 0, 1820, 1080) << 96 << QPoint(460, 180)
                                             << QSize(1100, 720) << QSize(1100, 720);
    }

    void placement()
    {
        QFETCH(QRect, workArea);
        QFETCH(int, dpi);
        QFETCH(QPoint, origin);
        QFETCH(QSize, size);
        QFETCH(QSize, physical);
        const tw::WindowPlacement placement = tw::placeMainWindow(workArea, dpi);
        QCOMPARE(placement.origin, origin);
        QCOMPARE(placement.size, size);
        QCOMPARE(placement.physicalSize, physical);
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
