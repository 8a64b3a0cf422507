#pragma once

// Builds encrypted backup folders for tests, benchmarks and the sample program: a keybag with
// password-wrapped class keys, a wrapped manifest key, Manifest.db encrypted with it, and every stored
// file encrypted with a key of its own, wrapped with its protection class's key. Uses OpenSSL
// directly, independently of the application's crypto code.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace tw::test {

QByteArray be32(quint32 v);
QByteArray le32(quint32 v);
// RFC 3394 key wrap with the default initial value.
QByteArray aesWrapKey(const QByteArray& kek, const QByteArray& key);
// AES-CBC from the zero IV, with or without a PKCS#7 pad.
QByteArray aesCbcEncrypt(const QByteArray& key, const QByteArray& plain, bool pad = true);
// Lower-case hex SHA-1 of domain, "-" and the relative path.
QString fileIdFor(const QString& domain, const QString& relativePath);

struct KeybagRecord {
    QByteArray tag;
    QByteArray value;
};
QByteArray keybagBytes(const QList<KeybagRecord>& records);

struct EncryptionOptions {
    QString password = QStringLiteral("test1234");
    quint32 iterations = 10;     // ITER (real backups: 10,000)
    quint32 dpIterations = 1000; // DPIC (real backups: 10,000,000); 0 writes no DPSL/DPIC
    QList<quint32> classes{1, 2, 3, 4};
    quint32 manifestClass = 4;
    bool xmlManifestPlist = false;
    quint32 seed = 1;
    // Applied to the keybag records before they are written (for damaged keybags).
    std::function<void(QList<KeybagRecord>&)> editKeybag;
    // Written as ManifestKey in place of the real one.
    std::optional<QByteArray> manifestKeyOverride;
};

class EncryptedBackupBuilder {
public:
    explicit EncryptedBackupBuilder(EncryptionOptions encryption = {});

    // A content file encrypted under a fresh key wrapped with the class key; returns its file ID.
    QString addFile(const QString& domain, const QString& relativePath, const QByteArray& content,
                    quint32 protectionClass = 3);
    // The same under a given file ID; `stored` false leaves no stored content (a folder row).
    void addFileWithId(const QString& fileId, const QString& domain, const QString& relativePath,
                       const QByteArray& content, quint32 protectionClass, bool stored = true);
    // A row whose `file` blob (none: NULL) and stored bytes are written exactly as given.
    void addRawFile(const QString& fileId, const QString& domain, const QString& relativePath,
                    const std::optional<QByteArray>& blob, const QByteArray& stored);

    void setInfoPlist(const QByteArray& xml) { _infoPlist = xml; }

    // Manifest.plist, the encrypted Manifest.db, Info.plist and the stored files.
    void write(const QString& dir) const;
    void writeManifestPlist(const QString& dir) const;

    QList<KeybagRecord> keybagRecords() const;
    QByteArray manifestKeyRecord() const;
    QByteArray classKey(quint32 protectionClass) const { return _classKeys.value(protectionClass); }
    QByteArray fileKey(const QString& fileId) const { return _fileKeys.value(fileId); }
    // The keyed-archive metadata of a file: ProtectionClass and EncryptionKey (LE32 class + wrapped key).
    static QByteArray fileBlob(qint64 protectionClass, const QByteArray& wrappedKeyRecord,
                               const QString& relativePath, qint64 size);

private:
    struct Row {
        QString fileId, domain, relativePath;
        std::optional<QByteArray> blob;
        std::optional<QByteArray> stored;
    };
    QByteArray random(int n);

    EncryptionOptions _options;
    quint64 _state;
    QByteArray _salt, _dpsl, _kek, _manifestDbKey;
    QMap<quint32, QByteArray> _classKeys;
    QMap<QString, QByteArray> _fileKeys;
    QList<Row> _rows;
    QByteArray _infoPlist;
};

// Writes an encrypted twin of a plain backup folder: the same Files rows, Info.plist and contents.
void encryptPlainBackup(const QString& plainDir, const QString& outDir, const EncryptionOptions& encryption);

}
