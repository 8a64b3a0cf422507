#include "platform/StaleFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tw {

namespace {

const QDateTime kProgramStart = QDateTime::currentDateTimeUtc();

}

QDateTime programStart()
{
    return kProgramStart;
}

void removeFilesWrittenBefore(const QString& folder, const QStringList& filters, const QDateTime& before,
                              bool recursive, const QRegularExpression& exact)
{
    QDirIterator it(folder, filters, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!exact.pattern().isEmpty() && !exact.match(info.fileName()).hasMatch())
            continue;
        if (info.lastModified() < before)
            QFile::remove(info.filePath());
    }
}

}
