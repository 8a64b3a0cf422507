/*
 * Checks key derivation, AES-CBC decryption and AES key unwrapping against fixed answers, and
 * decryption also against data encrypted here directly with OpenSSL. Expected failures go through
 * one helper that turns a CryptoError into its message, so tests compare the exact text, status
 * code included. Qt Test runs the slots in the order they are declared, and that order matters:
 * the last one stops derivations for the whole process, after which any PBKDF2 test would fail.
 */
#include "platform/Crypto.h"
#include "platform/CryptoKeyWrap.h"

#include <QtTest>

#include <openssl/evp.h>

#include <atomic>
#include <thread>

using namespace tw;

namespace {

// Picks the cipher by key length: 16 bytes give AES-128, 24 give AES-192, and any other length is
// taken as AES-256, which reads 32 bytes from the key. The IV must hold 16 bytes.
QByteArray encryptCbc(const QByteArray& key, const QByteArray& iv, const QByteArray& plain)
{
    const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : key.size() == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    // Without padding the output is as long as the input, which must therefore be whole 16-byte
    // blocks. The single update below then writes everything, and no final call is needed.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray out(plain.size(), '\0');
    int n = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// The bytes run 7, 138, 13 and so on. As 131 is odd, the sequence repeats only after 256 bytes, so
// neighbouring blocks differ and a swapped or skipped block shows in a comparison.
QByteArray pattern(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) & 0xff);
    return b;
}

// Returns a fixed marker when nothing is thrown, so a test that expects an error fails with
// readable text. Exceptions other than CryptoError pass through.
QString cryptoMessage(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CryptoError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}

