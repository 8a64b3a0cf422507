#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tw {

struct BackupListEntry;

// The backup folder the home screen uses: ZQ_DIR when it is set and not empty, else the saved
// outputDir, else {HOME or USERPROFILE}/Quenbry.
QString snapshotOutputDir();

// In the screenshot mode with ZQ_PAGE=report: the first backup listed that is not encrypted (the
// first one at all with ZQ_PASSWORD); none otherwise or when there is none.
std::optional<BackupListEntry> snapshotReportBackup();

}
