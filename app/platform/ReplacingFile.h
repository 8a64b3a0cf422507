#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <algorithm>

namespace tw {

// The temporary file of a ReplacingFile: a QFile that remembers the first write that did not go
// through whole (a full disk, a size limit), whichever call it came from (a write, or the flush of
// the buffer in a seek or a read), and the end of what was written, so that commit can compare it
// with what the file holds.
class WriteCheckedFile : public QFile {
public:
    using QFile::QFile;

    // The system's reason for the first failed write; empty while every write went through.
    const QString& writeFailure() const { return _failure; }
    // The furthest end of the bytes handed to the file.
    qint64 writtenEnd() const { return _end; }
    // Records a failure of the buffer's flush, which callers start themselves.
    void noteFlush(bool flushed, int errorNumber);
    // Records bytes written past the file's buffer, up to `end`.
    void noteWrittenTo(qint64 end) { _end = std::max(_end, end); }

    bool seek(qint64 offset) override;

protected:
    qint64 writeData(const char* data, qint64 length) override;
    qint64 readData(char* data, qint64 maxLength) override;

private:
    void noteFailure(int errorNumber);

    QString _failure;
    qint64 _end = 0;
};

// A file written beside its target under a temporary name and renamed over the target on commit,
// so a failed write never leaves half a file where the old one was. Unlike QSaveFile it can be
// read back while it is written.
class ReplacingFile {
public:
    // Writes under a temporary name of its own, after tidying the folder (removeStaleReplacements).
    explicit ReplacingFile(QString target);
    // Writes under `temporary`, a name beside the target that the caller made (partPathBeside) and
    // whose folder it keeps tidy itself.
    ReplacingFile(QString target, QString temporary);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool open(QString* error);
    QFile& device() { return _file; }
    // The reason of the first write that failed so far; empty when none did.
    const QString& writeFailure() const { return _file.writeFailure(); }
    // Copies `source`, opened and not yet read, from its start inside the kernel where the system
    // can, and leaves both files at the end of what was copied: the caller reads and writes the
    // rest, if any, as usual. Gives the bytes copied.
    qint64 copyInKernelFrom(QFile& source);
    // The last-modified time the file gets once all of it is written.
    void setModified(const QDateTime& modified) { _modified = modified; }

    // What commit does with a target that exists: replace it, or keep it (a copy of the same
    // content that another request made meanwhile) and drop the temporary file.
    enum class Existing { Replace, Keep };

    // Flushes, closes and renames over the target. Refuses when any write failed or the file holds
    // less than was written: the target stays as it was, the temporary file is removed and the
    // reason is the system's.
    bool commit(QString* error, Existing existing = Existing::Replace);

private:
    QString _target;
    WriteCheckedFile _file;
    QDateTime _modified;
    bool _tidy = true;
    bool _committed = false;
};

// Removes what killed or crashed runs left of temporary files in a folder: ReplacingFile's
// (".{name}.{8 hex}.tmp") last written before this program started, and the parts of copies
// (partPathBeside) whose writing process is no longer running. Names that only look like a
// temporary ("report.csv.backup") may be the person's own files and stay. Called as a write into
// the folder starts.
void removeStaleReplacements(const QString& folder);

// A unique name beside `target` for a copy written before its rename over it:
// "{stem}.part-{process id}-{n}.{extension}", the extension kept last so that a converter picks
// its output format from it.
QString partPathBeside(const QString& target);

// The most bytes a folder entry's name may take.
inline constexpr qsizetype kNameBytes = 255;

// The longest start of `name` whose file-system encoding takes at most `maxBytes` bytes, cut
// between two whole characters (grapheme clusters): a name made from it plus `255 - maxBytes`
// bytes of our own still fits a folder entry.
QString nameCutToBytes(const QString& name, qsizetype maxBytes);

// Writes bytes to a file, creating or replacing it through a ReplacingFile. On failure gives the
// system's reason alone, for a caller that names the file itself.
bool writeReplacing(const QString& path, const QByteArray& bytes, QString* reason);

// As writeReplacing; the reason given names the file.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error);

}
