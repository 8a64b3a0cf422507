/*
 * Unlocks backups and decrypts their files on demand into a cache, with the heavy work on thread
 * pools. unlock() records the keys as a session; materialize() finds the session whose cache
 * folder holds the path and returns a future that callers asking for the same path share.
 * Decryptions beyond kMaxRunning wait in a queue. The shared state has no lock, so it must be
 * touched only from the thread on which the whenDoneOnUi() continuations run.
 */
#include "crypto/BackupCrypto.h"

#include "platform/BackgroundPool.h"
#include "platform/Crypto.h"
#include "platform/UiContext.h"
#include "crypto/DecryptedCache.h"
#include "crypto/DecryptedCacheCopy.h"
#include "errors/FileSystemError.h"
#include "crypto/KeybagUnlock.h"
#include "backup/Manifest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QQueue>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace tw {

namespace {

struct Task {
    QFuture<QString> future;
    // A failed task stays in `pending`, so later requests for its path get the same failure until
    // reset() or keysFor() drops the entry.
    bool failed = false;
};

struct State {
    QString root;
    QList<std::pair<QString, BackupKeys>> sessions; // in unlock order
    QHash<QString, std::shared_ptr<Task>> pending;   // by cleaned cache path
    QQueue<std::function<void()>> waiting;
    int running = 0;
};

State& state()
{
    static State s;
    return s;
}

// The pointer leads into the session list and holds only until that list changes.
const BackupKeys* sessionFor(const QString& cachePath)
{
    for (const auto& [path, keys] : state().sessions)
        if (DecryptedCache::isInside(cachePath, keys.cacheDir))
            return &keys;
    return nullptr;
}

QString storedPathOf(const BackupKeys& keys, const QString& cachePath)
{
    // A cached copy is named by its file ID, which is enough to find its source in the backup.
    return storedPath(keys.backupDir, QFileInfo(cachePath).fileName());
}

QString decryptOnWorker(const BackupKeys& keys, const QString& fileId, const std::function<void(const QString&)>& hook)
{
    if (hook)
        hook(fileId);
    if (!isValidFileId(fileId))
        throw FileSystemError(QStringLiteral("identifiant de fichier invalide"), fileId);
    // Each decryption opens its own connection, so none is shared between worker threads.
    SqlDb db = SqlDb::openReadOnly(decryptedManifest(keys));
    std::optional<QByteArray> blob;
    {
        // The inner block ends the statement before the database is closed.
        SqlStatement q = db.prepare(QStringLiteral("SELECT file FROM Files WHERE fileID = ?"));
        q.bind(1, fileId);
        const int cFile = q.column("file");
        if (q.next() && q.isBlob(cFile))
            blob = q.blob(cFile).toByteArray();
    }
    db.close();
    return decryptedCopy(keys, fileId, blob);
}

void releaseNext()
{
    State& s = state();
    if (!s.waiting.isEmpty())
        s.waiting.dequeue()();
}

void runTask(const QString& path, std::shared_ptr<Task> task, std::shared_ptr<QPromise<QString>> promise,
             BackupCrypto::DecryptHook hook)
{
    State& s = state();
    const BackupKeys* found = sessionFor(path);
    // Without a session nothing can be decrypted, and a fresh copy needs no work; both answer with
    // the path as it is.
    if (!found || isFreshCopy(path, storedPathOf(*found, path))) {
        promise->addResult(path);
        promise->finish();
        return;
    }
    if (s.running >= BackupCrypto::kMaxRunning) {
        // The queued call starts runTask() over, so the session and the copy's freshness are
        // judged again when its turn comes.
        s.waiting.enqueue([path, task, promise, hook] { runTask(path, task, promise, hook); });
        return;
    }
    ++s.running;
    // Copied, because the session may be replaced or erased while the worker runs.
    const BackupKeys keys = *found;
    const QString fileId = QFileInfo(path).fileName();
    QFuture<QString> decrypted = QtConcurrent::run(&BackupCrypto::decryptionPool(), [keys, fileId, hook] {
        CryptoThreadScope scope;
        return decryptOnWorker(keys, fileId, hook);
    });
    whenDoneOnUi(decrypted, [task, promise](QFuture<QString> done) {
        State& st = state();
        // The slot is given back before releaseNext(), otherwise the task it starts could see a
        // full count and queue itself again.
        --st.running;
        try {
            // result() rethrows what the worker threw, and the handler passes it on to the waiting
            // callers.
            promise->addResult(done.result());
        } catch (...) {
            task->failed = true;
            promise->setException(std::current_exception());
        }
        promise->finish();
        releaseNext();
    });
}

}

