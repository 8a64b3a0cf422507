#pragma once

#include <QString>

namespace tw::test {

inline constexpr const char* kScriptsUdid = "00008110-00AB5C12D3E4F567";

// Writes a plain sample backup, {outDir}/backup/{udid}/, of messages as people write them in many
// scripts: an Arabic conversation with a contact of the address book ("محمد العلي", +971501234567),
// a Hebrew one, texts in Thai, Devanagari, Korean, Chinese and Japanese, emoji newer than Unicode
// 10, and a group whose senders' names end in emoji sequences. It carries the sample mark. Returns
// the backup folder.
QString writeScriptsBackup(const QString& outDir);

}
