/*
 * Runs the device-probe tool as a child process against fake device tools and checks its JSON,
 * progress lines, exit code and error text. A test prepares a FakeTools, and probe() passes its
 * root to the child through ProgramFiles. The backup test also reads the calls the fake wrote
 * down, and the failure test installs no fakes at all.
 */
#include "support/FakeTools.h"

#include <QProcess>
#include <QtTest>

#include <nlohmann/json.hpp>

using tw::test::FakeTools;

namespace {

const QString kUdid = QStringLiteral("00008110-000A1B2C3D4E5F60");

// Runs the developer tool with the fake tools found through ProgramFiles.
QByteArray probe(const FakeTools& fake, const QStringList& args, const QByteArray& input = {}, int* exitCode = nullptr, QByteArray* err = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ProgramFiles"), fake.root() + QStringLiteral("/pf"));
    // Only the system's folders, so that tools elsewhere on the developer's own PATH are not
    // found.
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TW_BINARY_DIR "/tools/device-probe"), args);
    process.write(input);
    // Closing the channel gives the tool an end of input after the given bytes, so a read to the
    // end cannot block.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        qFatal("device-probe hangs");
    // A failing exit is left to the caller to judge, as one test expects it; only a hang stops the
    // program.
    if (exitCode)
        *exitCode = process.exitCode();
    if (err)
        *err = process.readAllStandardError();
    return process.readAllStandardOutput();
}

}

class TestDeviceProbe : public QObject {
    Q_OBJECT
private slots:
    void scanPrintsTheDevices()
    {
        FakeTools fake;
        fake.installTools(QStringLiteral("1.4.0"), fake.root() + QStringLiteral("/pf/libimobiledevice"));
        fake.setDeviceList(kUdid.toUtf8() + '\n');
        fake.addReadableDevice(kUdid, QStringLiteral("Anna\u2019s iPhone"), true);
        const auto json = nlohmann::ordered_json::parse(probe(fake, {QStringLiteral("scan")}).toStdString());
        QCOMPARE(json["devices"].size(), size_t(1));
        const auto& device = json["devices"][0];
        QCOMPARE(QString::fromStdString(device["name"].get<std::string>()), QStringLiteral("Anna\u2019s iPhone"));
        QCOMPARE(device["storage"]["used"].get<qint64>(), 600);
        QCOMPARE(device["encrypts"].get<bool>(), true);
        // The key has to be there with a null value: json is const, and operator[] on a const
        // object does not add a missing key.
        QVERIFY(json["problemTitle"].is_null());
    }

    void encryptedBackupTakesThePasswordFromStandardInput()
    {
        FakeTools fake;
        fake.installTools(QStringLiteral("1.4.0"), fake.root() + QStringLiteral("/pf/libimobiledevice"));
        fake.setBackupRun(QStringLiteral("backup"), {"[=]  40% Finished\n", "[=] 100% Finished\n"}, 0);
        const QString dir = fake.root() + QStringLiteral("/out");
        // Starts at a value the test does not expect, so that it passes only if probe() sets it.
        int code = -1;
        const QByteArray out = probe(fake, {QStringLiteral("backup"), kUdid, dir, QStringLiteral("--encrypt")}, "s3cret\n", &code);
        QCOMPARE(code, 0);
        QCOMPARE(out, "40\n100\nok " + dir.toUtf8() + "\n");
        const QStringList calls = fake.calls(QStringLiteral("idevicebackup2"));
        QCOMPARE(calls.size(), 2);
        for (const QString& call : calls) {
            // A recorded call has the arguments before " || " and the environment after it. The
            // password must come in BACKUP_PASSWORD and not among the arguments, which other
            // processes can list.
            QVERIFY(call.endsWith(u"|| BACKUP_PASSWORD=s3cret"));
            QVERIFY(!call.section(QStringLiteral(" || "), 0, 0).contains(u"s3cret"));
        }
    }

    void failurePrintsTheErrorText()
    {
        // No fake tools: at best the system's older copies are found.
        FakeTools fake;
        int code = 0;
        QByteArray err;
        probe(fake, {QStringLiteral("pair"), kUdid}, {}, &code, &err);
        QCOMPARE(code, 1);
        QVERIFY2(err.startsWith("error ToolError: "), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestDeviceProbe)
#include "tst_device_probe.moc"
