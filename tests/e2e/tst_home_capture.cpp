/*
 * Captures the application's pages, one process per row, and checks each PNG by counting pixels of
 * given colours in given regions. The setup prepares two backup folders and fake device tools,
 * which the rows share; a row adds its own variables and a list of expectations. After each run
 * the backup folders are checked for additions, so a row that writes into them fails at once.
 */
#include "support/AppRun.h"
#include "support/BackupSample.h"
#include "support/EncryptedBackup.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kEncryptedUdid = QStringLiteral("00008030-00ENCRYPTED0000A");

// Runs the application headless; its exit code, or -1 when it had to be killed.
int runApp(const QTemporaryDir& home, const QStringList& variables, int limitMs)
{
    // Standard error is passed on as a warning even when the run succeeds. A killed or crashed run
    // gives -1, which cannot be mistaken for the expected 0.
    const tw::test::AppRun run = tw::test::runApplication(home, variables, limitMs);
    if (!run.stderrText.isEmpty())
        qWarning("%s", run.stderrText.constData());
    return run.finished && run.status == QProcess::NormalExit ? run.exitCode : -1;
}

// Pixels near one colour (text antialiasing aside) in a region given in logical pixels.
int countNear(const QImage& image, const QRect& logical, QRgb colour, int tolerance = 6)
{
    // Regions are logical and the image has twice the pixels each way: the device card (0, 60,
    // 252, 170) is read as (0, 120, 504, 340).
    const QRect r = QRect(logical.topLeft() * 2, logical.size() * 2).intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each channel is compared on its own and alpha is ignored; a match adds 1. With the
            // default tolerance, F4 accepts EE to FA.
            n += qAbs(qRed(p) - qRed(colour)) <= tolerance && qAbs(qGreen(p) - qGreen(colour)) <= tolerance
                 && qAbs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    return n;
}

const QRect kSidebar(0, 0, 252, 800);
const QRect kDeviceCard(0, 60, 252, 170);
const QRect kSidebarFoot(0, 620, 252, 180);
// Starts one unit right of the sidebar, leaving out column 252 between them, and ends at the
// window's width: 253 + 1027 = 1280.
const QRect kContent(253, 0, 1027, 800);

// The threshold counts image pixels, four to each logical unit of area.
struct Expect {
    QRect region;
    QRgb colour;
    int atLeast; // 0: none at all
};

}

// Test data columns are stored as QVariant, which needs this type registered. It has to stand
// outside the namespace and after Expect.
Q_DECLARE_METATYPE(QList<Expect>)

class TestHomeCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _library;
    QString _encryptedOnly;
    tw::test::FakeTools _tools;
    QString _programFiles;

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        // A plain and an encrypted backup, and a folder with only the encrypted one.
        _library = _home.filePath(QStringLiteral("library"));
        // The plain backup is the source of both encrypted copies, so it must be written first.
        const QString plain = tw::test::writeSampleBackup(_library);
        tw::test::EncryptionOptions encryption;
        encryption.password = QStringLiteral("open sesame");
        tw::test::encryptPlainBackup(plain, QDir(_library).filePath(QStringLiteral("backup/") + kEncryptedUdid), encryption);
        _encryptedOnly = _home.filePath(QStringLiteral("encrypted"));
        tw::test::encryptPlainBackup(plain, QDir(_encryptedOnly).filePath(QStringLiteral("backup/") + kEncryptedUdid),
                                     encryption);

        // The device tools in the place the locator searches: {ProgramFiles}/libimobiledevice.
        _programFiles = QDir(_tools.root()).filePath(QStringLiteral("pf"));
        _tools.installTools(QStringLiteral("1.4.0"), QDir(_programFiles).filePath(QStringLiteral("libimobiledevice")));
        // With no device listed, the rows that show one get it from their variables.
        _tools.setDeviceList({});
    }

    void capturesTheHome_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QList<Expect>>("expect");
        const QRgb green = 0xFF28A745, greenDark = 0xFF32D74B, orange = 0xFFFF9500, accent = 0xFF0A84FF;
        const QRgb sidebar = 0xFFF4F4F6, sidebarDark = 0xFF26262A;

        QTest::newRow("backup page, no device")
            << QStringList{} << QList<Expect>{{kSidebar, sidebar, 50000}, {kSidebar, green, 0}, {kSidebar, orange, 0}};
        QTest::newRow("backup page, demo device, dark, French")
            << QStringList{"ZQ_DEVICE=1", "ZQ_DARK=1", "ZQ_LANG=fr"}
            << QList<Expect>{{kSidebar, sidebarDark, 50000}, {kDeviceCard, greenDark, 10}, {kContent, 0xFF5AB4FF, 50}};
        QTest::newRow("backup page, tool problem")
            << QStringList{"ZQ_PROBLEM=tool"} << QList<Expect>{{kDeviceCard, orange, 10}, {kContent, orange, 50}, {kSidebar, green, 0}};
        QTest::newRow("backup page, pair problem, German")
            << QStringList{"ZQ_PROBLEM=pair", "ZQ_LANG=de"} << QList<Expect>{{kDeviceCard, orange, 10}, {kContent, orange, 50}};
        QTest::newRow("backup page, 40 percent")
            << QStringList{"ZQ_DEVICE=1", "ZQ_PCT=40"} << QList<Expect>{{kSidebarFoot, accent, 200}, {kContent, accent, 500}};
        QTest::newRow("library, plain and encrypted")
            << QStringList{"ZQ_PAGE=library", "ZQ_DIR=" + _library} << QList<Expect>{{kContent, accent, 2000}};
        QTest::newRow("library, dark")
            << QStringList{"ZQ_PAGE=library", "ZQ_DIR=" + _library, "ZQ_DARK=1"}
            << QList<Expect>{{kSidebar, sidebarDark, 50000}, {kContent, accent, 2000}};
        // This folder holds no plain backup, so the conversation can appear only if the password,
        // the same as in the setup, has unlocked the encrypted one.
        QTest::newRow("encrypted backup opened through the unlock dialog")
            << QStringList{"ZQ_PAGE=report", "ZQ_DIR=" + _encryptedOnly, "ZQ_PASSWORD=open sesame", "ZQ_CAT=sms",
                           "ZQ_CONVO=Famille"}
            << QList<Expect>{{QRect(770, 250, 500, 540), accent, 300}};
        QTest::newRow("settings")
            << QStringList{"ZQ_PAGE=settings"} << QList<Expect>{{kContent, green, 100}, {kSidebar, green, 0}};
        QTest::newRow("settings, dark, French")
            << QStringList{"ZQ_PAGE=settings", "ZQ_DARK=1", "ZQ_LANG=fr"} << QList<Expect>{{kContent, greenDark, 100}};
    }

    void capturesTheHome()
    {
        QFETCH(QStringList, variables);
        QFETCH(QList<Expect>, expect);
        // Turns the tag into a file name: "backup page, 40 percent" becomes
        // backup_page_40_percent.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-zA-Z0-9]+")), QStringLiteral("_"));
        const QString png = _home.filePath(QStringLiteral("home-%1.png").arg(name));
        QStringList env = variables;
        // The report row gets a wait of 6, the others 3. PATH is replaced, not extended, so device
        // tools installed on the machine are not picked up through it.
        env << QStringLiteral("ZQ_SNAPSHOT=") + png << QStringLiteral("ZQ_SIZE=1280x800")
            << QStringLiteral("ZQ_WAIT=%1").arg(env.join(u' ').contains(QLatin1String("report")) ? 6 : 3)
            << QStringLiteral("ProgramFiles=") + _programFiles << QStringLiteral("PATH=") + _tools.binDir();
        // English is added only where the row names no language, so a row's own choice is not
        // contradicted.
        if (!env.join(u' ').contains(QLatin1String("ZQ_LANG")))
            env << QStringLiteral("ZQ_LANG=en");
        QCOMPARE(runApp(_home, env, 90000), 0);
        QImage image(png);
        // A missing or unreadable PNG loads as a null image of size 0 by 0 and fails here.
        QCOMPARE(image.size(), QSize(2560, 1600));
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Saved before the colours are checked, so the picture is there to look at when a count is
        // wrong.
        QVERIFY(image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/home-%1.png").arg(name))));
        for (const Expect& e : expect) {
            const int n = countNear(image, e.region, e.colour);
            // Zero needs its own branch: as a lower bound it would accept any count, while here it
            // demands that the colour is absent.
            if (e.atLeast == 0)
                QVERIFY2(n == 0, qPrintable(QStringLiteral("%1 pixels of %2").arg(n).arg(e.colour, 0, 16)));
            else
                QVERIFY2(n >= e.atLeast, qPrintable(QStringLiteral("%1 pixels of %2").arg(n).arg(e.colour, 0, 16)));
        }
        // Nothing was written into the backup folders.
        for (const QString& dir : {_library, _encryptedOnly})
            QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("backup")});
    }
};

// No GUI application is needed in this process: the windows belong to the child process, and
// QImage works without one.
QTEST_GUILESS_MAIN(TestHomeCapture)
#include "tst_home_capture.moc"
