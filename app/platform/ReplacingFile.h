#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tw {

// A file written beside its target under a temporary name and renamed over the target on commit,
// so a failed write never leaves half a file where the old one was. Unlike QSaveFile it can be
// read back while it is written.
class ReplacingFile {
public:
    explicit ReplacingFile(QString target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(QString* error);
    QFile& device() { return _file; }
    // Flushes, closes and renames over the target; on failure the temporary file is removed.
    bool commit(QString* error);

private:
    QString _target;
    QFile _file;
    bool _committed = false;
};

// Removes what killed or crashed runs left of ReplacingFile's temporary files in a folder: names of
// its pattern (".{name}.{8 hex}.tmp") last written before this program started. Called as a write
// into the folder starts.
void removeStaleReplacements(const QString& folder);

// Writes bytes to a file, creating or replacing it through a ReplacingFile. On failure gives the
// reason, naming the file.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error);

}
