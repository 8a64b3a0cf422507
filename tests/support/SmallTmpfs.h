#pragma once

#include <QString>

namespace tw::test {

// A small tmpfs mounted on a folder (made when missing) while it lives, for a real full disk.
// Mounting needs root or the capability: mounted() says whether it could, so that a test can skip.
class SmallTmpfs {
public:
    SmallTmpfs(const QString& folder, qint64 bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return _mounted; }
    // Fills what room is left with one file, so that the next write fails with "No space left on
    // device"; removing that file gives the room back.
    QString fill() const;

private:
    QString _folder;
    bool _mounted = false;
};

}
