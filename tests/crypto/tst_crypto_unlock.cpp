/*
 * Checks how a password and a Manifest.plist become the keys of a backup. The builder writes a
 * backup from EncryptionOptions, whose hooks let a test alter single keybag records or the
 * manifest key beforehand; unlockBackup then has to return the builder's own keys or fail with an
 * exact error. The options must be complete before the builder is constructed. One test skips the
 * builder and feeds raw records to Keybag::parse to pin down its rules for duplicates, positions
 * and lengths.
 */
#include "platform/Crypto.h"
#include "errors/FileSystemError.h"
#include "crypto/Keybag.h"
#include "crypto/KeybagUnlock.h"
#include "support/EncryptedBackup.h"
#include "support/BackupPlist.h"

#include <QtTest>

using namespace tw;
using namespace tw::test;

// Lets this function type travel through a QTest data column. The macro has to stand outside any
// namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(std::function<void(tw::test::EncryptionOptions&)>)

namespace {

using OptionsEdit = std::function<void(EncryptionOptions&)>;

// Gives "name: message" for a failed unlock and "(unlocked)" for a successful one, so data rows
// can state either outcome as plain text.
QString unlockFailure(const QString& dir, const QString& password)
{
    try {
        unlockBackup(dir, password, dir + QStringLiteral("/cache"));
    } catch (const Error& e) {
        return e.name() + QStringLiteral(": ") + e.message();
    }
    return QStringLiteral("(unlocked)");
}

// Changes only the first record with the tag, which for ITER and DPIC is the keybag's own
// attribute at the head of the list. A tag that is not found changes nothing.
void replaceRecord(QList<KeybagRecord>& r, const QByteArray& tag, const QByteArray& value)
{
    for (KeybagRecord& rec : r)
        if (rec.tag == tag) {
            rec.value = value;
            return;
        }
}

// Unlike replaceRecord, this drops each record with the tag, wherever it stands.
void removeRecord(QList<KeybagRecord>& r, const QByteArray& tag)
{
    r.removeIf([&](const KeybagRecord& rec) { return rec.tag == tag; });
}

}

class TestCryptoUnlock : public QObject {
    Q_OBJECT
private slots:
    void keybagRecordRules()
    {
        // Each record is a four-byte tag, a four-byte big-endian length and the value. The first
        // UUID belongs to the keybag itself, and each later one opens an entry. The last record
        // announces 100 bytes but only five follow.
        const QByteArray bytes = keybagBytes({{"UUID", "own-uuid"},
                                              {"CLAS", be32(9)}, // before any entry: an attribute
                                              {"ITER", be32(7)},
                                              {"ITER", be32(8)},
                                              {"UUID", "entry-1"},
                                              {"CLAS", be32(1)},
                                              {"CLAS", be32(3)},
                                              {"WRAP", QByteArray(8, '\0')},
                                              {"SALT", "late"},
                                              {"UUID", "entry-2"},
                                              {"WPKY", "key"}})
            + QByteArray("WPKY") + be32(100) + "short";
        const Keybag bag = Keybag::parse(bytes);
        // Of two equal attributes the first counts: 7, not 8.
        QCOMPARE(bag.integer("ITER"), 7u);
        QCOMPARE(bag.integer("CLAS"), 9u);
        // SALT stands among the records of the first entry and is still found as an attribute of
        // the keybag.
        QCOMPARE(bag.attribute("SALT").value_or("-"), QByteArray("late"));
        QCOMPARE(bag.entries.size(), 2);
        // Within an entry the later CLAS replaces the earlier one, so 3 wins over 1.
        QCOMPARE(bag.entries[0].protectionClass(), 3u);
        QCOMPARE(bag.entries[0].wrapFlags(), 0u); // not 4 bytes
        QVERIFY(!bag.entries[0].wpky);
        QCOMPARE(bag.entries[1].wpky.value_or("-"), QByteArray("key")); // the truncated record is dropped
    }

    void unlocksEveryManifestPlistForm_data()
    {
        QTest::addColumn<bool>("xml");
        QTest::addColumn<quint32>("dpIterations");
        QTest::newRow("binary, two derivations") << false << 1000u;
        QTest::newRow("XML, two derivations") << true << 1000u;
        // An iteration count of 0 stands for a keybag without the additional derivation, leaving
        // the SHA-1 one alone.
        QTest::newRow("binary, SHA-1 only") << false << 0u;
    }
    void unlocksEveryManifestPlistForm()
    {
        QFETCH(bool, xml);
        QFETCH(quint32, dpIterations);
        EncryptionOptions encryption;
        encryption.xmlManifestPlist = xml;
        encryption.dpIterations = dpIterations;
        EncryptedBackupBuilder builder(encryption);
        builder.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, "hello");
        QTemporaryDir dir;
        builder.write(dir.path());

