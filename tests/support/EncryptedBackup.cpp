/*
 * Writes encrypted phone backups that tests can open with a known password. The constructor
 * derives a key from the password and draws the class keys; each added file gets its own key,
 * wrapped by its class key, and write() stores the encrypted files, the key bag and the encrypted
 * manifest database. Keys come from a seeded generator, so equal options and an equal order of
 * calls give equal output. encryptPlainBackup() feeds an existing plain backup through the same
 * builder.
 */
#include "EncryptedBackup.h"

#include "BackupBuilder.h"
#include "BackupPlist.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <stdexcept>

namespace tw::test {

namespace {

// Gives OpenSSL a view of the bytes without copying, valid only while the array lives unchanged.
const unsigned char* u(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// Always yields 32 bytes, the key size that the AES-256 steps need.
QByteArray pbkdf2(const EVP_MD* md, const QByteArray& pw, const QByteArray& salt, quint32 iter)
{
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), u(salt), int(salt.size()), int(iter), md, 32,
                      reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folder first, as the two-character folders of a backup do not exist until
    // a file needs them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied into a std::string before the buffer is freed, because the exception is built
        // afterwards.
        const std::string text = error ? error : "sqlite";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// An XML Manifest.plist whose data is Base64 wrapped at 68 columns with tab indentation.
QByteArray xmlManifestPlist(const QByteArray& keybag, const QByteArray& manifestKey)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, data] : {std::pair{"BackupKeyBag", keybag}, std::pair{"ManifestKey", manifestKey}}) {
        xml += QByteArray("\t<key>") + key + "</key>\n\t<data>\n";
        const QByteArray b64 = data.toBase64();
        // mid() stops at the end of the data, so 100 characters give one line of 68 and one of 32.
        for (qsizetype i = 0; i < b64.size(); i += 68)
            xml += "\t" + b64.mid(i, 68) + "\n";
        xml += "\t</data>\n";
    }
    return xml + "\t<key>IsEncrypted</key>\n\t<true/>\n</dict>\n</plist>\n";
}

// Used when no other Info.plist is set. The accented device name lets tests check UTF-8 handling.
const char* kDefaultInfoPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>Device Name</key>\n\t<string>iPhone chiffré</string>\n"
    "\t<key>Product Version</key>\n\t<string>17.3</string>\n"
    "\t<key>Product Type</key>\n\t<string>iPhone12,1</string>\n"
    "\t<key>Last Backup Date</key>\n\t<date>2024-05-01T10:00:00Z</date>\n"
    "</dict>\n</plist>\n";

}

// Most significant byte first, the order used for key bag lengths and numbers: 4 becomes 00 00 00
// 04.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xff);
    return b;
}

// Least significant byte first, the order of the class number in front of a wrapped key: 3 becomes
// 03 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i, v >>= 8)
        b[i] = char(v & 0xff);
    return b;
}

// AES key wrap adds 8 bytes, so a 32-byte key becomes 40. The input has to be a multiple of 8
// bytes and at least 16 long.
QByteArray aesWrapKey(const QByteArray& kek, const QByteArray& key)
{
    const EVP_CIPHER* cipher = kek.size() == 16 ? EVP_aes_128_wrap() : kek.size() == 24 ? EVP_aes_192_wrap()
                                                                                        : EVP_aes_256_wrap();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // OpenSSL refuses wrap ciphers through the EVP interface unless this flag is set before the
    // init call.
    EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    QByteArray out(key.size() + 16, '\0');
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, u(kek), nullptr);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, u(key), int(key.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    // The buffer was larger than needed, so it is cut to what OpenSSL reported.
    out.resize(n + tail);
    return out;
}

// With padding, the output grows to the next full block: 20 bytes become 32, and 16 also become
// 32. Without it, the input has to be a multiple of 16 bytes.
QByteArray aesCbcEncrypt(const QByteArray& key, const QByteArray& plain, bool pad)
{
    static const unsigned char zero[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, u(key), zero);
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    QByteArray out(plain.size() + 16, '\0');
    int n = 0, tail = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, u(plain), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n + tail);
    return out;
}

