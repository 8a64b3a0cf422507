#pragma once

#include "crypto/BackupKeys.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace tw {

class ProcessServices;

// Process-wide facade of encrypted backups: unlocks a backup on a worker and keeps its keys for the
// run, and decrypts single files into the cache on demand, at most three at once, waiters served
// first come first served. All of it is used from the UI thread only.
class BackupCrypto {
public:
    static constexpr int kMaxRunning = 3;

    // The cache root, fixed at first use.
    static QString root();

    // Derives the keys of the backup folder `path` on a worker; on success they are kept under
    // `path`. Fails with WrongBackupPassword, UnsupportedBackup, CryptoError or a file error.
    static QFuture<BackupKeys> unlock(const QString& path, const QString& password);

    // The keys kept under exactly this path. Keys whose backup got a new keybag since (a new backup
    // into the same folder) are dropped, with every decryption result of their cache folder.
    static std::optional<BackupKeys> keysFor(const QString& path);

    // A readable path for a media path: a path outside the cache root, or of a backup that is not
    // unlocked, comes back unchanged; a cache path is decrypted once per run (again when its copy
    // became older than its source). A failure is kept for that path.
    // `beforeDecrypt` runs on the worker before the decryption, with the file ID (tests hold it there).
    using DecryptHook = std::function<void(const QString& fileId)>;
    static QFuture<QString> materialize(const QString& path, DecryptHook beforeDecrypt = {});

    // Deletes the cache root; never fails.
    static void purge();

    // Decryptions of materialize in progress.
    static int running();
    // The decryptions' own workers, kMaxRunning of them whatever the number of cores: on two cores
    // three still run at once.
    static QThreadPool& decryptionPool();

private:
    friend class ProcessServices;
    // Forgets every session and task (decryptions still running finish on their own).
    static void reset();
};

}
