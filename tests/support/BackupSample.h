#pragma once

#include <QString>

namespace tw::test {

struct SampleOptions {
    qint64 scale = 0;   // generated messages added to the hand-written ones
    quint32 seed = 1;   // seed of the generated content
};

inline constexpr const char* kSampleUdid = "00008110-001A2B3C4D5E6F70";

// Writes a realistic plain backup as the backup library holds it, {outDir}/backup/{udid}/, with an
// Info.plist, Manifest.plist, Manifest.db, a messages database (accents, group chats, attachments,
// texts kept only in attributed bodies, dates across both daylight-saving changes of 2024) and an
// address book. Returns the backup folder.
QString writeSampleBackup(const QString& outDir, const SampleOptions& options = {});

}
