#pragma once

#include <QString>

class QTemporaryDir;

namespace tw::test {

struct SampleOptions {
    qint64 scale = 0;   // generated messages added to the hand-written ones
    quint32 seed = 1;   // seed of the generated content
    qint64 whatsappMessages = 0;  // > 0: a generated chat storage of this size replaces the sample's
    qint64 photos = 0;            // > 0: a generated camera roll of this size replaces the sample's
    bool sampleMark = true;       // false: the same content without the sample mark, as a phone's own backup
};

inline constexpr const char* kSampleUdid = "00008110-001A2B3C4D5E6F70";

// Writes a realistic plain backup as the backup library holds it, {outDir}/backup/{udid}/, with an
// Info.plist, Manifest.plist, Manifest.db, a messages database (accents, group chats, attachments,
// texts kept only in attributed bodies, dates across both daylight-saving changes of 2024) and the
// databases of every other category. Its Info.plist carries the sample mark (unless the options leave
// it out), so the program shows it as a sample and never restores it onto a phone. Returns the backup
// folder.
QString writeSampleBackup(const QString& outDir, const SampleOptions& options = {});

// The sample backup under a test's home, in {home}/Quenbry (the folder the program is pointed at
// with ZQ_DIR); returns that folder.
QString writeSampleHome(const QTemporaryDir& home, const SampleOptions& options = {});

}
