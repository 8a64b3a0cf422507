/*
 * Opens one conversation of a sample backup in the application's screenshot mode and recognises
 * the result by counting pixels of exact colours. The sample is written once and shared by the
 * rows, which choose the conversation by title or by a range of dates. The counts are taken in
 * fixed areas of a 2560 x 1600 image, so a change of layout or theme colours has to be followed
 * here.
 */
#include "support/BackupSample.h"

#include <QDir>
#include "support/AppEnvironment.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Compares all four bytes, so the colour passed in needs its alpha: 0xFF0A84FF matches an opaque
// pixel, 0x0A84FF would not.
int countColour(const QImage& image, const QRect& region, QRgb colour)
{
    int n = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

}

class TestReportCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = tw::test::writeSampleHome(_home);
    }

    void capturesAConversation_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<int>("highlights");
        QTest::newRow("by title, with a search")
            << QStringList{"ZQ_CAT=sms", "ZQ_CONVO=Famille", "ZQ_SEARCH=crêpes"} << 1;
        QTest::newRow("by one day, from the default folder") << QStringList{"ZQ_FROM=2024-07-14", "ZQ_TO=2024-07-14T18:00:00"} << 0;
    }

    void capturesAConversation()
    {
        QFETCH(QStringList, variables);
        QFETCH(int, highlights);
        // The row's name steers the test: one containing "default" gets no ZQ_DIR, and the program
        // must find the backup by itself. Renaming a row can change what it checks.
        const bool fromDir = !QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("default"));
        const QString png = _home.filePath(QStringLiteral("report-%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QStringList env = variables;
        env << QStringLiteral("ZQ_PAGE=report") << QStringLiteral("ZQ_SNAPSHOT=") + png << QStringLiteral("ZQ_WAIT=3")
            << QStringLiteral("ZQ_SIZE=1280x800");
        if (fromDir)
            env << QStringLiteral("ZQ_DIR=") + _outDir;
        QCOMPARE(tw::test::runApp(_home, env, 60000), 0);
        QImage image(png);
        QCOMPARE(image.size(), QSize(2560, 1600));
        image = image.convertToFormat(QImage::Format_ARGB32);
        QVERIFY(image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/") + QFileInfo(png).fileName())));
        // The thread on the right: the owner's message of the family group in blue.
        const QRect thread(2 * 520, 2 * 250, 2 * 760, 2 * 550);
        // The area is given in window units times two: it starts at x 1040, y 500 and reaches the
        // right and bottom edges at 2560 and 1600.
        QVERIFY(countColour(image, thread, 0xFF0A84FF) > 500);
        // `highlights` serves as a yes or no: with a search more than 50 yellow pixels are needed,
        // without one more than 50 are an error.
        QCOMPARE(countColour(image, thread, 0xFFFFD60A) > 50, highlights > 0);
        // The conversation list marks the open conversation in the accent colour.
        QVERIFY(countColour(image, QRect(2 * 230, 2 * 190, 2 * 280, 2 * 600), 0xFF0A84FF) > 1000);
    }
};

QTEST_GUILESS_MAIN(TestReportCapture)
#include "tst_report_capture.moc"
