#pragma once

#include "backup/BackupContent.h"
#include "records/Records.h"

#include <QHash>

#include <functional>
#include <memory>

namespace tw {

// Gives the content access of an encrypted backup folder (its decrypted copies); supplied by whoever
// holds the backup's keys. Copyable, so a background worker can take its own copy.
using EncryptedContentOpener = std::function<std::unique_ptr<BackupContent>(const QString& backupDir)>;

// Reads one whole backup: finds its folder under `path`, opens the manifest, runs the extractors of
// every category and names the correspondents from the contacts. Throws FileSystemError
// "Aucune sauvegarde trouvée", "Sauvegarde chiffrée" (encrypted and no opener given) or "Sauvegarde
// endommagée" (a plain backup whose Manifest.db is not SQLite), and the
// manifest's own failures; a failing category gives an empty list and, when its failure escaped
// the extractor, an entry in `errors`. Runs synchronously; meant for a background worker.
BackupResult readBackupData(const QString& path, const EncryptedContentOpener& encrypted = {});

// Adds `name` to message and call records from the contacts (no-op without named contacts), and
// finds the card of the owner's number.
void enrich(BackupResult& result);

// Phone digits keyed to contact names: the last nine digits of each number, first contact wins.
QHash<QString, QString> contactIndex(const std::vector<ContactRecord>& contacts);

// Every decimal digit of the text, only the last nine when there are more than eight.
QString phoneKey(const QString& text);

// Every category has an `errors` entry: nothing of the backup could be read.
bool everyCategoryFailed(const BackupResult& result);

// "sqlite N" for an SQLite failure, else the error type's name.
QString errorCode(const std::exception& error);

}
