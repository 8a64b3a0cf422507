#pragma once

#include "BackupSample.h"

namespace tw::test {

// The sample backup of writeSampleBackup, encrypted with `password` at the iteration counts of real
// backups (10,000,000 and 10,000), written to {outDir}/backup/{udid}/. Returns the backup folder.
QString writeEncryptedSampleBackup(const QString& outDir, const SampleOptions& options, const QString& password);

}
