/*
 * Runs the developer command-line programs as child processes and checks their exit codes,
 * standard output and standard error. Many tests first put an input into a shared temporary
 * folder, with make-sample-backup or with the builders of the test support, then hand it to
 * backup-dump and read the result back. make-sample-backup prints the folder it made, and that
 * printed path becomes the argument of the dump. The tests expect 0 for success, 1 for a job that
 * failed and 2 for refused arguments, with nothing on standard output in the last two cases. Where
 * messages are compared with the catalog, the child's locale is set first, because the language of
 * the text follows from it.
 */
#include "backup/BackupLibrary.h"
#include "support/BackupBuilder.h"
#include "support/BackupPlist.h"
#include "support/BackupSmsDb.h"
#include "l10n/Catalog.h"
#include "support/HostileFixtures.h"

#include <QtTest>

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {

// What a finished tool left behind: its exit code, or -1 after a crash, and the raw bytes of both
// output channels.
struct Run {
    int code;
    QByteArray out, err;
};

// A tool of the build's tools/ folder, or a script of the sources' tools/ ("tools/setup").
Run run(const QString& tool, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), const QString& workingDir = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(tool.startsWith(u"tools/") ? QStringLiteral(TW_SOURCE_DIR "/") + tool : QStringLiteral(TW_BINARY_DIR "/tools/") + tool,
            args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

// The tests' own environment with another time zone. TZ acts on the child process alone, so the
// zone of the test program stays as it is.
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
    // Shared by all tests of the run, so each test picks file and folder names of its own below
    // it.
    QTemporaryDir _tmp;

private slots:
    void dumpOfTheSampleBackup()
    {
        // The fixed seed and scale keep the sample the same from run to run, which the counts
        // checked below rely on.
        const Run made = run(u"make-sample-backup"_qs, {_tmp.path(), u"--scale"_qs, u"120"_qs, u"--seed"_qs, u"5"_qs});
        QCOMPARE(made.code, 0);
        // The printed path ends with a line break, which must go before the path can be used.
        const QString dir = QString::fromUtf8(made.out).trimmed();
        QCOMPARE(QFileInfo(dir).dir().absolutePath(), QDir(_tmp.path()).filePath(u"backup"_qs));

        const Run dump = run(u"backup-dump"_qs, {dir});
        QCOMPARE(dump.code, 0);
        const json result = json::parse(dump.out.toStdString());
        // The ordered JSON type keeps the keys as they were written, so this comparison checks
        // their order as well as their names.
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
            // The bool counts as 0 or 1, which makes this the number of messages with media.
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
        // The contact is named by 20 messages and 10 calls; the sizes checked below must match
        // these two numbers.
        tw::test::addContactWithHugeName(b, 3'000'000, 20, 10);
        const Run dump = run(u"backup-dump"_qs, {dir});
        QCOMPARE(dump.code, 0);
        const json result = json::parse(dump.out.toStdString());
        const std::string whole = result["contacts"][0]["name"].get<std::string>();
        QVERIFY(whole.size() > 3'000'000);
        // The limit is one and a half times the name, about 4.5 million bytes here. The contact's
        // own copy fits, but a second whole copy would already bring the output to some 6 million.
        QVERIFY2(dump.out.size() < qsizetype(whole.size()) * 3 / 2, QByteArray::number(dump.out.size()).constData());
        QCOMPARE(result["sms"].size(), size_t(20));
        QCOMPARE(result["calls"].size(), size_t(10));
        for (const char* category : {"sms", "calls"}) {
            const std::string name = result[category][0]["name"].get<std::string>();
            // Messages and calls still carry a usable name: it begins like the whole one but stays
            // below 1000 bytes.
            QVERIFY(whole.starts_with(name.substr(0, 100)));
            QVERIFY(name.size() < 1000);
        }
    }

    // A backup folder that is a loop of symbolic links is named as one that cannot be read, not
    // taken for a folder without a backup.
    void aLinkLoopIsNamed()
    {
        const QString out = QDir(_tmp.path()).filePath(u"loop"_qs);
        QVERIFY(QDir().mkpath(out));
        const QString backup = QDir(out).filePath(u"backup"_qs), other = QDir(out).filePath(u"backup2"_qs);
        // QFile::link takes the target first and the link's name second. The first link points to
        // a name that does not exist yet; the second one closes the loop.
        QVERIFY(QFile::link(other, backup));
        QVERIFY(QFile::link(backup, other));
        QProcessEnvironment english = QProcessEnvironment::systemEnvironment();
        // The expected text below comes from the English catalog, so the child has to speak
        // English whatever the machine's locale is.
        english.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        const Run dump = run(u"backup-dump"_qs, {backup}, english);
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        const QString unreadable = l10n::lookupAppLocalizations(QLocale(QLocale::English)).homeFolderUnreadable(backup);
        QCOMPARE(QString::fromUtf8(dump.err), u"backup-dump: "_qs + unreadable + u'\n');
    }

    void dumpOfAPropertyList()
    {
        tw::test::BplistWriter w;
        // The dictionary is created empty to get its number first, because its own entry "me" has
        // to refer to that number. This makes the cycle that the dump must cut.
        const int top = w.dict({});
        w.setDict(top, {{w.ascii("uid"), w.uid(3)}, {w.ascii("data"), w.data("\x01\x02")}, {w.ascii("when"), w.date(0.5)},
                        {w.ascii("me"), top}});
        const QString file = QDir(_tmp.path()).filePath(u"p.plist"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(w.write(top));
        // The file has to be closed before the tool starts, since buffered bytes might not have
        // reached the disk yet.
        f.close();
        const Run dump = run(u"backup-dump"_qs, {u"--plist"_qs, file});
        QCOMPARE(dump.code, 0);
        // "AQI=" is the base64 form of the bytes 1 and 2, and the date 0.5 is half a second after
        // the start of 2001, the zero point of property list dates. Parsing and dumping again
        // removes the indentation but keeps the key order.
        QCOMPARE(json::parse(dump.out.toStdString()).dump(),
                 std::string(R"({"uid":{"$uid":3},"data":"AQI=","when":"2001-01-01T00:00:00.500000Z","me":{"$cycle":true}})"));
    }

    // Twenty nested pairs that all refer to one child stand for a million leaves in a few bytes:
    // refused by the size of the text rather than printed.
    void sharedSubTreesAreBoundedBySize()
    {
        tw::test::BplistWriter w;
        int node = w.ascii("leaf text long enough to count");
        // Each round wraps the previous node in an array that names it twice, which doubles the
        // leaves while adding a single object. After 20 rounds 21 objects stand for 2^20 =
        // 1,048,576 leaves of 30 characters, more than 31 million characters in all.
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
        // The refusal must come before any output, so that no reader takes a cut-off text for a
        // whole one.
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
        // Parsing the output and writing it again with an indent of two must give the same bytes,
        // including the line break at the end. A change of spacing, escaping or number format in
        // the streaming writer would show here.
        QCOMPARE(dump.out, QByteArray::fromStdString(json::parse(dump.out.toStdString()).dump(2) + "\n"));
    }

    // The sample holds the same instants whatever the zone of the machine that writes it: read in
    // Paris, its WhatsApp and SMS messages keep the times the batch golden looks for.
    void sampleDatesDoNotFollowTheWritersZone()
    {
        QString dumps[2];
        // The two zones lie at least twelve hours apart, so a sample written in local time would
        // differ visibly between them.
        const QString zones[2] = {u"UTC"_qs, u"Pacific/Auckland"_qs};
        for (int i = 0; i < 2; ++i) {
            const Run made = run(u"make-sample-backup"_qs, {QDir(_tmp.path()).filePath(u"zone-"_qs + QString::number(i))}, inZone(zones[i]));
            QCOMPARE(made.code, 0);
            // Both dumps are read in the same zone, which leaves the writer's zone as the one
            // thing that varies between them.
            const Run dump = run(u"backup-dump"_qs, {QString::fromUtf8(made.out).trimmed()}, inZone(u"Europe/Paris"_qs));
            QCOMPARE(dump.code, 0);
            // The samples lie in different folders. Their paths are replaced by one common word,
            // or the comparison of the two dumps would fail on the path alone.
            dumps[i] = QString::fromUtf8(dump.out).replace(QString::fromUtf8(made.out).trimmed(), u"<sample>"_qs);
            const json result = json::parse(dump.out.toStdString());
            QCOMPARE(result["whatsapp"][0]["datetime"].get<std::string>(), std::string("2024-04-02 18:04:11"));
            bool crepes = false;
            for (const json& m : result["sms"])
                crepes = crepes || (m["datetime"] == "2024-07-14 12:02:00" && m["text"] == "Moi ! Et j'apporte des crêpes");
            QVERIFY(crepes);
        }
        // Beyond the two times looked up above, the whole dumps must agree. Without a seed on the
        // command line this also needs the tool's defaults to give the same content on each run.
        QCOMPARE(dumps[0], dumps[1]);
    }

    void dumpOfAnAttributedBody()
    {
        const QString file = QDir(_tmp.path()).filePath(u"body.bin"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text holds an accented letter and an emoji outside the 16-bit range, so both must
        // survive the way through the archive format and back.
        f.write(tw::test::typedstreamBody(u"Ça marche 👍"_qs));
        f.close();
        const Run dump = run(u"backup-dump"_qs, {u"--attributed-body"_qs, file});
        QCOMPARE(dump.code, 0);
        QCOMPARE(QString::fromUtf8(dump.out), u"Ça marche 👍\n"_qs);
    }

    // Asked for, the usage goes to standard output and the tool does nothing else: no folder named
    // after the option, no seeds, no build.
    void helpIsTheUsageOnStandardOutput_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        // Each spelling is tried alone with seven programs and then after complete positional
        // arguments, where a tool that stops looking too early would start its work: 2 x (7 + 2) =
        // 18 rows.
        for (const char* option : {"-h", "--help"}) {
            const QString o = QString::fromLatin1(option);
            for (const char* tool : {"make-sample-backup", "backup-dump", "device-probe", "http_double", "make-fuzz-seeds",
                                     "tools/setup", "tools/fuzz"})
                QTest::addRow("%s %s", tool, option) << QString::fromLatin1(tool) << QStringList{o};
            QTest::addRow("make-sample-backup OUTDIR %s", option) << u"make-sample-backup"_qs << QStringList{u"out"_qs, o};
            QTest::addRow("device-probe backup UDID DIR %s", option)
                << u"device-probe"_qs << QStringList{u"backup"_qs, u"00008110-000A1B2C3D4E5F60"_qs, u"out"_qs, o};
        }
    }

    void helpIsTheUsageOnStandardOutput()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        // An empty working folder of its own catches whatever a tool might create, since the
        // relative "out" of some rows would land there.
        QTemporaryDir cwd;
        const Run help = run(tool, args, QProcessEnvironment::systemEnvironment(), cwd.path());
        QCOMPARE(help.code, 0);
        // The usage must name the program. For a script just the last part of the path counts,
        // "setup" for "tools/setup".
        QVERIFY2(help.out.contains(QFileInfo(tool).fileName().toUtf8()), help.out.constData());
        QVERIFY2(help.err.isEmpty(), help.err.constData());
        // Hidden entries are listed too, so a stray dot file fails the test as well.
        QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // An argument that begins with "-" is an option the tool does not know, never a folder or a device id.
    void dashArgumentsAreNoFolders_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        // A device id of plausible form, so that in these rows the argument with the dash is what
        // gets refused.
        const QString udid = u"00008110-000A1B2C3D4E5F60"_qs;
        QTest::newRow("sample into -x") << u"make-sample-backup"_qs << QStringList{u"-x"_qs};
        QTest::newRow("sample into --x after options") << u"make-sample-backup"_qs << QStringList{u"--seed"_qs, u"2"_qs, u"--x"_qs};
        QTest::newRow("dump of -x") << u"backup-dump"_qs << QStringList{u"-x"_qs};
        QTest::newRow("dump of -x with a password file") << u"backup-dump"_qs << QStringList{u"-x"_qs, u"--password-file"_qs, u"pw"_qs};
        QTest::newRow("backup into -x") << u"device-probe"_qs << QStringList{u"backup"_qs, udid, u"-x"_qs};
        QTest::newRow("backup of the device -x") << u"device-probe"_qs << QStringList{u"backup"_qs, u"-x"_qs, u"out"_qs};
        QTest::newRow("restore of -x") << u"device-probe"_qs << QStringList{u"restore"_qs, udid, u"-x"_qs};
        QTest::newRow("details of -x") << u"device-probe"_qs << QStringList{u"details"_qs, u"-x"_qs};
        QTest::newRow("seeds into -x") << u"make-fuzz-seeds"_qs << QStringList{u"-x"_qs};
        QTest::newRow("server double with an unknown option") << u"http_double"_qs << QStringList{u"--bogus"_qs};
        QTest::newRow("server double on port abc") << u"http_double"_qs << QStringList{u"--port"_qs, u"abc"_qs};
        // Port numbers have 16 bits and end at 65535, so 70000 is a number but no port. This row
        // also covers the form with an equals sign.
        QTest::newRow("server double on port 70000") << u"http_double"_qs << QStringList{u"--port=70000"_qs};
        QTest::newRow("server double, port without a number") << u"http_double"_qs << QStringList{u"--port"_qs};
        QTest::newRow("server double with a word") << u"http_double"_qs << QStringList{u"80"_qs};
    }

    void dashArgumentsAreNoFolders()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QTemporaryDir cwd;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No device tool to reach: a run that got past the arguments fails otherwise than with the usage.
        env.insert(u"PATH"_qs, cwd.path());
        const Run refused = run(tool, args, env, cwd.path());
        // Code 2 belongs to refused arguments; a tool that accepted them and failed later would be
        // expected to end with 1.
        QCOMPARE(refused.code, 2);
        QVERIFY(refused.out.isEmpty());
        QVERIFY2(refused.err.startsWith("usage: " + tool.toUtf8()), refused.err.constData());
        QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Outside the window the way to an encrypted backup's password is the tool's own option.
    void anEncryptedBackupNamesThePasswordFile()
    {
        const QString dir = QDir(_tmp.path()).filePath(u"encrypted-manifest"_qs);
        tw::test::BackupBuilder b(dir);
        // The manifest alone says that the backup is encrypted. No password is passed, so the tool
        // has to stop there and tell how to give one.
        b.writeManifestPlist(true);
        b.writeManifestDb();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        // LANGUAGE can take precedence over LC_ALL when the language of messages is chosen, so a
        // value from the developer's shell could change the expected text.
        env.remove(u"LANGUAGE"_qs);
        const Run dump = run(u"backup-dump"_qs, {dir}, env);
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        QVERIFY2(dump.err.startsWith("backup-dump: This backup is encrypted"), dump.err.constData());
        QVERIFY2(dump.err.contains("--password-file"), dump.err.constData());
    }

    // The generated sample, plain or encrypted, carries the mark that keeps it from a phone.
    void theSampleIsMarked()
    {
        for (const QStringList& extra : {QStringList{}, QStringList{u"--encrypted"_qs, u"pw"_qs}}) {
            // The number of extra arguments is 0 or 2, which gives the two samples the separate
            // folders "marked0" and "marked2".
            const QString out = QDir(_tmp.path()).filePath(u"marked"_qs + QString::number(extra.size()));
            const Run made = run(u"make-sample-backup"_qs, QStringList{out} + extra);
            QCOMPARE(made.code, 0);
            QVERIFY(tw::isSampleBackup(QString::fromUtf8(made.out).trimmed()));
        }
    }

    // The tools speak the window's language: the saved choice, else the system's, else English. Each
    // failure of backup-dump under each way of choosing it, against the catalog of that language.
    void failuresInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");

        // Qt Test calls this function once, before the first row runs, so the samples and files
        // below are made once and shared by all rows.
        const QDir tmp(_tmp.path());
        // Failures that need a real backup: a plain and an encrypted sample, and a password file.
        const QString plain = sample(u"plain"_qs, {});
        const QString encrypted = sample(u"encrypted"_qs, {u"--encrypted"_qs, u"secret"_qs});
        const QString wrong = write(u"wrong-password"_qs, "not the secret\n");
        // A folder whose file list is no database and that does not say it is encrypted.
        QVERIFY(tmp.mkpath(u"damaged"_qs));
        // The folder has to exist before this call, because write() creates files but no folders.
        write(u"damaged/Manifest.db"_qs, "not a database");
        const QString text = write(u"text.plist"_qs, "plain words, no property list");

        using Text = const QString& (l10n::AppLocalizations::*)() const;
        // Each entry joins a command line to the catalog method that gives its message. The method
        // is kept as a member pointer because the catalog it is called on changes with the
        // language.
        const std::vector<std::tuple<const char*, QStringList, Text>> failures = {
            {"no backup", {tmp.filePath(u"nothing"_qs)}, &l10n::AppLocalizations::reportNoBackupFound},
            {"damaged", {tmp.filePath(u"damaged"_qs)}, &l10n::AppLocalizations::reportDamagedBackup},
            {"wrong password", {encrypted, u"--password-file"_qs, wrong}, &l10n::AppLocalizations::homeUnlockWrongPassword},
            {"password for a plain backup", {plain, u"--password-file"_qs, wrong}, &l10n::AppLocalizations::reportNotEncrypted},
            {"no property list", {u"--plist"_qs, text}, &l10n::AppLocalizations::reportUnreadablePlist},
            {"missing file", {u"--plist"_qs, tmp.filePath(u"absent.plist"_qs)}, &l10n::AppLocalizations::reportUnreadableFile},
        };
        // Locale of the system, saved choice, and the language that must result. In the last two
        // entries the saved choice differs from the French system and has to win.
        const std::vector<std::tuple<const char*, QString, QString, QLocale::Language>> choices = {
            {"C locale", u"C.UTF-8"_qs, QString(), QLocale::English},
            {"French system", u"fr_FR.UTF-8"_qs, QString(), QLocale::French},
            {"saved German", u"fr_FR.UTF-8"_qs, u"de"_qs, QLocale::German},
            {"saved English", u"fr_FR.UTF-8"_qs, u"en"_qs, QLocale::English},
        };
        // Every failure meets every choice: 6 x 4 = 24 rows. The expected text is taken from the
        // catalog here, so the test function itself needs no knowledge of languages.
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
        // A new settings folder for each row, handed over through XDG_CONFIG_HOME below, keeps the
        // developer's own saved language out of the test.
        QTemporaryDir config;
        // The settings object lives in this block alone: its destructor writes the file, which
        // must be complete before the tool starts and reads it.
        if (!saved.isEmpty()) {
            QSettings prefs(QDir(config.path()).filePath(u"Orrendel/Tallywick.ini"_qs), QSettings::IniFormat);
            prefs.setValue(u"ui.locale"_qs, saved);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LANG"_qs, lang);
        // LC_ALL outranks the other locale variables. Setting it along with LANG keeps values such
        // as LC_MESSAGES from the surrounding shell without effect.
        env.insert(u"LC_ALL"_qs, lang);
        env.remove(u"LANGUAGE"_qs);
        env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
        const Run dump = run(u"backup-dump"_qs, args, env);
        QCOMPARE(dump.code, 1);
        QVERIFY(dump.out.isEmpty());
        const QString err = QString::fromUtf8(dump.err);
        QVERIFY2(err.startsWith(u"backup-dump: "_qs + expected), dump.err.constData());
        // The message is a single line: exactly one line break, the one that ends it.
        QCOMPARE(dump.err.count('\n'), 1);
    }

    // A sample that cannot be written is told in the window's language, with the folder asked for.
    void sampleFailureInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");
        // Fetches the one message of this test for a language; the rows differ just in how that
        // language is chosen.
        const auto text = [](QLocale::Language l) { return l10n::lookupAppLocalizations(QLocale(l)).reportFileFailed(); };
        QTest::newRow("C locale") << u"C.UTF-8"_qs << QString() << text(QLocale::English);
        QTest::newRow("French system") << u"fr_FR.UTF-8"_qs << QString() << text(QLocale::French);
        QTest::newRow("saved German") << u"fr_FR.UTF-8"_qs << u"de"_qs << text(QLocale::German);
    }

    void sampleFailureInTheInterfaceLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        QTemporaryDir config;
        // As above, the block ends the life of the settings object, so the saved choice is on disk
        // before the tool looks for it.
        if (!saved.isEmpty()) {
            QSettings prefs(QDir(config.path()).filePath(u"Orrendel/Tallywick.ini"_qs), QSettings::IniFormat);
            prefs.setValue(u"ui.locale"_qs, saved);
        }
        // A folder below a plain file cannot be made.
        const QString file = write(u"a-file"_qs, "x");
        const QString out = file + u"/sample"_qs;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LANG"_qs, lang);
        env.insert(u"LC_ALL"_qs, lang);
        env.remove(u"LANGUAGE"_qs);
        env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
        const Run made = run(u"make-sample-backup"_qs, {out}, env);
        QCOMPARE(made.code, 1);
        QVERIFY(made.out.isEmpty());
        // The whole text is compared, so nothing may follow the folder in brackets except the line
        // break.
        QCOMPARE(QString::fromUtf8(made.err), u"make-sample-backup: "_qs + expected + u" ("_qs + out + u")\n"_qs);
    }

private:
    // A sample backup made once per run under `name`: its backup folder.
    QString sample(const QString& name, const QStringList& options)
    {
        // An existing folder is reused without a look at `options`, so each set of options needs a
        // name of its own.
        const QString out = QDir(_tmp.path()).filePath(name);
        if (!QFileInfo::exists(out)) {
            const Run made = run(u"make-sample-backup"_qs, QStringList{out} + options);
            if (made.code != 0)
                return QString();
        }
        // The backup lies in a subfolder of {out}/backup whose name the tool picks, so the first
        // folder found there is taken. With no folder there, value(0) gives an empty entry and the
        // result is an empty path.
        return QDir(QDir(out).filePath(u"backup"_qs)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).value(0).filePath();
    }

    // Creates or overwrites a file below the shared folder and returns its path. The file is
    // closed when the function returns, so a tool started afterwards sees all the bytes.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(QDir(_tmp.path()).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return f.fileName();
    }
};

// The tests need an application object for Qt's services but no window system, so they also run on
// machines without a display.
QTEST_GUILESS_MAIN(TestBackupTools)
#include "tst_backuptools.moc"
