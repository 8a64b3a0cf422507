#include "support/BackupPlist.h"
#include "support/BackupSmsDb.h"
#include "l10n/Catalog.h"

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
        QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
        english.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        const Run dump = run(u"backup-dump"_qs, {u"--plist"_qs, file}, english);
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        const QString tooLarge = l10n::lookupAppLocalizations(QLocale(QLocale::English)).reportPlistTooLarge();
        QCOMPARE(QString::fromUtf8(dump.err), u"backup-dump: "_qs + tooLarge + u'\n');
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

    // The tools speak the window's language: the saved choice, else the system's, else English. Each
    // failure of backup-dump under each way of choosing it, against the catalog of that language.
    void failuresInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");

        const QDir tmp(_tmp.path());
        // Failures that need a real backup: a plain and an encrypted sample, and a password file.
        const QString plain = sample(u"plain"_qs, {});
        const QString encrypted = sample(u"encrypted"_qs, {u"--encrypted"_qs, u"secret"_qs});
        const QString wrong = write(u"wrong-password"_qs, "not the secret\n");
        // A folder whose file list is no database and that does not say it is encrypted.
        QVERIFY(tmp.mkpath(u"damaged"_qs));
        write(u"damaged/Manifest.db"_qs, "not a database");
        const QString text = write(u"text.plist"_qs, "plain words, no property list");

        using Text = const QString& (l10n::AppLocalizations::*)() const;
        const std::vector<std::tuple<const char*, QStringList, Text>> failures = {
            {"no backup", {tmp.filePath(u"nothing"_qs)}, &l10n::AppLocalizations::reportNoBackupFound},
            {"damaged", {tmp.filePath(u"damaged"_qs)}, &l10n::AppLocalizations::reportDamagedBackup},
            {"wrong password", {encrypted, u"--password-file"_qs, wrong}, &l10n::AppLocalizations::homeUnlockWrongPassword},
            {"password for a plain backup", {plain, u"--password-file"_qs, wrong}, &l10n::AppLocalizations::reportNotEncrypted},
            {"no property list", {u"--plist"_qs, text}, &l10n::AppLocalizations::reportUnreadablePlist},
            {"missing file", {u"--plist"_qs, tmp.filePath(u"absent.plist"_qs)}, &l10n::AppLocalizations::reportUnreadableFile},
        };
        const std::vector<std::tuple<const char*, QString, QString, QLocale::Language>> choices = {
            {"C locale", u"C.UTF-8"_qs, QString(), QLocale::English},
            {"French system", u"fr_FR.UTF-8"_qs, QString(), QLocale::French},
            {"saved German", u"fr_FR.UTF-8"_qs, u"de"_qs, QLocale::German},
            {"saved English", u"fr_FR.UTF-8"_qs, u"en"_qs, QLocale::English},
        };
        for (const auto& [failure, args, textOf] : failures)
            for (const auto& [choice, lang, saved, language] : choices) {
                const l10n::AppLocalizations catalog = l10n::lookupAppLocalizations(QLocale(language));
                QTest::addRow("%s, %s", failure, choice) << args << lang << saved << (catalog.*textOf)();
            }
    }

    void failuresInTheInterfaceLanguage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, lang);
        QFETCH(QString, saved);
        QFETCH(QString, expected);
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
        const Run dump = run(u"backup-dump"_qs, args, env);
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        const QString err = QString::fromUtf8(dump.err);
        QVERIFY2(err.startsWith(u"backup-dump: "_qs + expected), dump.err.constData());
        QCOMPARE(dump.err.count('\n'), 1);
    }

private:
    // A sample backup made once per run under `name`: its backup folder.
    QString sample(const QString& name, const QStringList& options)
    {
        const QString out = QDir(_tmp.path()).filePath(name);
        if (!QFileInfo::exists(out)) {
            const Run made = run(u"make-sample-backup"_qs, QStringList{out} + options);
            if (made.code != 0)
                return QString();
        }
        return QDir(QDir(out).filePath(u"backup"_qs)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).value(0).filePath();
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(QDir(_tmp.path()).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return f.fileName();
    }
};

QTEST_GUILESS_MAIN(TestBackupTools)
#include "tst_backuptools.moc"
