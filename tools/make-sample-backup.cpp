// make-sample-backup OUTDIR [--scale N] [--seed S] [--encrypted PASSWORD | --scripts]
// Writes one generated backup folder as the backup library holds it: OUTDIR/backup/<udid>/.
// make-sample-backup --library-folder
// Prints the folder the window reads its backups from: ZQ_DIR, else the one saved in Settings, else
// the default.

#include "home/HomeScreenState.h"
#include "l10n/Catalog.h"
#include "l10n/LocaleController.h"
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "support/BackupSample.h"
#include "support/EncryptedSample.h"
#include "support/ScriptsSample.h"
#include "ToolUsage.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

namespace {

// As the home screen finds it: ZQ_DIR wins even empty (then the default, the preference unread).
QString libraryFolder()
{
    std::optional<QString> folder = tw::SnapshotSettings(QProcessEnvironment::systemEnvironment()).snapshotDir();
    if (!folder && tw::Preferences::contains(tw::prefs::outputDir))
        folder = tw::Preferences::read(tw::prefs::outputDir);
    return folder && !folder->isEmpty() ? *folder : tw::HomeScreenState::defaultOutputDir();
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto usage = [](bool asked = false) {
        return tw::tools::printUsage("usage: make-sample-backup OUTDIR [--scale N] [--seed S] [--encrypted PASSWORD | --scripts]\n"
                                     "       make-sample-backup --library-folder\n"
                                     "  --scripts: messages in right-to-left and other scripts and recent emoji instead of the usual ones\n",
                                     asked);
    };
    if (tw::tools::asksForHelp(args))
        return usage(true);
    if (args == QStringList{QStringLiteral("--library-folder")}) {
        std::printf("%s\n", qPrintable(libraryFolder()));
        return 0;
    }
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
    } catch (const std::exception&) {
        // In the window's language; the folder is what the user gave.
        l10n::LocaleController::instance().load();
        return tw::tools::failed("make-sample-backup", l10n::tr().reportFileFailed(), out);
    }
    return 0;
}
