// make-sample-backup OUTDIR [--scale N] [--seed S] [--encrypted PASSWORD | --scripts]
// Writes one generated backup folder as the backup library holds it: OUTDIR/backup/<udid>/.

#include "support/BackupSample.h"
#include "support/EncryptedSample.h"
#include "support/ScriptsSample.h"
#include "ToolUsage.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto usage = [](bool asked = false) {
        return tw::tools::printUsage("usage: make-sample-backup OUTDIR [--scale N] [--seed S] [--encrypted PASSWORD | --scripts]\n"
                                     "  --scripts: messages in right-to-left and other scripts, and recent emoji, instead\n",
                                     asked);
    };
    if (tw::tools::asksForHelp(args))
        return usage(true);
    QString out;
    tw::test::SampleOptions options;
    std::optional<QString> password;
    bool scripts = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == u"--scale" && i + 1 < args.size()) {
            options.scale = args[++i].toLongLong(&ok);
            ok = ok && options.scale >= 0;
        } else if (a == u"--seed" && i + 1 < args.size()) {
            options.seed = args[++i].toUInt(&ok);
        } else if (a == u"--encrypted" && i + 1 < args.size()) {
            password = args[++i];
            ok = !password->isEmpty();
        } else if (a == u"--scripts") {
            scripts = true;
        } else if (!tw::tools::isOption(a) && out.isEmpty()) {
            out = a;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    if (out.isEmpty() || (scripts && password))
        return usage();
    try {
        const QString dir = scripts    ? tw::test::writeScriptsBackup(out)
                            : password ? tw::test::writeEncryptedSampleBackup(out, options, *password)
                                       : tw::test::writeSampleBackup(out, options);
        std::printf("%s\n", qPrintable(dir));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-backup: %s\n", e.what());
        return 1;
    }
    return 0;
}
