/*
 * Tests the picture of a single conversation that ZQ_SHOT requests alongside the screenshot of the
 * whole window. The shot is rendered at several screen scales and compared with the window's PNG,
 * where the same pane fills the bottom-right corner. That comparison needs a window captured after
 * the shot, so the run is repeated with longer waits until the file times are in that order. Two
 * more tests cover a page without a conversation and a window captured early.
 */
#include "support/AppRun.h"
#include "support/BackupSample.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// The share of pixels of `part` equal to the window's pixels in its bottom-right corner.
double sameAsCorner(const QImage& part, const QImage& window)
{
    // `part` must not be empty or larger than the window. A pane of 1500 x 1100 in a window of
    // 2560 x 1600, for instance, is compared from x 1060, y 500.
    const QPoint origin(window.width() - part.width(), window.height() - part.height());
    qint64 same = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            same += part.pixel(x, y) == window.pixel(origin.x() + x, origin.y() + y);
    // Widened before the multiplication, so that the number of pixels is computed in 64 bits.
    return double(same) / (qint64(part.width()) * part.height());
}

}

class TestThreadShot : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

    // Leaves out ZQ_WAIT and the category, which each test adds to suit its own case.
    QStringList variables(const QString& shot, const QString& window) const
    {
        return {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_DIR=") + _outDir, QStringLiteral("ZQ_SIZE=1280x800"),
                QStringLiteral("ZQ_SHOT=") + shot, QStringLiteral("ZQ_SNAPSHOT=") + window};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = tw::test::writeSampleHome(_home);
    }

    // The pane is rendered at the screen's pixel ratio limited to 2..4, as the window shows it.
    void writesTheThreadAtItsPixelRatio()
    {
        // Pairs a scale factor with the expected pixel ratio: 1 is raised to 2, 2 stays and 5 is
        // lowered to 4. The number of blue pixels required below grows with the square of the
        // ratio, from 2000 at 2 to 8000 at 4.
        struct Case {
            const char* scale;
            int ratio;
        };
        // Holds the pane's size in window units from the first case; the later ones must come to
        // the same size, whatever their ratio.
        QSize pane;
        for (const Case& c : {Case{"1", 2}, Case{"2", 2}, Case{"5", 4}}) {
            const QString shot = _home.filePath(QStringLiteral("shot-%1.png").arg(c.scale));
            const QString window = _home.filePath(QStringLiteral("window-%1.png").arg(c.scale));
            QStringList env = variables(shot, window);
            env << QStringLiteral("ZQ_CAT=sms") << QStringLiteral("ZQ_CONVO=Famille")
                << QStringLiteral("QT_SCALE_FACTOR=") + QString::fromLatin1(c.scale);
            // The window is compared with the shot only when it was taken after it: a slow run
            // (sanitisers) loads late, so it waits longer.
            for (int wait = 7;; wait *= 2) {
                // Built anew from `env` on each try, so that ZQ_WAIT appears once and not once per
                // attempt.
                const QStringList waited = env + QStringList{QStringLiteral("ZQ_WAIT=%1").arg(wait)};
                // The time limit grows with the wait, which leaves the program the same 60 seconds
                // for everything else.
                const tw::test::AppRun run = tw::test::runApplication(_home, waited, 60000 + wait * 1000);
                QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
                // The waits are 7, 14, 28 and 56 seconds. After the last one the loop ends in any
                // case, and the comparison below decides.
                if (QFileInfo(window).lastModified() > QFileInfo(shot).lastModified() || wait >= 56)
                    break;
            }
            const QImage image = QImage(shot).convertToFormat(QImage::Format_ARGB32);
            QVERIFY(!image.isNull());
            // A remainder would mean that the pane was not drawn at a whole number of pixels per
            // unit, and the division below would hide it.
            QCOMPARE(image.width() % c.ratio, 0);
            QCOMPARE(image.height() % c.ratio, 0);
            const QSize logical = image.size() / c.ratio;
            if (!pane.isValid())
                pane = logical;
            QCOMPARE(logical, pane);
            // The owner's message of the family group in blue.
            QVERIFY(countColour(image, 0xFF0A84FF) > 500 * c.ratio * c.ratio);
            image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/thread-shot-%1.png").arg(c.scale)));
            // The window's PNG has two pixels per unit, so just the shots with ratio 2 can be laid
            // over it pixel by pixel.
            if (c.ratio == 2) {
                // Exactly what the window shows in its corner, but for the hidden camera button.
                const QImage shown = QImage(window).convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(shown.size(), QSize(2560, 1600));
                // The remaining one percent leaves room for the camera button, which is the one
                // expected difference.
                QVERIFY2(sameAsCorner(image, shown) > 0.99, qPrintable(QString::number(sameAsCorner(image, shown))));
            }
        }
        QVERIFY(pane.width() > 400 && pane.height() > 500);
    }

    void noThreadShownEndsTheRunWithCode1()
    {
        const QString shot = _home.filePath(QStringLiteral("calls.png"));
        QStringList env = variables(shot, _home.filePath(QStringLiteral("calls-window.png")));
        // The list of calls is a page without a conversation, so there is nothing for ZQ_SHOT to
        // draw.
        env << QStringLiteral("ZQ_CAT=calls");
        const tw::test::AppRun run = tw::test::runApplication(_home, env, 60000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stderrText.contains("no conversation is shown"), run.stderrText.constData());
        QVERIFY(!QFileInfo::exists(shot));
    }

    // The window's snapshot comes first; the run still waits for the shot under way.
    void runWaitsForTheShotUnderWay()
    {
        const QString shot = _home.filePath(QStringLiteral("early.png"));
        QStringList env = variables(shot, _home.filePath(QStringLiteral("early-window.png")));
        // One second is short enough for the window to be captured while the shot is still being
        // prepared.
        env << QStringLiteral("ZQ_WAIT=1") << QStringLiteral("ZQ_CAT=sms") << QStringLiteral("ZQ_CONVO=Famille");
        const tw::test::AppRun run = tw::test::runApplication(_home, env, 90000);
        QVERIFY2(run.finished && run.exitCode == 0, run.stderrText.constData());
        // Loading the image checks more than its existence: a run that ended in the middle of
        // writing could leave a file that cannot be read.
        QVERIFY(!QImage(shot).isNull());
    }
};

QTEST_GUILESS_MAIN(TestThreadShot)
#include "tst_thread_shot.moc"
