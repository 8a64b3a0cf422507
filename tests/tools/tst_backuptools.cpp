#include "support/BackupBuilder.h"
#include "support/BackupPlist.h"
#include "support/BackupSmsDb.h"
#include "support/HostileFixtures.h"

#include <QtTest>

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {

struct Run {
    int code;
    QByteArray out, err;
};

Run run(const QString& tool, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TW_BINARY_DIR "/tools/") + tool, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

QProcessEnvironment inZone(const QString& zone)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TZ"_qs, zone);
    return env;
}

}

// The developer programs keep their command lines and output forms: tests, benchmarks and the
// run script rely on them.
class TestBackupTools : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _tmp;

private slots:
    void dumpOfTheSampleBackup()
    {
        const Run made = run(u"make-sample-backup"_qs, {_tmp.path(), u"--scale"_qs, u"120"_qs, u"--seed"_qs, u"5"_qs});
        QCOMPARE(made.code, 0);
        const QString dir = QString::fromUtf8(made.out).trimmed();
        QCOMPARE(QFileInfo(dir).dir().absolutePath(), QDir(_tmp.path()).filePath(u"backup"_qs));

        const Run dump = run(u"backup-dump"_qs, {dir});
        QCOMPARE(dump.code, 0);
        const json result = json::parse(dump.out.toStdString());
        std::vector<std::string> keys;
        for (const auto& [k, v] : result.items())
            keys.push_back(k);
        QCOMPARE(keys, (std::vector<std::string>{"sms", "calls", "contacts", "whatsapp", "notes", "calendar", "safari",
                                                  "photos", "device", "errors", "encrypted"}));
        QVERIFY(result["sms"].size() > 140);
        int withMedia = 0;
        bool decoded = false;
        for (const json& m : result["sms"]) {
            QVERIFY(!m["text"].get<std::string>().empty());
            withMedia += m.contains("media");
            decoded = decoded || m["text"] == "On se voit à la crêperie demain ?";
        }
        QVERIFY(decoded);
        QVERIFY(withMedia >= 6);
        QCOMPARE(result["device"]["Device Name"].get<std::string>(), std::string("iPhone de Zoé & Ana"));
    }

    // A contact's huge first name is written once, in the contact, not again in each of the messages
    // and calls it names; the output keeps its structure.
    void hugeNameIsWrittenOnce()
    {
        const QString dir = QDir(_tmp.path()).filePath(u"huge-name"_qs);
        tw::test::BackupBuilder b(dir);
        tw::test::addContactWithHugeName(b, 3'000'000, 20, 10);
        const Run dump = run(u"backup-dump"_qs, {dir});
        QCOMPARE(dump.code, 0);
        const json result = json::parse(dump.out.toStdString());
        const std::string whole = result["contacts"][0]["name"].get<std::string>();
        QVERIFY(whole.size() > 3'000'000);
        QVERIFY2(dump.out.size() < qsizetype(whole.size()) * 3 / 2, QByteArray::number(dump.out.size()).constData());
        QCOMPARE(result["sms"].size(), size_t(20));
        QCOMPARE(result["calls"].size(), size_t(10));
        for (const char* category : {"sms", "calls"}) {
            const std::string name = result[category][0]["name"].get<std::string>();
            QVERIFY(whole.starts_with(name.substr(0, 100)));
            QVERIFY(name.size() < 1000);
        }
    }

    void dumpOfAPropertyList()
    {
        tw::test::BplistWriter w;
        const int top = w.dict({});
        w.setDict(top, {{w.ascii("uid"), w.uid(3)}, {w.ascii("data"), w.data("\x01\x02")}, {w.ascii("when"), w.date(0.5)},
                        {w.ascii("me"), top}});
        const QString file = QDir(_tmp.path()).filePath(u"p.plist"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(w.write(top));
        f.close();
        const Run dump = run(u"backup-dump"_qs, {u"--plist"_qs, file});
        QCOMPARE(dump.code, 0);
        QCOMPARE(json::parse(dump.out.toStdString()).dump(),
                 std::string(R"({"uid":{"$uid":3},"data":"AQI=","when":"2001-01-01T00:00:00.500000Z","me":{"$cycle":true}})"));
    }

    // Twenty nested pairs that all refer to one child stand for a million leaves in a few bytes:
    // refused by the size of the text rather than printed.
    void sharedSubTreesAreBoundedBySize()
    {
        tw::test::BplistWriter w;
        int node = w.ascii("leaf text long enough to count");
        for (int i = 0; i < 20; ++i)
            node = w.array({node, node});
        const QString file = QDir(_tmp.path()).filePath(u"shared.plist"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(w.write(node));
        f.close();
        const Run dump = run(u"backup-dump"_qs, {u"--plist"_qs, file});
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        QCOMPARE(dump.err, QByteArray("backup-dump: property list too large to print\n"));
    }

    // The streamed text is the ordered JSON's own layout.
    void dumpIsTheJsonLayout()
    {
        const Run made = run(u"make-sample-backup"_qs, {QDir(_tmp.path()).filePath(u"layout"_qs), u"--scale"_qs, u"20"_qs});
        QCOMPARE(made.code, 0);
        const Run dump = run(u"backup-dump"_qs, {QString::fromUtf8(made.out).trimmed()});
        QCOMPARE(dump.code, 0);
        QCOMPARE(dump.out, QByteArray::fromStdString(json::parse(dump.out.toStdString()).dump(2) + "\n"));
    }

    // The sample holds the same instants whatever the zone of the machine that writes it: read in
    // Paris, its WhatsApp and SMS messages keep the times the batch golden looks for.
    void sampleDatesDoNotFollowTheWritersZone()
    {
        QString dumps[2];
        const QString zones[2] = {u"UTC"_qs, u"Pacific/Auckland"_qs};
        for (int i = 0; i < 2; ++i) {
            const Run made = run(u"make-sample-backup"_qs, {QDir(_tmp.path()).filePath(u"zone-"_qs + QString::number(i))}, inZone(zones[i]));
            QCOMPARE(made.code, 0);
            const Run dump = run(u"backup-dump"_qs, {QString::fromUtf8(made.out).trimmed()}, inZone(u"Europe/Paris"_qs));
            QCOMPARE(dump.code, 0);
            dumps[i] = QString::fromUtf8(dump.out).replace(QString::fromUtf8(made.out).trimmed(), u"<sample>"_qs);
            const json result = json::parse(dump.out.toStdString());
            QCOMPARE(result["whatsapp"][0]["datetime"].get<std::string>(), std::string("2024-04-02 18:04:11"));
            bool crepes = false;
            for (const json& m : result["sms"])
                crepes = crepes || (m["datetime"] == "2024-07-14 12:02:00" && m["text"] == "Moi ! Et j'apporte des crêpes");
            QVERIFY(crepes);
        }
        QCOMPARE(dumps[0], dumps[1]);
    }

    void dumpOfAnAttributedBody()
    {
        const QString file = QDir(_tmp.path()).filePath(u"body.bin"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(tw::test::typedstreamBody(u"Ça marche 👍"_qs));
        f.close();
        const Run dump = run(u"backup-dump"_qs, {u"--attributed-body"_qs, file});
        QCOMPARE(dump.code, 0);
        QCOMPARE(QString::fromUtf8(dump.out), u"Ça marche 👍\n"_qs);
    }

    // The tools speak the window's language: the saved choice, else the system's, else English.
    void aFolderThatIsNoBackup_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("C locale") << u"C.UTF-8"_qs << QString() << QByteArray("backup-dump: No backup found");
        QTest::newRow("French system") << u"fr_FR.UTF-8"_qs << QString() << QByteArray("backup-dump: Aucune sauvegarde trouvée");
        QTest::newRow("saved German") << u"fr_FR.UTF-8"_qs << u"de"_qs << QByteArray("backup-dump: Keine Sicherung gefunden");
    }

    void aFolderThatIsNoBackup()
    {
        QFETCH(QString, lang);
        QFETCH(QString, saved);
        QFETCH(QByteArray, expected);
        QTemporaryDir config;
        if (!saved.isEmpty()) {
            QSettings prefs(QDir(config.path()).filePath(u"Orrendel/Tallywick.ini"_qs), QSettings::IniFormat);
            prefs.setValue(u"ui.locale"_qs, saved);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LANG"_qs, lang);
        env.insert(u"LC_ALL"_qs, lang);
        env.remove(u"LANGUAGE"_qs);
        env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
        const Run dump = run(u"backup-dump"_qs, {QDir(_tmp.path()).filePath(u"nothing"_qs)}, env);
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        QVERIFY2(dump.err.startsWith(expected), dump.err.constData());
        QCOMPARE(dump.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestBackupTools)
#include "tst_backuptools.moc"
