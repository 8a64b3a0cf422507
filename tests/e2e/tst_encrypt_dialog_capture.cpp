/*
 * Runs the application once per theme and language with variables that ask for the encryption
 * dialog, then checks the PNG it wrote. No widget is reachable from here, so the dialog is
 * recognised by counting pixels: few may keep the sidebar's plain colour, and many in the middle
 * must have the panel's.
 */
#include "support/AppEnvironment.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pixels near one colour in a region given in logical pixels.
int countNear(const QImage& image, const QRect& logical, QRgb colour, int tolerance = 6)
{
    // The image has two pixels per logical unit, so a region at (440, 200) of 400 by 400 becomes
    // (880, 400) of 800 by 800. Clipping to the image keeps pixel() within bounds.
    const QRect r = QRect(logical.topLeft() * 2, logical.size() * 2).intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAbs(qRed(p) - qRed(colour)) <= tolerance && qAbs(qGreen(p) - qGreen(colour)) <= tolerance
                 && qAbs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    return n;
}

}

// The real program in the screenshot mode opens the disable-encryption dialog over the home screen.
class TestEncryptDialogCapture : public QObject {
    Q_OBJECT
private slots:
    void capturesTheDialog_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QRgb>("sidebar");
        QTest::addColumn<QRgb>("panel");
        QTest::newRow("light en") << QStringList{"ZQ_LANG=en"} << QRgb(0xFFF4F4F6) << QRgb(0xFFFFFFFF);
        QTest::newRow("dark fr") << QStringList{"ZQ_LANG=fr", "ZQ_DARK=1"} << QRgb(0xFF26262A) << QRgb(0xFF2C2C30);
    }

    void capturesTheDialog()
    {
        QFETCH(QStringList, variables);
        QFETCH(QRgb, sidebar);
        QFETCH(QRgb, panel);
        QTemporaryDir home;
        const QString png = home.filePath(QStringLiteral("encrypt.png"));
        QStringList env = variables;
        env << QStringLiteral("ZQ_SNAPSHOT=") + png << QStringLiteral("ZQ_SIZE=1280x800") << QStringLiteral("ZQ_WAIT=3")
            << QStringLiteral("ZQ_DEVICE=1") << QStringLiteral("ZQ_ENCRYPTS=1") << QStringLiteral("ZQ_DIALOG=encrypt");
        QCOMPARE(tw::test::runApp(home, env, 90000), 0);
        QImage image(png);
        QCOMPARE(image.size(), QSize(2560, 1600));
        image = image.convertToFormat(QImage::Format_ARGB32);
        QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        // The original lies in the temporary home, which is deleted when the row ends; this copy
        // stays, even if a colour check below fails.
        QVERIFY(image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/encrypt-dialog-%1.png").arg(tag))));
        // The scrim darkens the sidebar; the dialog's card sits in the middle.
        QVERIFY(countNear(image, QRect(0, 0, 252, 800), sidebar) < 5000);
        // The tolerance is 3 because the dark panel 2C2C30 differs from the dark sidebar 26262A by
        // exactly 6 in each channel, which the default of 6 would accept as equal.
        QVERIFY(countNear(image, QRect(440, 200, 400, 400), panel, 3) > 20000);
    }
};

QTEST_GUILESS_MAIN(TestEncryptDialogCapture)
#include "tst_encrypt_dialog_capture.moc"
