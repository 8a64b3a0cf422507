#include "support/AppEnvironment.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

using tw::test::kSlowdown;
using tw::test::slowdown;

// The example commands of the README: the lines of its indented blocks, in order.
QStringList readmeCommands()
{
    QFile f(QStringLiteral(TW_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("README.md cannot be read");
    QStringList commands;
    bool afterBlank = true, inBlock = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    ")) && (afterBlank || inBlock)) {
            inBlock = true;
            commands << line.trimmed();
        } else {
            inBlock = false;
        }
        afterBlank = line.trimmed().isEmpty();
    }
    return commands;
}

// The programs of the build that a command runs ("build/tools/backup-dump").
QStringList buildProgramsOf(const QString& command)
{
    QStringList out;
    static const QRegularExpression program(QStringLiteral("(?:^|[\\s;&|(])(build/[\\w/.-]+)"));
    for (auto it = program.globalMatch(command); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// These set the machine up and build; the commands are run against the build they made.
bool builds(const QString& command)
{
    static const QRegularExpression builder(QStringLiteral("^tools/(run|test|fuzz)\\b"));
    return builder.match(command).hasMatch();
}

// A command that opens the window, which stays open until the user closes it.
bool opensTheWindow(const QString& command)
{
    return buildProgramsOf(command).contains(QStringLiteral("build/Tallywick")) &&
           !command.contains(QLatin1String("ZQ_SNAPSHOT="));
}

// The targets that tools/run builds, as the paths of their programs.
QStringList programsBuiltByToolsRun()
{
    QFile f(QStringLiteral(TW_SOURCE_DIR "/tools/run"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("tools/run cannot be read");
    const QString script = QString::fromUtf8(f.readAll()).replace(QLatin1String("\\\n"), QLatin1String(" "));
    static const QRegularExpression line(QStringLiteral("--target ([^\\n]*)"));
    const QRegularExpressionMatch m = line.match(script);
    QStringList out;
    for (const QString& target : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (target.startsWith(QLatin1String("tool_")))
            out << QStringLiteral("build/tools/") + target.mid(5);
        else
            out << QStringLiteral("build/") + target;
    }
    return out;
}

}

// A newcomer types the README's commands as printed, in order, in a home folder of their own, after
// tools/run has built what they need.
class TestReadmeCommands : public QObject {
    Q_OBJECT
private slots:
    void everyCommandRunsAsPrinted()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QDir root(scratch.path());
        // A clone as the commands see it: the sources' scripts beside the build.
        for (const QString& dir : {u"home"_qs, u"config"_qs, u"tmp"_qs, u"clone"_qs})
            QVERIFY(root.mkpath(dir));
        QVERIFY(QFile::link(QStringLiteral(TW_BINARY_DIR), root.filePath(u"clone/build"_qs)));
        for (const QString& entry : {u"tools"_qs, u"tests"_qs, u"README.md"_qs})
            QVERIFY(QFile::link(QStringLiteral(TW_SOURCE_DIR "/") + entry, root.filePath(u"clone/"_qs + entry)));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, root.filePath(u"home"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, root.filePath(u"config"_qs));
        env.remove(u"XDG_DATA_HOME"_qs);
        env.remove(u"XDG_CACHE_HOME"_qs);
        // The screenshots' default wait, 8 s, is short for a loaded machine to open the explorer before
        // its PDF is due; a command that sets its own wait keeps it.
        env.insert(u"ZQ_WAIT"_qs, QString::number(15 * slowdown()));

        const QStringList commands = readmeCommands();
        QVERIFY(commands.size() > 5);
        int ran = 0;
        for (const QString& printed : commands) {
            if (builds(printed))
                continue;
            // /tmp/ of the examples is a folder of this run's own.
            const QString command = QString(printed).replace(u"/tmp/"_qs, root.filePath(u"tmp"_qs) + u'/');
            QProcess p;
            // A machine without a display, as printed: only a command that opens the window (to stay
            // open until the user closes it) is given the offscreen platform.
            QProcessEnvironment shell = env;
            for (const QString& name : {u"QT_QPA_PLATFORM"_qs, u"DISPLAY"_qs, u"WAYLAND_DISPLAY"_qs})
                shell.remove(name);
            if (opensTheWindow(printed))
                shell.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
            p.setProcessEnvironment(shell);
            p.setWorkingDirectory(root.filePath(u"clone"_qs));
            p.setProcessChannelMode(QProcess::MergedChannels);
            // A group of its own, so that the window it opens goes with it.
            p.setChildProcessModifier([] { ::setsid(); });
            p.start(u"bash"_qs, {u"-c"_qs, command});
            QVERIFY(p.waitForStarted());
            if (opensTheWindow(printed)) {
                QVERIFY2(!p.waitForFinished(5000 * kSlowdown), qPrintable(printed + u": "_qs + QString::fromUtf8(p.readAll())));
                ::kill(-pid_t(p.processId()), SIGTERM);
                p.waitForFinished(10000);
            } else {
                const bool finished = p.waitForFinished(180000 * slowdown());
                if (!finished)
                    ::kill(-pid_t(p.processId()), SIGKILL);
                QVERIFY2(finished, qPrintable(printed + u": still running"_qs));
                QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                         qPrintable(printed + u": exit "_qs + QString::number(p.exitCode()) + u"\n"_qs +
                                    QString::fromUtf8(p.readAll()).left(2000)));
                static const QRegularExpression written(QStringLiteral("\\bZQ_(?:SNAPSHOT|PDF)=(\\S+)"));
                for (auto it = written.globalMatch(command); it.hasNext();) {
                    const QString file = it.next().captured(1);
                    QVERIFY2(QFileInfo(file).size() > 0, qPrintable(printed + u": nothing written to "_qs + file));
                }
            }
            ++ran;
        }
        QVERIFY(ran > 5);
    }

    // The README's commands run what tools/run builds: the program and the command-line tools.
    void everyProgramTheCommandsRunIsBuiltByToolsRun()
    {
        const QStringList built = programsBuiltByToolsRun();
        QVERIFY(built.contains(u"build/Tallywick"_qs));
        for (const QString& command : readmeCommands())
            for (const QString& program : buildProgramsOf(command))
                QVERIFY2(built.contains(program), qPrintable(program + u" is not built by tools/run: "_qs + command));
    }
};

QTEST_GUILESS_MAIN(TestReadmeCommands)
#include "tst_readme_commands.moc"
