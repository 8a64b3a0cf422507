#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tw {

// When this program started (its module was loaded): a temporary file of ours last written before
// then was left by a run that was killed or crashed.
QDateTime programStart();

// Whether a process of that id runs on this system (a process of another user's included).
bool processIsRunning(qint64 pid);

// Removes the regular files in `folder` (and its subfolders when `recursive`) whose names match
// `filters` and, when given, `exact`, and that were last written before `before`. Links are left.
void removeFilesWrittenBefore(const QString& folder, const QStringList& filters, const QDateTime& before,
                              bool recursive = false, const QRegularExpression& exact = {});

}