        const BackupKeys keys = unlockBackup(dir.path(), u"test1234"_qs, u"/cache/b"_qs);
        QCOMPARE(keys.backupDir, dir.path());
        QCOMPARE(keys.cacheDir, u"/cache/b"_qs);
        QCOMPARE(keys.classKeys.keys(), QList<quint32>({1, 2, 3, 4}));
        for (quint32 c : keys.classKeys.keys())
            QCOMPARE(keys.classKeys.value(c).toHex(), builder.classKey(c).toHex());
        QFile db(dir.filePath(u"Manifest.db"_qs));
        QVERIFY(db.open(QIODevice::ReadOnly));
        AesCbc aes(keys.manifestKey);
        // The SQLite header text is 15 characters and a zero byte, exactly one AES block.
        // Decrypting the first 16 bytes with a zero IV is therefore enough to prove the manifest
        // key right.
        QVERIFY(aes.decrypt(db.read(16), zeroIv()).startsWith("SQLite format 3"));
    }

    void wrongPasswordIsToldApart()
    {
        EncryptedBackupBuilder builder;
        QTemporaryDir dir;
        builder.write(dir.path());
        // Only the last character differs from the right password. The keybag is intact, so the
        // error must be the password's own type and not UnsupportedBackup.
        QCOMPARE(unlockFailure(dir.path(), u"test1235"_qs), u"WrongBackupPassword: mot de passe de sauvegarde incorrect"_qs);
    }

    void onlyPasswordWrappedEntriesAreTried_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("right password") << u"test1234"_qs << u"(unlocked)"_qs;
        QTest::newRow("wrong password") << u"nope"_qs << u"WrongBackupPassword: mot de passe de sauvegarde incorrect"_qs;
    }
    void onlyPasswordWrappedEntriesAreTried()
    {
        QFETCH(QString, password);
        QFETCH(QString, outcome);
        // A device-wrapped entry (WRAP 1) whose key would never unwrap with the password comes first.
        EncryptionOptions encryption;
        // One password-wrapped class, so the outcome depends on that entry and the inserted one
        // alone.
        encryption.classes = {4};
        encryption.editKeybag = [](QList<KeybagRecord>& r) {
            qsizetype firstEntry = 0;
            // Finds the second UUID, where the first entry begins. Zero can mean "not found yet"
            // because the second UUID cannot be at index 0.
            for (qsizetype i = 0, uuids = 0; i < r.size() && !firstEntry; ++i)
                if (r[i].tag == "UUID" && ++uuids == 2)
                    firstEntry = i;
            // The 40 bytes are the size of a wrapped 32-byte key, so the length does not give this
            // entry away. Only WRAP 1 tells that the password cannot open it; trying it anyway
            // would make the right password look wrong.
            const QList<KeybagRecord> deviceWrapped{{"UUID", QByteArray(16, 'd')}, {"CLAS", be32(7)},
                                                    {"WRAP", be32(1)}, {"WPKY", QByteArray(40, '\x77')}};
            // Adding i keeps the four records in order, with their UUID first. Inserting each at
            // firstEntry would reverse them.
            for (qsizetype i = 0; i < deviceWrapped.size(); ++i)
                r.insert(firstEntry + i, deviceWrapped[i]);
        };
        EncryptedBackupBuilder builder(encryption);
        QTemporaryDir dir;
        builder.write(dir.path());
        QCOMPARE(unlockFailure(dir.path(), password), outcome);
        // Class 7 is missing from the result although its entry is in the keybag: entries the
        // password cannot open are skipped, not reported.
        if (outcome == u"(unlocked)"_qs)
            QCOMPARE(unlockBackup(dir.path(), password, {}).classKeys.keys(), QList<quint32>({4}));
    }

    void unsupportedBackups_data()
    {
        QTest::addColumn<OptionsEdit>("edit");
        QTest::addColumn<QString>("message");
        QTest::newRow("ITER in 8 bytes") << OptionsEdit([](EncryptionOptions& s) {
            // Read as one 64-bit number this would be 10, but an integer record must have exactly
            // four bytes, so ITER counts as missing.
            s.editKeybag = [](QList<KeybagRecord>& r) { replaceRecord(r, "ITER", QByteArray(4, '\0') + be32(10)); };
        }) << u"trousseau incomplet"_qs;
        QTest::newRow("no SALT") << OptionsEdit([](EncryptionOptions& s) {
            s.editKeybag = [](QList<KeybagRecord>& r) { removeRecord(r, "SALT"); };
        }) << u"trousseau incomplet"_qs;
        // Refused before any derivation, as a damaged count could otherwise keep the unlock busy
        // for a very long time. A count of 10'000'000 has to work, as the last test shows.
        QTest::newRow("DPIC 100000001") << OptionsEdit([](EncryptionOptions& s) {
            s.editKeybag = [](QList<KeybagRecord>& r) { replaceRecord(r, "DPIC", be32(100'000'001)); };
        }) << u"trousseau invalide"_qs;
        QTest::newRow("ITER 4294967295") << OptionsEdit([](EncryptionOptions& s) {
            s.editKeybag = [](QList<KeybagRecord>& r) { replaceRecord(r, "ITER", be32(0xFFFFFFFFu)); };
        }) << u"trousseau invalide"_qs;
        QTest::newRow("no password-wrapped entry") << OptionsEdit([](EncryptionOptions& s) {
            s.editKeybag = [](QList<KeybagRecord>& r) {
                // Counts UUID records to leave the keybag's own WRAP alone: uuids is 1 in its
                // header and greater than 1 inside the entries.
                for (qsizetype i = 0, uuids = 0; i < r.size(); ++i) {
                    uuids += r[i].tag == "UUID";
                    if (uuids > 1 && r[i].tag == "WRAP")
                        r[i].value = be32(1);
                }
            };
        }) << u"aucune clé dans le trousseau"_qs;
        QTest::newRow("manifest key of 11 bytes") << OptionsEdit([](EncryptionOptions& s) {
            // Four class bytes and seven more, 11 in all, too few for a wrapped key. This gets a
            // message of its own, unlike the 20-byte row below.
            s.manifestKeyOverride = le32(4) + QByteArray(7, 'x');
        }) << u"sauvegarde chiffrée d'un ancien format"_qs;
        QTest::newRow("manifest key of 20 bytes") << OptionsEdit([](EncryptionOptions& s) {
            // 16 bytes are left after the class, while a wrapped AES key takes at least 24.
            s.manifestKeyOverride = le32(4) + QByteArray(16, 'x');
        }) << u"clé de l'index illisible"_qs;
        QTest::newRow("manifest key of an absent class") << OptionsEdit([](EncryptionOptions& s) {
            // The class keys unlock normally, but the manifest key is wrapped for class 4, which
            // the keybag does not contain.
            s.classes = {1, 2, 3};
            s.manifestClass = 4;
        }) << u"clé de l'index illisible"_qs;
    }
    void unsupportedBackups()
    {
        QFETCH(OptionsEdit, edit);
        QFETCH(QString, message);
        EncryptionOptions encryption;
        edit(encryption);
        EncryptedBackupBuilder builder(encryption);
        QTemporaryDir dir;
        builder.write(dir.path());
        // The password is the right one in each row, so the error can only come from the edited
        // options.
        QCOMPARE(unlockFailure(dir.path(), u"test1234"_qs), u"UnsupportedBackup: "_qs + message);
    }

    void manifestPlistProblems_data()
    {
        QTest::addColumn<QByteArray>("plist"); // empty: no Manifest.plist
        QTest::addColumn<QString>("outcome");
        QTest::newRow("missing") << QByteArray() << u"UnsupportedBackup: Manifest.plist absent"_qs;
        QTest::newRow("binary without keybag")
            << [] { BplistWriter w; return w.write(w.dictOf({{"IsEncrypted", w.boolean(true)}})); }() << u"UnsupportedBackup: trousseau absent"_qs;
        // '@' is outside the Base64 alphabet. This is a format error of the property list itself,
        // not a missing keybag.
        QTest::newRow("XML with bad Base64")
            << QByteArray("<plist><dict><key>BackupKeyBag</key><data>@@@@</data></dict></plist>")
            << u"PlistFormatError: données Base64 invalides"_qs;
        // Both keys are there but no plist or dict surrounds them, so a plain search for the tags
        // would wrongly accept them.
        QTest::newRow("not a property list")
            << QByteArray("<key>BackupKeyBag</key><data>AAAA</data><key>ManifestKey</key><data>AAAAAAAAAAAAAAAA</data>")
            << u"UnsupportedBackup: trousseau absent"_qs;
        // The same two keys in a dictionary that is never closed. Values read before the break
        // must not be used.
        QTest::newRow("truncated XML")
            << QByteArray("<plist><dict><key>BackupKeyBag</key><data>AAAA</data><key>ManifestKey</key><data>AAAAAAAAAAAAAAAA</data>")
            << u"UnsupportedBackup: trousseau absent"_qs;
        // A well-formed list whose root is an array, so there is no key to look up.
        QTest::newRow("XML list")
            << QByteArray("<plist><array><data>AAAA</data></array></plist>") << u"UnsupportedBackup: trousseau absent"_qs;
    }
    void manifestPlistProblems()
    {
        QFETCH(QByteArray, plist);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        // The "missing" row writes no file at all, which must be told apart from a file without a
        // keybag.
        if (!plist.isEmpty()) {
            QFile f(dir.filePath(u"Manifest.plist"_qs));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(plist);
        }
        QCOMPARE(unlockFailure(dir.path(), u"test1234"_qs), outcome);
    }

    void unlocksAtRealIterationCounts()
    {
        EncryptionOptions encryption;
        // The counts are high enough to make this test slow. It shows that the limits checked
        // above leave such backups usable and that the key still equals the builder's after the
        // long derivation.
        encryption.iterations = 10'000;
        encryption.dpIterations = 10'000'000;
        EncryptedBackupBuilder builder(encryption);
        QTemporaryDir dir;
        builder.write(dir.path());
        const BackupKeys keys = unlockBackup(dir.path(), u"test1234"_qs, {});
        QCOMPARE(keys.classKeys.value(3).toHex(), builder.classKey(3).toHex());
    }
};

// Runs without a GUI. The .moc include after it supplies the meta-object code for the class
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCryptoUnlock)
#include "tst_crypto_unlock.moc"
