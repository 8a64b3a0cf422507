/*
 * Takes screenshots of the photos category by running the application on a sample backup, then
 * judges each PNG by its size and its share of black pixels. The sample is written once, before
 * the tests, and the data rows share it. Each row passes through run(), which starts the program,
 * loads its PNG and leaves a copy in the build tree. The grid has to be mostly not black, while an
 * opened viewer has to fill the lower part of the window with black.
 */
#include "support/AppEnvironment.h"
#include "support/BackupSample.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The share of pixels of a region that are pure black.
double blackShare(const QImage& image, const QRect& region)
{
    // Samples every second pixel both ways, about a quarter of the region. The region is clipped
    // to the image first, so a null image gives 0 instead of a division by zero.
    qint64 n = 0, all = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++all;
            // The mask drops the alpha byte: 0xFF000000 counts as black, 0xFF010101 does not.
            n += (image.pixel(x, y) & 0xFFFFFF) == 0;
        }
    return all ? double(n) / double(all) : 0;
}

}

class TestPhotosCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

    // A failed run returns a null image, which the callers' size comparison then reports.
    QImage run(const QString& tag, const QStringList& variables)
    {
        const QString png = _home.filePath(QStringLiteral("photos-%1.png").arg(tag));
        QStringList env = variables;
        env << QStringLiteral("ZQ_PAGE=report") << QStringLiteral("ZQ_CAT=photos") << QStringLiteral("ZQ_SNAPSHOT=") + png
            << QStringLiteral("ZQ_WAIT=4") << QStringLiteral("ZQ_SIZE=1280x800") << QStringLiteral("ZQ_DIR=") + _outDir;
        if (tw::test::runApp(_home, env, 60000) != 0)
            return {};
        QImage image(png);
        image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/") + QFileInfo(png).fileName()));
        return image.convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = tw::test::writeSampleHome(_home);
    }

    void theGridShowsTheCameraRoll_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::newRow("grid-light-en") << QStringList{"ZQ_LANG=en"};
        QTest::newRow("grid-dark-fr") << QStringList{"ZQ_LANG=fr", "ZQ_DARK=1"};
        QTest::newRow("grid-search") << QStringList{"ZQ_LANG=en", "ZQ_SEARCH=mov"};
    }
    void theGridShowsTheCameraRoll()
    {
        QFETCH(QStringList, variables);
        const QImage image = run(QString::fromLatin1(QTest::currentDataTag()), variables);
        QCOMPARE(image.size(), QSize(2560, 1600));
        // Not the viewer: the grid is on the page's own background.
        QVERIFY(blackShare(image, QRect(600, 400, 1800, 1000)) < 0.5);
    }

    void zqViewOpensTheViewer_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("opens");
        QTest::newRow("viewer") << "0" << true;
        QTest::newRow("viewer-absent") << "1" << true;
        QTest::newRow("out-of-range") << "6" << false;
        QTest::newRow("not-a-number") << "first" << false;
    }
    void zqViewOpensTheViewer()
    {
        QFETCH(QString, view);
        QFETCH(bool, opens);
        const QImage image = run(QString::fromLatin1(QTest::currentDataTag()), {"ZQ_LANG=en", "ZQ_VIEW=" + view});
        QCOMPARE(image.size(), QSize(2560, 1600));
        // One threshold serves both outcomes: a value of `view` that must not open the viewer has
        // to leave the area mostly not black.
        QCOMPARE(blackShare(image, QRect(0, 200, 2560, 1400)) > 0.5, opens);
    }
};

QTEST_GUILESS_MAIN(TestPhotosCapture)
#include "tst_photos_capture.moc"
