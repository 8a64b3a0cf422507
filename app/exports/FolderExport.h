#pragma once

#include "media/FileCopy.h"
#include "media/SafeFileName.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace tw::exports {

// One file of a folder export: its path in the backup (decrypted on demand), the subfolder of the
// export folder it goes to (empty: the export folder itself, else one safe name), its safe name,
// and the file time to give the copy.
struct FolderExportItem {
    QString source;
    QString folder;
    QString name;
    std::optional<QDateTime> modified;
};

struct FolderExportOutcome {
    QString root;  // the export folder; removed again when the run left it empty
    qsizetype exported = 0;
    qsizetype failed = 0;
    bool stopped = false;
    // What the first failure shows the person (the system's reason and the file, for a write);
    // empty when none failed.
    QString firstFailure;
};

// Copies a backup file byte for byte to target (replacing any file there) with the given file time:
// decrypted first when the backup is encrypted, copied on a worker. Gives the error's text, or an
// empty text on success.
QFuture<QString> copyOutOfBackup(const QString& source, const QString& target, std::optional<QDateTime> modified,
                                 media::TargetFolder folder = media::TargetFolder::Shared);

// One folder export: a new folder under the one picked ("name", else "name (2)", "name (3)"… beside
// earlier exports), then the items one after another under names made unique in their folder
// (compared without regard to case), with their dates as file times. A copy that fails counts and
// the run goes on; stop() takes effect between two items and keeps what is written. The folders
// it made and left empty are removed at its end. Holds no widget: the caller shows its progress
// and outcome.
class FolderExport : public QObject {
    Q_OBJECT
public:
    FolderExport(const QString& picked, const QString& folderName, std::vector<FolderExportItem> items,
                 QObject* parent = nullptr);

    // Makes the export folder and copies; when it cannot be made, every item fails.
    void start();
    void stop() { _stop = true; }

    qsizetype total() const { return qsizetype(_items.size()); }
    qsizetype processed() const { return _processed; }
    const FolderExportOutcome& outcome() const { return _outcome; }

signals:
    void progressed(qsizetype processed);
    // Once, when the last item is done or the run stopped.
    void finished(const tw::exports::FolderExportOutcome& outcome);

private:
    void next();
    // An empty `failure` is a success.
    void done(const QString& failure);
    // Makes `folder` with any missing parents, noting those it made; false with the failure kept.
    bool makeFolder(const QString& folder, QString* failure);
    void finish();

    std::vector<FolderExportItem> _items;
    FolderExportOutcome _outcome;
    qsizetype _processed = 0;
    bool _stop = false;
    media::UniqueNames _names;
    std::vector<QString> _made;  // folders this run made, parents first
};

}
