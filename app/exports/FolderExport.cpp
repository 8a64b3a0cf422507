/*
 * Copies files out of a backup into a new folder, one after another. start() makes the folder and
 * calls next(), which claims a name for the item, makes its subfolder and begins the copy; the
 * result reaches done(), which counts it and queues next() again. _processed is both the count and
 * the index of the item at hand, and the next copy begins only after done(). finish() ends the
 * run: it removes the folders left empty and emits finished.
 */
#include "exports/FolderExport.h"

#include "platform/BackgroundPool.h"
#include "crypto/BackupCrypto.h"
#include "crypto/DecryptedCache.h"
#include "errors/Failure.h"
#include "media/FileCopy.h"
#include "platform/Log.h"
#include "platform/UiContext.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <filesystem>
#include <system_error>

namespace tw::exports {

namespace {

// Never empty, so that an empty text always means success.
QString failureText(std::exception_ptr error)
{
    const QString text = Failure::caught(lcExports(), "copying out of the backup", std::move(error)).text;
    return text.isEmpty() ? QStringLiteral("?") : text;
}

}

QFuture<QString> copyOutOfBackup(const QString& source, const QString& target, std::optional<QDateTime> modified,
                                 media::TargetFolder folder)
{
    // Two futures in a row, the readable path and then the copy, made one by unwrap(). An
    // exception of either step becomes text here, so that the caller reads a failure as a value
    // instead of catching it.
    return whenDoneOnUi(BackupCrypto::materialize(source),
                        [target, modified, folder](QFuture<QString> f) {
                            QString readable;
                            try {
                                readable = f.result();
                            } catch (...) {
                                return QtFuture::makeReadyFuture(failureText(std::current_exception()));
                            }
                            return QtConcurrent::run(&platform::backgroundPool(), [readable, target, modified, folder] {
                                try {
                                    media::copyFileTo(readable, target, modified, folder);
                                    return QString();
                                } catch (...) {
                                    return failureText(std::current_exception());
                                }
                            });
                        })
        .unwrap();
}

FolderExport::FolderExport(const QString& picked, const QString& folderName, std::vector<FolderExportItem> items,
                           QObject* parent)
    : QObject(parent)
    , _items(std::move(items))
{
    _outcome.root = media::uniqueFolderPath(picked, folderName);
}

bool FolderExport::makeFolder(const QString& folder, QString* failure)
{
    // The parents that are missing, nearest the existing one first.
    std::vector<QString> missing;
    // With /a there and /a/b/c wanted, the list becomes /a/b, /a/b/c. At a root the path above is
    // the path itself, which ends the walk even if that root does not exist.
    for (QString at = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(at);) {
        missing.insert(missing.begin(), at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& dir : missing) {
        std::error_code code;
        // create_directory also gives false, without an error code, for a folder that is already
        // there, so only false with a code is a failure.
        if (!std::filesystem::create_directory(std::filesystem::path(dir.toStdU16String()), code) && code) {
            *failure = Failure::failedWrite(lcExports(), "making an export folder", dir,
                                            QString::fromStdString(code.message())).text;
            return false;
        }
        // Noted at once, so that finish() can still remove the parents made before a later one
        // fails.
        _made.push_back(dir);
    }
    return true;
}

void FolderExport::start()
{
    // When the folder cannot be made, or there are no items, finished is emitted before start()
    // returns, so a receiver must be connected first.
    QString failure;
    if (!makeFolder(_outcome.root, &failure)) {
        // Nothing can be written: every item failed.
        _outcome.failed = total();
        _processed = total();
        _outcome.firstFailure = failure;
        finish();
        return;
    }
    next();
}

void FolderExport::next()
{
    if (_stop || _processed >= total()) {
        _outcome.stopped = _stop;
        finish();
        return;
    }
    const FolderExportItem& item = _items[size_t(_processed)];
    const QString folder = item.folder.isEmpty() ? _outcome.root : QDir(_outcome.root).filePath(item.folder);
    const QString target = QDir(folder).filePath(_names.claim(folder, item.name));
    // The names are single safe components; the check keeps any write inside the export folder.
    if (!DecryptedCache::isInside(target, _outcome.root) || QFileInfo(target).absolutePath() != QDir(folder).absolutePath()) {
        done(Failure::failedWrite(lcExports(), "placing an exported file", target, {}).text);
        return;
    }
    // Made only when an item needs it; if the copy then fails, finish() removes it when it is
    // empty.
    if (QString failure; !makeFolder(folder, &failure)) {
        done(failure);
        return;
    }
    // The export's folder is new (start), its subfolders too.
    thenOnUi(copyOutOfBackup(item.source, target, item.modified, media::TargetFolder::MadeByThisRun), this,
             [](FolderExport& self, const QString& error) { self.done(error); });
}

void FolderExport::done(const QString& failure)
{
    const bool ok = failure.isEmpty();
    if (!ok && _outcome.firstFailure.isEmpty())
        _outcome.firstFailure = failure;
    (ok ? _outcome.exported : _outcome.failed) += 1;
    // Counted before the signal, so that a receiver reading processed() sees this item included,
    // and next() then takes the one after it.
    ++_processed;
    emit progressed(_processed);
    // Through the event loop: Stop is seen between two items, and no chain of ready copies grows
    // the stack.
    QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
}

void FolderExport::finish()
{
    // Deepest first; a folder that holds anything stays.
    for (auto it = _made.rbegin(); it != _made.rend(); ++it)
        QDir().rmdir(*it);
    _made.clear();
    emit finished(_outcome);
}

}
