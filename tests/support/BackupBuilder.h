#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tw::test {

// Writes a backup folder in the phone's layout: Info.plist, Manifest.plist, Manifest.db and the
// files stored under {first two characters of the file ID}/{file ID}.
class BackupBuilder {
public:
    explicit BackupBuilder(const QString& backupDir);

    const QString& dir() const { return _dir; }

    // The lower-case hex SHA-1 of domain + "-" + relativePath, as the phone names stored files.
    static QString fileId(const QString& domain, const QString& relativePath);

    // Stores a file and lists it in the manifest; returns the stored path.
    QString addFile(const QString& domain, const QString& relativePath, const QByteArray& content);
    // Lists a file and returns the stored path, where the caller writes the content (a database).
    QString reserveFile(const QString& domain, const QString& relativePath);
    // A raw Files row, stored content not written (crafted IDs, directories, missing files).
    void addRow(const QString& fileId, const QString& domain, const QString& relativePath, int flags = 1,
                const QByteArray& fileBlob = {});

    // An XML Info.plist; an empty date is left out. `sample` adds the mark of a generated sample.
    void writeInfoPlist(const QString& deviceName, const QString& productVersion, const QString& productType,
                        const QString& lastBackupDate, bool sample = false);
    void writeManifestPlist(bool encrypted);
    // Writes Manifest.db with every row added so far.
    void writeManifestDb(const QString& journalMode = QStringLiteral("DELETE"));

private:
    struct Row {
        QString fileId, domain, relativePath;
        int flags;
        QByteArray blob;
    };
    QString _dir;
    std::vector<Row> _rows;
};

// Apple time stamps of an instant given in UTC ("2024-03-31T00:30:00Z").
qint64 appleNanos(const QString& isoUtc);
double appleSeconds(const QString& isoUtc);

}