class TestCrypto : public QObject {
    Q_OBJECT
private slots:
    void pbkdf2MatchesPublishedVectors_data()
    {
        QTest::addColumn<int>("prf");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<quint64>("iterations");
        QTest::addColumn<QByteArray>("expected");
        // RFC 6070 inputs (SHA-1) and the usual password/salt SHA-256 vectors; each read to 32 bytes, whose
        // published prefixes (20 and 25 bytes for SHA-1) they extend.
        QTest::newRow("sha1 c=1") << int(Prf::sha1) << QByteArray("password") << QByteArray("salt") << quint64(1)
                                  << QByteArray::fromHex("0c60c80f961f0e71f3a9b524af6012062fe037a6e0f0eb94fe8fc46bdc637164");
        QTest::newRow("sha1 c=4096") << int(Prf::sha1) << QByteArray("password") << QByteArray("salt") << quint64(4096)
                                     << QByteArray::fromHex("4b007901b765489abead49d926f721d065a429c12e463f6c4cd79401085b03db");
        QTest::newRow("sha1 long") << int(Prf::sha1) << QByteArray("passwordPASSWORDpassword")
                                   << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << quint64(4096)
                                   << QByteArray::fromHex("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038b6b89a48612c5a");
        QTest::newRow("sha256 c=1") << int(Prf::sha256) << QByteArray("password") << QByteArray("salt") << quint64(1)
                                    << QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("sha256 c=4096") << int(Prf::sha256) << QByteArray("password") << QByteArray("salt") << quint64(4096)
                                       << QByteArray::fromHex("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    }
    void pbkdf2MatchesPublishedVectors()
    {
        QFETCH(int, prf);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(quint64, iterations);
        QFETCH(QByteArray, expected);
        // No output length is passed: the result is expected to be 32 bytes for both hash
        // functions. Comparing hex keeps a mismatch readable.
        QCOMPARE(pbkdf2(Prf(prf), password, salt, iterations).toHex(), expected.toHex());
    }

    void pbkdf2RefusesZeroIterations()
    {
        // A count of zero has to be refused with an error rather than yield a key that went
        // through no iteration.
        QCOMPARE(cryptoMessage([] { pbkdf2(Prf::sha1, "pw", "salt", 0); }), u"PBKDF2 : erreur 0xc000000d"_qs);
    }

    void decryptsEachKeySizeAgainstAnIndependentEncryption_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::newRow("AES-128") << 16;
        QTest::newRow("AES-192") << 24;
        QTest::newRow("AES-256") << 32;
    }
    void decryptsEachKeySizeAgainstAnIndependentEncryption()
    {
        QFETCH(int, keyLength);
        // Dropping the first 3 bytes makes the key start at index 3 of the pattern, with 400 &
        // 0xff = 144, so it is not simply the start of the plaintext, which begins with 7.
        const QByteArray key = pattern(keyLength + 3).right(keyLength);
        const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
        // 4144 bytes are 259 whole blocks, so the data goes a little past 4096 bytes and still
        // needs no padding.
        const QByteArray plain = pattern(4096 + 48);
        AesCbc aes(key);
        QCOMPARE(aes.decrypt(encryptCbc(key, iv, plain), iv), plain);
        // Each call starts from its own IV: a second call on the same object is not chained to the first.
        QCOMPARE(aes.decrypt(encryptCbc(key, zeroIv(), plain), zeroIv()), plain);
    }

    void decryptKnownAnswer()
    {
        // NIST SP 800-38A F.2.6, CBC-AES256 decrypt, first block.
        AesCbc aes(QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
        const QByteArray plain = aes.decrypt(QByteArray::fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"),
                                             QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
        QCOMPARE(plain.toHex(), QByteArray("6bc1bee22e409f96e93d7e117393172a"));
    }

    void blockLengthLimits_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("error");
        // An empty error column means the call must succeed. Empty input is valid and gives empty
        // output.
        QTest::newRow("empty") << qsizetype(0) << QString();
        QTest::newRow("15 bytes") << qsizetype(15) << u"taille de bloc AES invalide"_qs;
        // The upper limit is inclusive: 4194304 bytes pass, while 4194320 are refused although
        // they are whole blocks, with the same message as a partial block.
        QTest::newRow("4 MiB") << qsizetype(4 * 1024 * 1024) << QString();
        QTest::newRow("4 MiB + 16") << qsizetype(4 * 1024 * 1024 + 16) << u"taille de bloc AES invalide"_qs;
    }
    void blockLengthLimits()
    {
        QFETCH(qsizetype, length);
        QFETCH(QString, error);
        // The data was never encrypted with this key, so it decrypts to meaningless bytes. That is
        // enough here, since only the length of the output is checked.
        AesCbc aes(QByteArray(32, 'k'));
        const QByteArray data(length, 'x');
        QByteArray out;
        const QString message = cryptoMessage([&] { out = aes.decrypt(data, zeroIv()); });
        if (error.isEmpty()) {
            QCOMPARE(message, u"(no error)"_qs);
            QCOMPARE(out.size(), length);
        } else {
            QCOMPARE(message, error);
        }
    }

    void badKeyLengthFailsWithAStatus()
    {
        // The constructor itself must throw, as 20 bytes is no AES key length and nothing else is
        // called on the object.
        QCOMPARE(cryptoMessage([] { AesCbc aes(QByteArray(20, 'k')); }), u"clé AES : erreur 0xc000000d"_qs);
    }

    void unwrapsRfc3394Vector()
    {
        // RFC 3394 section 4.6: 256-bit key data wrapped with a 256-bit KEK.
        const QByteArray kek = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
        const QByteArray wrapped = QByteArray::fromHex(
            "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21");
        const auto key = aesUnwrap(kek, wrapped);
        // The result is tested before it is dereferenced, because a failed unwrap is reported by
        // an empty result and not by an exception. The 40 input bytes carry 32 bytes of key and an
        // 8-byte integrity value.
        QVERIFY(key);
        QCOMPARE(key->toHex().toUpper(), QByteArray("00112233445566778899AABBCCDDEEFF000102030405060708090A0B0C0D0E0F"));
    }

    void unwrapRejectsDamagedInput_data()
    {
        const QByteArray wrapped = QByteArray::fromHex(
            "28C9F404C4B810F4CBCCB35CFB87F8263F5786E2D80ED326CBC7F0E71A99F43BFB988B9B7A02DD21");
        QByteArray flipped = wrapped;
        // A single changed bit disturbs the recovered integrity value, which is how the unwrap
        // notices that the data is damaged.
        flipped[17] = char(flipped[17] ^ 0x01);
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("one bit flipped") << flipped;
        QTest::newRow("not whole blocks") << wrapped.left(39);
        // 16 bytes are whole 8-byte units but leave only one unit of key data beside the integrity
        // value; RFC 3394 needs at least two.
        QTest::newRow("16 bytes") << wrapped.left(16);
    }
    void unwrapRejectsDamagedInput()
    {
        QFETCH(QByteArray, input);
        const QByteArray kek = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
        QVERIFY(!aesUnwrap(kek, input));
    }

    // Last: quitting stops a derivation of the highest count a keybag may ask for, and later ones
    // fail at once.
    void quittingStopsRunningDerivations()
    {
        std::atomic<bool> started{false};
        // Written by the thread and read only after join, so it needs no lock.
        QString failure;
        std::thread derivation([&] {
            started = true;
            failure = cryptoMessage([] { pbkdf2(Prf::sha256, "pw", "salt", 100'000'000); });
        });
        QTRY_VERIFY(started.load());
        // The flag is set just before the derivation is called, so this pause gives it time to be
        // well into its iterations when the stop comes.
        QTest::qWait(50);
        crypto::stopDerivations();
        derivation.join();
        QCOMPARE(failure, u"PBKDF2 : interrompu"_qs);
        // Even one iteration is refused now: the stop stays in force for later calls.
        QCOMPARE(cryptoMessage([] { pbkdf2(Prf::sha1, "pw", "salt", 1); }), u"PBKDF2 : interrompu"_qs);
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
