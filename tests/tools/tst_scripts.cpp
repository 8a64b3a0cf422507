/*
 * Runs the run, test, fuzz and setup scripts as child processes and checks their exit codes, their
 * output and the commands they call. StandIns provides a folder of fake commands and an
 * environment whose PATH finds them first; each fake appends its call to one shared file, which
 * calls() reads back. run() starts a script in such an environment. Help and refused command lines
 * must leave that file empty, while the tests of setup and run rewrite some fakes to act out a
 * certain machine.
 */
#include <QtTest>

namespace {

// The code is -1 for a script that crashed or was stopped after a minute. No test expects that
// value, so both cases fail.
struct Run {
    int code;
    QByteArray out, err;
};

// A folder of stand-ins put first on PATH: each writes its name and arguments to `calls` and does
// nothing else, so that a script that got past its arguments is seen installing or building.
class StandIns {
public:
    StandIns()
    {
        QDir(_dir.path()).mkpath(QStringLiteral("bin"));
        // These fail after noting their call, so a script that reaches one sees its step fail
        // instead of going on as if it had worked.
        for (const char* name : {"apt-get", "apt", "sudo", "dpkg", "cmake", "ninja", "clang++"})
            write(QString::fromLatin1(name), "exit 1");
    }

    // A stand-in with its own body after the call is written down.
    void write(const QString& name, const QByteArray& body)
    {
        // WriteOnly empties an existing file, so writing a name again replaces its body, as the
        // cmake of a later test does.
        QFile f(bin(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("stand-in not written");
        // For cmake with "exit 0" the script is the shebang, echo "cmake $*" appended to the calls
        // file, then exit 0. The echo comes first, so the call is noted even if the body exits at
        // once. The file's path stands in single quotes and must not contain one.
        f.write("#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >>'" + callsFile().toUtf8() + "'\n" + body + "\n");
        f.close();
        // Without the execute bit the search of PATH would pass over the file and could find the
        // system's command.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    QString bin(const QString& name = {}) const { return QDir(_dir.filePath(QStringLiteral("bin"))).filePath(name); }
    QString callsFile() const { return _dir.filePath(QStringLiteral("calls")); }
    QString calls() const
    {
        QFile f(callsFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString path() const { return _dir.path(); }

    QProcessEnvironment environment(const QString& path) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), path);
        return env;
    }
    QProcessEnvironment environment() const { return environment(bin() + u':' + qEnvironmentVariable("PATH")); }

private:
    // Deleted together with the object, so a StandIns must outlive the scripts run with its
    // environment.
    QTemporaryDir _dir;
};

Run run(const QString& script, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(script, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Lets the killed process end before p is destroyed.
        p.waitForFinished();
        return {-1, {}, "still running"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

QString source(const QString& script)
{
    return QStringLiteral(TW_SOURCE_DIR "/") + script;
}

}

// The scripts a newcomer types read their whole command line first: what they do not take is refused
// before anything is installed or built.
class TestScripts : public QObject {
    Q_OBJECT
private slots:
    void helpAndRefusals_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // All four scripts share one convention: help exits with 0, a command line that is not
        // taken with 2.
        for (const char* script : {"tools/run", "tools/test", "tools/fuzz", "tools/setup"}) {
            const QString s = QString::fromLatin1(script);
            QTest::addRow("%s -h", script) << s << QStringList{u"-h"_qs} << 0;
            QTest::addRow("%s --help", script) << s << QStringList{u"--help"_qs} << 0;
            QTest::addRow("%s --bogus", script) << s << QStringList{u"--bogus"_qs} << 2;
        }
        QTest::newRow("run hands nothing to the program") << u"tools/run"_qs << QStringList{u"backup"_qs} << 2;
        QTest::newRow("test with a typo") << u"tools/test"_qs << QStringList{u"--asna"_qs} << 2;
        QTest::newRow("test with two") << u"tools/test"_qs << QStringList{u"--asan"_qs, u"--asan"_qs} << 2;
        QTest::newRow("fuzz seconds in letters") << u"tools/fuzz"_qs << QStringList{u"abc"_qs} << 2;
        QTest::newRow("fuzz zero seconds") << u"tools/fuzz"_qs << QStringList{u"0"_qs} << 2;
        QTest::newRow("fuzz no such target") << u"tools/fuzz"_qs << QStringList{u"10"_qs, u"nosuch"_qs} << 2;
        QTest::newRow("fuzz three arguments") << u"tools/fuzz"_qs << QStringList{u"10"_qs, u"bplist"_qs, u"x"_qs} << 2;
        QTest::newRow("setup no such group") << u"tools/setup"_qs << QStringList{u"tset"_qs} << 2;
        QTest::newRow("setup lists no such group") << u"tools/setup"_qs << QStringList{u"--missing"_qs, u"tset"_qs} << 2;
    }

    void helpAndRefusals()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        StandIns standIns;
        const Run r = run(source(script), args, standIns.environment());
        QCOMPARE(r.code, code);
        // The usage names the script's own command line.
        const QByteArray usage = "  " + script.toUtf8();
        // Help belongs on standard output and a refusal on standard error; the other stream must
        // stay empty.
        if (code == 0) {
            QVERIFY2(r.out.contains(usage), r.out.constData());
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        } else {
            QVERIFY2(r.out.isEmpty(), r.out.constData());
            QVERIFY2(r.err.contains(usage), r.err.constData());
        }
        QCOMPARE(standIns.calls(), QString());
    }

    // Neither root nor sudo: setup installs nothing, says why and names what root is to install.
    void withoutRootOrSudoSetupNamesThePackages()
    {
        StandIns standIns;
        // Everything of the system's but sudo, apt and this user's id.
        const QString system = standIns.path() + u"/system"_qs;
        // PATH names whole folders, so single commands can be hidden only by a folder of links to
        // all the others.
        QVERIFY(QDir().mkpath(system));
        for (const QFileInfo& tool : QDir(u"/usr/bin"_qs).entryInfoList(QDir::Files | QDir::System)) {
            if (QStringList{u"sudo"_qs, u"apt-get"_qs, u"apt"_qs, u"id"_qs, u"dpkg-query"_qs}.contains(tool.fileName()))
                continue;
            QFile::link(tool.absoluteFilePath(), QDir(system).filePath(tool.fileName()));
        }
        QFile::remove(standIns.bin(u"sudo"_qs));
        standIns.write(u"id"_qs, "echo 1000");
        // Nothing installed.
        standIns.write(u"dpkg-query"_qs, "exit 1");
        // This PATH is given whole. The environment() without an argument would append the
        // inherited one, and the real sudo could be found again.
        const Run r = run(source(u"tools/setup"_qs), {u"run"_qs}, standIns.environment(standIns.bin() + u':' + system));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("root or sudo"), r.err.constData());
        // The space after cmake asks for the whole package name with more following; ffmpeg may be
        // the last on its line.
        QVERIFY2(r.err.contains("apt-get install") && r.err.contains(" cmake ") && r.err.contains(" ffmpeg"), r.err.constData());
        QVERIFY2(r.err.contains("tools/setup --missing run"), r.err.constData());
        // Not a check for an empty file, as setup may well call id and dpkg-query. "apt" matches
        // apt-get as well.
        QVERIFY(!standIns.calls().contains(u"apt"_qs));
    }

    // tools/run puts the sample where the window will look for backups, and only once.
    void runPutsTheSampleWhereTheWindowLooks_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("zqDir");
        QTest::addColumn<QString>("expected");
        // Folders are relative to the test's root, and an empty saved or zqDir leaves that setting
        // out altogether.
        QTest::newRow("the default") << QString() << QString() << u"home/Quenbry"_qs;
        QTest::newRow("the folder saved in Settings") << u"saved"_qs << QString() << u"saved"_qs;
        QTest::newRow("ZQ_DIR over the saved one") << u"saved"_qs << u"zq"_qs << u"zq"_qs;
    }

