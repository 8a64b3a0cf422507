#include "support/AppEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>

namespace tw::test {

QProcessEnvironment appEnvironment(const QTemporaryDir& home, const QStringList& variables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QStringLiteral("ZQ_")))
            env.remove(key);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("TALLYWICK_SERVER_BASE"), QString());
    for (const QString& variable : variables) {
        const qsizetype eq = variable.indexOf(QLatin1Char('='));
        const QString name = variable.left(eq);
        QString value = variable.mid(eq + 1);
        bool number = false;
        const int seconds = value.toInt(&number);
        if (name == QLatin1String("ZQ_WAIT") && number && seconds > 0)
            value = QString::number(seconds * kSlowdown);
        env.insert(name, value);
    }
    return env;
}

int runApp(const QTemporaryDir& home, const QStringList& variables, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(appEnvironment(home, variables));
    process.start(QStringLiteral(TW_BINARY_DIR "/Tallywick"), {});
    if (!process.waitForStarted(10000) || !process.waitForFinished(limitMs * kSlowdown)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}
