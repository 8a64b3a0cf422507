#include "crypto/BackupKeys.h"

#include "l10n/Catalog.h"
#include "platform/CryptoPrimitives.h"

#include <QDir>
#include <QList>

namespace tw {

namespace {

// Holds the key buffers (shared with every BackupKeys copy) and overwrites them when the last
// copy is gone.
struct KeyWiper {
    QList<QByteArray> held;
    ~KeyWiper()
    {
        for (const QByteArray& b : held)
            crypto::wipe(const_cast<char*>(b.constData()), std::size_t(b.size()));
    }
};

}

QString BackupKeys::cachePath(const QString& fileID) const
{
    return QDir(cacheDir).filePath(fileID.left(2) + QLatin1Char('/') + fileID);
}

void BackupKeys::wipeWhenReleased()
{
    auto wiper = std::make_shared<KeyWiper>();
    // Detach first so that the wiped buffers are ours and not some caller's.
    manifestKey.detach();
    wiper->held.append(manifestKey);
    for (auto it = classKeys.begin(); it != classKeys.end(); ++it) {
        it.value().detach();
        wiper->held.append(it.value());
    }
    _wiper = std::move(wiper);
}

QString WrongBackupPassword::text() const
{
    return l10n::tr().homeUnlockWrongPassword();
}

QString UnsupportedBackup::text() const
{
    return l10n::tr().homeUnlockUnsupported();
}

}