    void runPutsTheSampleWhereTheWindowLooks()
    {
        QFETCH(QString, saved);
        QFETCH(QString, zqDir);
        QFETCH(QString, expected);
        StandIns standIns;
        // Everything counts as installed; the build is made; the window only says it started.
        standIns.write(u"dpkg-query"_qs, "for p; do case $p in -*) ;; *) echo \"$p install ok installed\" ;; esac; done");
        // Takes the place of the failing default, so the build step counts as done though nothing
        // is compiled.
        standIns.write(u"cmake"_qs, "exit 0");
        const QDir root(standIns.path());
        QVERIFY(root.mkpath(u"clone/build/tools"_qs) && root.mkpath(u"home"_qs) && root.mkpath(u"config/Orrendel"_qs));
        QVERIFY(QFile::link(QStringLiteral(TW_SOURCE_DIR "/tools"), root.filePath(u"clone/tools"_qs)));
        QVERIFY(QFile::link(QStringLiteral(TW_BINARY_DIR "/tools/make-sample-backup"),
                            root.filePath(u"clone/build/tools/make-sample-backup"_qs)));
        // CMake's Ninja generator writes this file into a configured build folder; here an empty
        // one is put in its place.
        QFile ninja(root.filePath(u"clone/build/build.ninja"_qs));
        QVERIFY(ninja.open(QIODevice::WriteOnly));
        ninja.close();
        QFile window(root.filePath(u"clone/build/Tallywick"_qs));
        QVERIFY(window.open(QIODevice::WriteOnly));
        window.write("#!/bin/sh\necho started\n");
        window.close();
        window.setPermissions(window.permissions() | QFileDevice::ExeOwner);
        if (!saved.isEmpty()) {
            // QSettings writes its changes at the latest when prefs is destroyed, so the inner
            // scope has the file on disk before the script starts.
            QSettings prefs(root.filePath(u"config/Orrendel/Tallywick.ini"_qs), QSettings::IniFormat);
            prefs.setValue(u"outputDir"_qs, root.filePath(saved));
        }

        QProcessEnvironment env = standIns.environment();
        env.insert(u"HOME"_qs, root.filePath(u"home"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, root.filePath(u"config"_qs));
        // A ZQ_DIR inherited from the developer's shell would otherwise decide the rows that leave
        // it unset.
        env.remove(u"ZQ_DIR"_qs);
        if (!zqDir.isEmpty())
            env.insert(u"ZQ_DIR"_qs, root.filePath(zqDir));
        for (int time = 0; time < 2; ++time) {
            const Run r = run(root.filePath(u"clone/tools/run"_qs), {}, env);
            // The output must be exactly the window's line, so anything more that the script
            // prints to standard output fails the test.
            QVERIFY2(r.code == 0 && r.out == "started\n", r.err.constData());
            // One sample, in that folder only, the second run adding none.
            QCOMPARE(QDir(root.filePath(expected + u"/backup"_qs)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
            // In the last row, for example, zq holds the sample, and neither home/Quenbry nor the
            // saved folder may even have been created.
            for (const QString& other : {u"home/Quenbry"_qs, u"saved"_qs, u"zq"_qs})
                if (other != expected)
                    QVERIFY2(!QFileInfo::exists(root.filePath(other)), qPrintable(other));
        }
    }
};

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