QString fileIdFor(const QString& domain, const QString& relativePath)
{
    return BackupBuilder::fileId(domain, relativePath);
}

// Each record is its tag, a 4-byte length and the value. VERS with a 4-byte number thus takes 12
// bytes.
QByteArray keybagBytes(const QList<KeybagRecord>& records)
{
    QByteArray out;
    for (const KeybagRecord& r : records)
        out += r.tag + be32(quint32(r.value.size())) + r.value;
    return out;
}

// Members are initialised in declaration order, so _options has to be declared before _state,
// which reads the seed. The constant also makes seed 0 usable, as the generator would never leave
// a state of zero.
EncryptedBackupBuilder::EncryptedBackupBuilder(EncryptionOptions encryption)
    : _options(std::move(encryption)), _state(0x9E3779B97F4A7C15ull ^ _options.seed), _infoPlist(kDefaultInfoPlist)
{
    _salt = random(20);
    // Drawn even when the extra derivation is off, so that this option does not shift the keys
    // drawn after it.
    _dpsl = random(20);
    QByteArray secret = _options.password.toUtf8();
    // When enabled, a SHA-256 round with its own salt comes first and its result replaces the
    // password in the SHA-1 round. A reader has to follow the same order to reach _kek.
    if (_options.dpIterations != 0)
        secret = pbkdf2(EVP_sha256(), secret, _dpsl, _options.dpIterations);
    _kek = pbkdf2(EVP_sha1(), secret, _salt, _options.iterations);
    for (quint32 c : _options.classes)
        _classKeys.insert(c, random(32));
    _manifestDbKey = random(32);
}

// An xorshift generator that advances once per byte and takes bits 24 to 31. The result depends on
// the earlier calls, so adding or moving a call changes the keys that follow.
QByteArray EncryptedBackupBuilder::random(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) {
        _state ^= _state << 13;
        _state ^= _state >> 7;
        _state ^= _state << 17;
        b[i] = char(_state >> 24);
    }
    return b;
}

// Builds a keyed archive for one file. The numbers given to uid() are positions in the $objects
// array at the end, while the other calls return references inside the writer. Position 1 is the
// file, 2 its path, 3 the key data, and 4 and 5 the classes, so reordering that array means
// changing the uid() values too.
QByteArray EncryptedBackupBuilder::fileBlob(qint64 protectionClass, const QByteArray& wrappedKeyRecord,
                                            const QString& relativePath, qint64 size)
{
    BplistWriter w;
    const int null = w.ascii("$null");
    const int mbFile = w.dictOf({{"$class", w.uid(5)},
                                 {"ProtectionClass", w.integer(protectionClass)},
                                 {"EncryptionKey", w.uid(3)},
                                 {"RelativePath", w.uid(2)},
                                 {"Size", w.integer(size)},
                                 {"Flags", w.integer(0)},
                                 {"Mode", w.integer(33188)}});
    const int path = w.ascii(relativePath.toUtf8());
    const int keyData = w.dictOf({{"NS.data", w.data(wrappedKeyRecord)}, {"$class", w.uid(4)}});
    const int dataClass = w.dictOf(
        {{"$classname", w.ascii("NSMutableData")},
         {"$classes", w.array({w.ascii("NSMutableData"), w.ascii("NSData"), w.ascii("NSObject")})}});
    const int fileClass = w.dictOf(
        {{"$classname", w.ascii("MBFile")}, {"$classes", w.array({w.ascii("MBFile"), w.ascii("NSObject")})}});
    const int top = w.dictOf({{"$version", w.integer(100000)},
                              {"$archiver", w.ascii("NSKeyedArchiver")},
                              {"$top", w.dictOf({{"root", w.uid(1)}})},
                              {"$objects", w.array({null, mbFile, path, keyData, dataClass, fileClass})}});
    return w.write(top);
}

