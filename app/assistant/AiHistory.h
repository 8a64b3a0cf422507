#pragma once

#include "assistant/AiHistoryEntry.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace tw::assistant {

// The answers of one backup, newest first, in {userDataRoot}/Tallywick/ai_history/<backup>.json. No
// state in memory: every call reads or writes the file. Any thread may call; the calls that write
// (each a read, then a write) take one lock, so they never overlap. A load needs none, since a file
// is replaced only by renaming a completely written "<name>.part" over it, and a read sees the old
// file or the new one whole. The dialogs go through HistoryQueue, off the window's thread. A file
// that cannot be read is kept aside as "<name>.unreadable-<µs>" before the next save, never lost.
class AiHistory {
public:
    static QString dir();
    static QString file(const QString& backupPath);

    // Empty when there is no history or it cannot be read; entries whose time does not parse are left out.
    static std::vector<AiHistoryEntry> load(const QString& backupPath);
    // These throw FileSystemError when the history cannot be written. `beforeReplace` runs between
    // writing the ".part" file and renaming it (tests stop a process there).
    static void add(const QString& backupPath, const AiHistoryEntry& entry,
                    const std::function<void()>& beforeReplace = {});
    static void remove(const QString& backupPath, const QString& id);
    static void clear(const QString& backupPath);

    // Removes the ".part" files a save cut short left in dir(), those last written before
    // `startedAt` (the start of the running program), so that a save running meanwhile is spared.
    static void removeLeftovers(const QDateTime& startedAt);
};

}
