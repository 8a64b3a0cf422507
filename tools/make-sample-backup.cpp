// make-sample-backup OUTDIR [--scale N] [--seed S] [--encrypted PASSWORD]
// Writes one generated backup folder as the backup library holds it: OUTDIR/backup/<udid>/.

// The fixture builder lives with the tests; this program compiles it in directly.
#include "../tests/support/BackupBuilder.cpp"
#include "../tests/support/BackupPlist.cpp"
#include "../tests/support/BackupSample.cpp"
#include "../tests/support/BackupSmsDb.cpp"
#include "../tests/support/BackupSqlite.cpp"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto usage = [] {
        std::fputs("usage: make-sample-backup OUTDIR [--scale N] [--seed S] [--encrypted PASSWORD]\n", stderr);
        return 2;
    };
    QString out;
    tw::test::SampleOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == u"--scale" && i + 1 < args.size()) {
            options.scale = args[++i].toLongLong(&ok);
            ok = ok && options.scale >= 0;
        } else if (a == u"--seed" && i + 1 < args.size()) {
            options.seed = args[++i].toUInt(&ok);
        } else if (a == u"--encrypted" && i + 1 < args.size()) {
            std::fputs("make-sample-backup: encrypted samples are not available in this build\n", stderr);
            return 2;
        } else if (!a.startsWith(u"--") && out.isEmpty()) {
            out = a;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    if (out.isEmpty())
        return usage();
    try {
        const QString dir = tw::test::writeSampleBackup(out, options);
        std::printf("%s\n", qPrintable(dir));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-backup: %s\n", e.what());
        return 1;
    }
    return 0;
}