QString EncryptedBackupBuilder::addFile(const QString& domain, const QString& relativePath, const QByteArray& content,
                                        quint32 protectionClass)
{
    const QString id = fileIdFor(domain, relativePath);
    addFileWithId(id, domain, relativePath, content, protectionClass);
    return id;
}

void EncryptedBackupBuilder::addFileWithId(const QString& fileId, const QString& domain, const QString& relativePath,
                                           const QByteArray& content, quint32 protectionClass, bool stored)
{
    const QByteArray key = random(32);
    _fileKeys.insert(fileId, key);
    // A class without a key in the options gets a fixed substitute. The key bag will not list that
    // class, so a reader finds a file whose key it cannot unwrap.
    const QByteArray classKey = _classKeys.value(protectionClass, QByteArray(32, '\x5a'));
    // The class number takes 4 bytes and the wrapped key 40, making a 44-byte record.
    const QByteArray record = le32(protectionClass) + aesWrapKey(classKey, key);
    Row row{fileId, domain, relativePath, fileBlob(protectionClass, record, relativePath, content.size()), {}};
    // Without stored content only the manifest row remains, though its key is still drawn and
    // recorded.
    if (stored)
        row.stored = aesCbcEncrypt(key, content);
    _rows.append(row);
}

// Takes the blob and the stored bytes exactly as given, with no key and no encryption, so a test
// can supply damaged or missing metadata.
void EncryptedBackupBuilder::addRawFile(const QString& fileId, const QString& domain, const QString& relativePath,
                                        const std::optional<QByteArray>& blob, const QByteArray& stored)
{
    _rows.append({fileId, domain, relativePath, blob, stored});
}

QList<KeybagRecord> EncryptedBackupBuilder::keybagRecords() const
{
    QList<KeybagRecord> r{{"VERS", be32(4)},
                          {"TYPE", be32(1)},
                          {"UUID", QByteArray(16, '\x11')},
                          {"HMCK", QByteArray(40, '\x22')},
                          {"WRAP", be32(0)},
                          {"SALT", _salt},
                          {"ITER", be32(_options.iterations)}};
    // These records appear only when the constructor used the extra round, so the key bag
    // describes the derivation that was really done.
    if (_options.dpIterations != 0) {
        r.append({"DPWT", be32(1)});
        r.append({"DPIC", be32(_options.dpIterations)});
        r.append({"DPSL", _dpsl});
    }
    for (auto it = _classKeys.begin(); it != _classKeys.end(); ++it) {
        // A UUID opens the group of each class, and the records up to the next UUID belong to it.
        // The bytes are 0x30 plus the class, so class 3 gets 0x33 repeated.
        r.append({"UUID", QByteArray(16, char(0x30 + it.key()))});
        r.append({"CLAS", be32(it.key())});
        r.append({"WRAP", be32(2)});
        r.append({"KTYP", be32(0)});
        r.append({"WPKY", aesWrapKey(_kek, it.value())});
    }
    // Runs last so that a test can change, remove or add any record; keybagBytes() computes the
    // lengths afterwards, from the edited values.
    if (_options.editKeybag)
        _options.editKeybag(r);
    return r;
}

QByteArray EncryptedBackupBuilder::manifestKeyRecord() const
{
    if (_options.manifestKeyOverride)
        return *_options.manifestKeyOverride;
    // Same layout as a file's key record. manifestClass has to be among the configured classes, as
    // this lookup has no substitute key.
    return le32(_options.manifestClass) + aesWrapKey(_classKeys.value(_options.manifestClass), _manifestDbKey);
}

