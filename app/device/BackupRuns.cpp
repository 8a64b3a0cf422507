/*
 * Runs the backup tool for backups, restores and encryption changes, and turns its exit code, its
 * output and the device's state into results or errors. Backup and restore go through
 * runWithProgress, which hands the output to a BackupProgress parser; the encryption changes start
 * the process themselves because they need its text. Passwords reach the tool through
 * withBackupPassword. createBackup turns encryption on before the backup starts, and restoreBackup
 * finishes its checks before it touches the device.
 */
#include "device/BackupRuns.h"

#include "platform/ChildProcess.h"
#include "platform/FreeDiskSpace.h"
#include "backup/BackupLibrary.h"
#include "device/BackupProgress.h"
#include "device/DeviceErrors.h"
#include "device/DeviceQueries.h"
#include "device/ToolLocator.h"
#include "device/ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tw::device {

namespace {

const QString kBackupTool = QStringLiteral("idevicebackup2");

// Without a udid the list is empty, so the tool gets no device option and picks the device itself.
QStringList udidArguments(const std::optional<QString>& udid)
{
    if (!udid)
        return {};
    return {QStringLiteral("-u"), *udid};
}

// The first matching cause wins: time-out, password wording, error domain, exit code. Output with
// both "wrong password" and a domain code therefore gives "mot_de_passe".
QString disableFailureReason(const QString& collected, bool timedOut, int exitCode)
{
    if (timedOut)
        return QStringLiteral("delai");
    const QString text = collected.toLower();
    if (text.contains(u"invalid password") || text.contains(u"incorrect") || text.contains(u"wrong password"))
        return QStringLiteral("mot_de_passe");
    // Matches the lower-cased text, so the prefix is written back in its usual spelling:
    // "MBErrorDomain/207" is seen as "mberrordomain/207", the second group holds 207, and the
    // reason is "MBErrorDomain/207" again.
    static const QRegularExpression domainRe(QStringLiteral("([a-z]+errordomain)/(\\d+)"));
    const QRegularExpressionMatch m = domainRe.match(text);
    if (m.hasMatch())
        return QStringLiteral("MBErrorDomain/") + m.captured(2);
    if (exitCode != 0)
        return QStringLiteral("code_") + QString::number(exitCode);
    // Reached when the tool exited with 0 and printed nothing recognised, yet the caller could not
    // read the setting as off.
    return QStringLiteral("toujours_actif");
}

}

QProcessEnvironment withBackupPassword(QProcessEnvironment environment, const QString& password)
{
    // A stray new-password variable would take precedence over ours when encryption is turned on.
    environment.remove(QStringLiteral("BACKUP_PASSWORD_NEW"));
    environment.insert(QStringLiteral("BACKUP_PASSWORD"), password);
    return environment;
}

ProgressRunEnd runWithProgress(const QString& toolPath, const QStringList& arguments,
                               const QProcessEnvironment& environment, const ProgressCallback& progress)
{
    BackupProgress parser;
    platform::ProcessRequest request;
    request.program = toolPath;
    request.arguments = arguments;
    request.environment = environment;
    request.discardStandardError = true;
    // Capturing by reference works because parser and progress outlive the runProcess call. One
    // chunk may hold several finished lines, or none, hence the loop.
    request.onOutput = [&](const QByteArray& chunk) {
        for (int p : parser.feed(chunk))
            if (progress)
                progress(p);
    };
    const platform::ProcessResult run = platform::runProcess(request);
    requireStarted(run, toolPath);
    // The parser's last value is -1 until a percentage arrives; the clamp reports such a run as 0.
    return {run.exitCode, qMax(0, parser.last())};
}

void setEncryption(const DeviceLinkContext& context, const QString& toolPath, const std::optional<QString>& udid,
                   const QString& password)
{
    platform::ProcessRequest request;
    request.program = toolPath;
    request.arguments = udidArguments(udid) << QStringLiteral("encryption") << QStringLiteral("on");
    request.environment = withBackupPassword(context.environment, password);
    const platform::ProcessResult run = platform::runProcess(request);
    requireStarted(run, toolPath);
    if (run.exitCode == 0)
        return;
    // Both channels are searched, without regard to case. Success here means that encryption is
    // on, not that `password` is the one in force.
    if (QString::fromLatin1(run.out + run.err).toLower().contains(u"already"))
        return;
    throw BackupRunError(context.catalog.backupEncryptionFailed());
}

