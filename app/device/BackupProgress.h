#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tw::device {

// Turns the backup tool's output into a rising percentage. The tool ends each overall line
// ("[bar] NN% Finished") with "\n" and redraws per-batch lines ("[bar] NN% (x/y)") with "\r";
// only overall lines count, since every batch runs from 0 to 100 on its own.
class BackupProgress {
public:
    // Feeds one chunk of output; returns the new percentages, each above the last, at most 100.
    // A line is examined once its "\r" or "\n" has arrived.
    QList<int> feed(const QByteArray& chunk);

    // The highest percentage reported so far; -1 before the first.
    int last() const { return _last; }

private:
    void examine(const QString& piece, QList<int>& out);

    QString _pending;
    int _last = -1;
};

}