void EncryptedBackupBuilder::writeManifestPlist(const QString& dir) const
{
    const QByteArray keybag = keybagBytes(keybagRecords());
    const QByteArray manifestKey = manifestKeyRecord();
    QByteArray plist;
    if (_options.xmlManifestPlist) {
        plist = xmlManifestPlist(keybag, manifestKey);
    } else {
        BplistWriter w;
        plist = w.write(w.dictOf({{"IsEncrypted", w.boolean(true)},
                                  {"BackupKeyBag", w.data(keybag)},
                                  {"ManifestKey", w.data(manifestKey)},
                                  {"Version", w.ascii("10.0")}}));
    }
    writeFile(QDir(dir).filePath(QStringLiteral("Manifest.plist")), plist);
}

void EncryptedBackupBuilder::write(const QString& dir) const
{
    QDir().mkpath(dir);
    writeManifestPlist(dir);
    writeFile(QDir(dir).filePath(QStringLiteral("Info.plist")), _infoPlist);

    // The manifest is built as a plain database in a temporary folder, because SQLite needs a real
    // file, and only its encrypted form reaches the output.
    QTemporaryDir scratch;
    const QString plainDb = scratch.filePath(QStringLiteral("Manifest.db"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(plainDb).constData(), &db);
    // In DELETE mode the committed data ends up in the one file that is read back below, with no
    // separate log left to copy.
    exec(db, "PRAGMA journal_mode=DELETE;"
             "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);"
             "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);");
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Files VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (const Row& row : _rows) {
        const QByteArray id = row.fileId.toUtf8(), domain = row.domain.toUtf8(), path = row.relativePath.toUtf8();
        sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, domain.constData(), int(domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        // Flag 1 marks a row with a stored file and 2 a row without one.
        sqlite3_bind_int(st, 4, row.stored ? 1 : 2);
        if (row.blob)
            sqlite3_bind_blob(st, 5, row.blob->constData(), int(row.blob->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, 5);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // Makes the statement ready for the next row; the old bindings survive a reset, but the
        // loop sets all five again.
        sqlite3_reset(st);
        if (row.stored)
            writeFile(QDir(dir).filePath(row.fileId.left(2) + u'/' + row.fileId), *row.stored);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    // Closed before the file is read, so that the bytes to be encrypted are complete.
    sqlite3_close(db);
    writeFile(QDir(dir).filePath(QStringLiteral("Manifest.db")), aesCbcEncrypt(_manifestDbKey, readFile(plainDb)));
}

// Keeps the ids, domains and paths of the plain manifest but builds new file metadata, since each
// file needs a wrapped key. The source's Info.plist is carried over if it exists.
void encryptPlainBackup(const QString& plainDir, const QString& outDir, const EncryptionOptions& encryption)
{
    EncryptedBackupBuilder builder(encryption);
    const QString infoPath = QDir(plainDir).filePath(QStringLiteral("Info.plist"));
    if (QFileInfo::exists(infoPath))
        builder.setInfoPlist(readFile(infoPath));

    sqlite3* db = nullptr;
    // The immutable option makes SQLite skip locks and journal files, which leaves the plain
    // folder as it was.
    const QByteArray uri = "file:" + QFile::encodeName(QDir(plainDir).filePath(QStringLiteral("Manifest.db")))
        + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the plain Manifest.db");
    sqlite3_stmt* st = nullptr;
    // A fixed row order gives each file the same key on every run with the same seed.
    if (sqlite3_prepare_v2(db, "SELECT fileID, domain, relativePath FROM Files ORDER BY rowid", -1, &st, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        };
        const QString id = text(0);
        const QString stored = QDir(plainDir).filePath(id.left(2) + u'/' + id);
        const bool hasContent = QFileInfo(stored).isFile();
        // Each file goes into class 3, which should therefore be among the configured classes. A
        // row without a file, such as a folder or missing content, is added with no stored bytes.
        builder.addFileWithId(id, text(1), text(2), hasContent ? readFile(stored) : QByteArray(), 3, hasContent);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    builder.write(outDir);
}

}
