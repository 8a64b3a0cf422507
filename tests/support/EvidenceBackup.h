#pragma once

#include <QString>

namespace tw::test {

// Writes a plain backup whose SMS conversation with Zoé Lefèvre (named by the address book) holds
// `proofs` messages with the marker word PREUVE among ordinary ones, some sent, two of them in the
// same minute, plus the sample WhatsApp chats. Returns the backup folder under {outDir}/backup/.
QString writeEvidenceBackup(const QString& outDir, int proofs);

}
