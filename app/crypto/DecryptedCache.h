#pragma once

#include <QString>

namespace tw {

// Where decrypted copies of encrypted backups live. The folder holds plaintext, so on Linux it is
// private to the user: {XDG_RUNTIME_DIR}/tallywick_dec, else {temp}/tallywick_dec-{uid}, mode 0700.
// On Windows it is "tallywick_dec" in the (per-user) temporary folder.
namespace DecryptedCache {

// The root for this process's environment (not created).
QString defaultRoot();

// Creates the root when missing (mode 0700) and checks it: a symlink, anything but a folder, or a
// folder owned by another user is refused with FileSystemError. Group and other permissions of an
// own folder are removed.
void ensurePrivateRoot(const QString& root);

// The cache folder of one backup: the root joined with the backup folder's last component, "-" and
// 8 hex digits of the SHA-1 of its cleaned absolute path, so that two backups with the same folder
// name never share copies.
QString cacheDirFor(const QString& root, const QString& backupDir);

// Deletes the root recursively when it is a real folder of this user; a symlink or anything else is
// left alone. Never fails.
void purge(const QString& root);

// True when `path` is `folder` or lies below it, compared component-wise on cleaned absolute paths.
bool isInside(const QString& path, const QString& folder);

}

}