QString BackupCrypto::root()
{
    State& s = state();
    if (s.root.isEmpty())
        s.root = DecryptedCache::defaultRoot();
    return s.root;
}

QFuture<BackupKeys> BackupCrypto::unlock(const QString& path, const QString& password)
{
    // Worked out before the worker starts, since root() touches the shared state.
    const QString cacheDir = DecryptedCache::cacheDirFor(root(), path);
    QFuture<BackupKeys> opened = QtConcurrent::run(&platform::backgroundPool(), [path, password, cacheDir] {
        CryptoThreadScope scope;
        return unlockBackup(path, password, cacheDir);
    });
    return whenDoneOnUi(opened, [path](BackupKeys keys) {
        auto& sessions = state().sessions;
        auto it = std::find_if(sessions.begin(), sessions.end(), [&](const auto& e) { return e.first == path; });
        // Unlocking the same path again replaces its keys in place, so there is one session per
        // path and the unlock order stays.
        if (it != sessions.end())
            it->second = keys;
        else
            sessions.append({path, keys});
        return keys;
    });
}

std::optional<BackupKeys> BackupCrypto::keysFor(const QString& path)
{
    State& s = state();
    auto it = std::find_if(s.sessions.begin(), s.sessions.end(), [&](const auto& e) { return e.first == path; });
    if (it == s.sessions.end())
        return std::nullopt;
    QByteArray digest;
    try {
        digest = keybagDigest(readManifestPlist(it->second.backupDir).keybag);
    } catch (const Error&) {
        return it->second; // unreadable now: the read that follows reports it
    }
    // A different keybag means the stored keys no longer belong to what is in the folder, so the
    // session is dropped and the caller gets none.
    if (digest == it->second.keybagDigest)
        return it->second;
    // Copied first, because erasing the session destroys the original.
    const QString cacheDir = it->second.cacheDir;
    s.sessions.erase(it);
    for (auto p = s.pending.begin(); p != s.pending.end();)
        p = DecryptedCache::isInside(p.key(), cacheDir) ? s.pending.erase(p) : std::next(p);
    return std::nullopt;
}

QFuture<QString> BackupCrypto::materialize(const QString& path, DecryptHook beforeDecrypt)
{
    if (path.isEmpty() || !DecryptedCache::isInside(path, root()))
        return QtFuture::makeReadyFuture(path);
    State& s = state();
    // Cleaning makes "a/./b" and "a/b" share one task.
    const QString key = QDir::cleanPath(QDir(path).absolutePath());
    if (const auto known = s.pending.value(key)) {
        // A copy that its source has overtaken (a new backup into the folder) is made again.
        const BackupKeys* keys = sessionFor(path);
        // A task still running is always shared; only a finished, successful one with a session
        // can be stale.
        const bool stale = known->future.isFinished() && !known->failed && keys
            && !isFreshCopy(path, storedPathOf(*keys, path));
        if (!stale)
            return known->future;
    }
    auto promise = std::make_shared<QPromise<QString>>();
    auto task = std::make_shared<Task>();
    task->future = promise->future();
    promise->start();
    // Registered before it runs, so that a second request finds this task instead of starting
    // another.
    s.pending.insert(key, task);
    runTask(path, task, promise, std::move(beforeDecrypt));
    return task->future;
}

void BackupCrypto::purge()
{
    DecryptedCache::purge(root());
}

QThreadPool& BackupCrypto::decryptionPool()
{
    static QThreadPool* const made = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(kMaxRunning);
        // Waited for while the application object lives, as the background pool is.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [p] { p->waitForDone(); });
        return p;
    }();
    return *made;
}

int BackupCrypto::running()
{
    return state().running;
}

void BackupCrypto::reset()
{
    // The running count and the queue are left alone: decryptions under way still lower the count
    // when they end.
    State& s = state();
    s.sessions.clear();
    s.pending.clear();
}

}