QString createBackup(const DeviceLinkContext& context, const QString& destination, std::optional<qint64> usedBytes,
                     const std::optional<QString>& password, const ProgressCallback& progress,
                     const std::optional<QString>& udid)
{
    const QString path = tool(context, kBackupTool);
    QDir().mkpath(destination);
    QProcessEnvironment environment = context.environment;
    // An empty password counts as none: the encryption setting stays as it is and the environment
    // is passed on unchanged.
    if (password && !password->isEmpty()) {
        setEncryption(context, path, udid, *password);
        environment = withBackupPassword(environment, *password);
    }
    const QStringList arguments = udidArguments(udid) << QStringLiteral("backup") << QStringLiteral("--full")
                                                      << destination;
    const ProgressRunEnd end = runWithProgress(path, arguments, environment, progress);
    // Free space is measured after the failure, so it already reflects what the run wrote;
    // BackupError quotes it when the exit code means a full disk.
    if (end.exitCode != 0)
        throw BackupError(end.exitCode, freeDiskSpace(destination), usedBytes, context.catalog, end.percent);
    return findBackupDir(destination, udid).value_or(destination);
}

void restoreBackup(const DeviceLinkContext& context, const QString& backupDir, const QString& udid,
                   const ProgressCallback& progress, const std::optional<QString>& password)
{
    const l10n::AppLocalizations& catalog = context.catalog;
    if (!QFileInfo::exists(QDir(backupDir).filePath(QStringLiteral("Manifest.db"))))
        throw BackupRunError(catalog.backupInvalid(backupDir));
    if (!listDevices(context).contains(udid))
        throw BackupRunError(catalog.backupDeviceNotConnected());
    // The query may have no answer. Only a definite true stops the restore; an unknown state lets
    // it go on.
    if (findMyEnabled(context, udid) == true)
        throw BackupRunError(catalog.backupFindMyMessage());
    const bool hasPassword = password && !password->isEmpty();
    if (isEncryptedBackup(backupDir) && !hasPassword)
        throw BackupRunError(catalog.backupPasswordRequired());

    const QString path = tool(context, kBackupTool);
    // The tool wants the parent folder and the backup's name apart. For D:/backups/ABC, fileName()
    // gives ABC and absolutePath() gives D:/backups. Cleaning the path first matters, since a
    // trailing slash would leave the name empty.
    const QFileInfo folder(QDir::cleanPath(QDir(backupDir).absolutePath()));
    const QString name = folder.fileName();
    QStringList arguments = {QStringLiteral("-u"), udid};
    // By default the tool looks for a folder named after the target device; -s names another
    // source, as when one phone's backup goes onto a different phone.
    if (name != udid)
        arguments << QStringLiteral("-s") << name;
    arguments << QStringLiteral("restore") << QStringLiteral("--system") << folder.absolutePath();
    const QProcessEnvironment environment =
        hasPassword ? withBackupPassword(context.environment, *password) : context.environment;
    const int code = runWithProgress(path, arguments, environment, progress).exitCode;
    if (code != 0)
        throw BackupRunError(catalog.backupRestoreFailed(code));
}

EncryptionOffResult disableBackupEncryptionDetailed(const DeviceLinkContext& context, const QString& udid,
                                                    const QString& password)
{
    const QString path = tool(context, kBackupTool);
    platform::ProcessRequest request;
    request.program = path;
    request.arguments = {QStringLiteral("-u"), udid, QStringLiteral("encryption"), QStringLiteral("off")};
    request.environment = withBackupPassword(context.environment, password);
    // disableFailureReason is given run.out alone, so error messages have to be merged into it.
    request.mergeChannels = true;
    request.timeoutMs = context.encryptionOffTimeoutMs;
    const platform::ProcessResult run = platform::runProcess(request);
    requireStarted(run, path);

    // The setting outranks the exit code: a run that timed out still counts as done if the device
    // now reports encryption off. An unreadable setting is not false and so counts as a failure.
    if (willEncryptBackups(context, udid) == false)
        return {true, std::nullopt};
    return {false, disableFailureReason(QString::fromLatin1(run.out), run.timedOut, run.exitCode)};
}

std::optional<qint64> freeDiskSpace(const QString& path)
{
    return platform::freeDiskBytes(path);
}

QString findMyMessage(const l10n::AppLocalizations& catalog)
{
    return catalog.backupFindMyMessage();
}

}
