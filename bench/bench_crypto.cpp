// bench_crypto [--megabytes N]
// 1. Unlocks a generated encrypted backup at the iteration counts of real backups (DPIC 10,000,000,
//    ITER 10,000) and compares the time with OpenSSL's own PBKDF2 for the same two derivations.
// 2. Decrypts a file of N MiB (default 512) with decryptFile and compares the throughput with
//    `openssl enc -d -aes-256-cbc` on the same file (its throwaway key goes on openssl's command
//    line, as that tool needs). Each figure is the best of three runs.

#include "BenchRun.h"
#include "crypto/DecryptedCacheCopy.h"
#include "crypto/KeybagUnlock.h"
#include "support/EncryptedBackup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <cstdio>
#include <functional>

namespace {

// Runs fn three times in a row and gives the shortest wall time in seconds, so a run slowed by
// other load on the machine does not count. An fn that writes a file does so again on each run, to
// the same path.
double bestOf3(const std::function<void()>& fn)
{
    // Larger than a run can take, so the first run always replaces it.
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Encrypts random data with AES-256-CBC in chunks of 1 MiB, so memory use does not grow with the
// file. Whole chunks are written, so `bytes` is rounded up to a multiple of 1 MiB; the padding
// then adds one block of 16 bytes: 512 MiB gives 536,870,928 bytes.
void writeCiphertext(const QString& path, const QByteArray& key, qint64 bytes)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    // The IV; the openssl command line in main must give the same one, as 32 hex digits.
    static const unsigned char zero[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()), zero);
    QByteArray plain(1 << 20, '\0');
    // EVP_EncryptUpdate may write up to a block more than it is given, hence the 16 spare bytes.
    QByteArray cipher(plain.size() + 16, '\0');
    for (qint64 done = 0; done < bytes; done += plain.size()) {
        // fillRange counts 32-bit words, not bytes: 1,048,576 / 4 = 262,144.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(plain.data()), plain.size() / 4);
        int n = 0;
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n,
                          reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
        out.write(cipher.constData(), n);
    }
    int n = 0;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &n);
    out.write(cipher.constData(), n);
    EVP_CIPHER_CTX_free(ctx);
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_crypto [--megabytes N]\n  size of the file decrypted (512)\n",
                              {{"--megabytes", Value::Whole}});
    // Must come before `dir`: its constructor sets the TMPDIR that QTemporaryDir reads, and being
    // destroyed later it outlives the folder inside it.
    const tw::bench::RunFolder runFolder("bench_crypto");
    QCoreApplication app(argc, argv);
    qint64 megabytes = 512;
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--megabytes")
        megabytes = args[2].toLongLong();

    QTemporaryDir dir;
    tw::test::EncryptionOptions encryption;
    encryption.iterations = 10'000;
    encryption.dpIterations = 10'000'000;
    tw::test::EncryptedBackupBuilder builder(encryption);
    builder.write(dir.filePath(u"backup"_qs));

    const double unlock = bestOf3([&] { tw::unlockBackup(dir.filePath(u"backup"_qs), encryption.password, {}); });
    // The first derivation's 32 bytes are the password of the second. SHA-1 gives 20 bytes a
    // block, so a 32-byte key takes two blocks, or 20,000 rounds, against 10,000,000 of SHA-256:
    // the first derivation dominates.
    const double reference = bestOf3([&] {
        unsigned char secret[32], kek[32];
        const QByteArray pw = encryption.password.toUtf8();
        const QByteArray salt(20, 's');
        PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()), 20,
                          int(encryption.dpIterations), EVP_sha256(), 32, secret);
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(secret), 32,
                          reinterpret_cast<const unsigned char*>(salt.constData()), 20, int(encryption.iterations),
                          EVP_sha1(), 32, kek);
    });
    std::printf("unlock at real counts: %.3f s, OpenSSL PBKDF2 alone: %.3f s, ratio %.3f (target <= 1.05)\n", unlock,
                reference, unlock / reference);

    const QByteArray key(32, '\x5c');
    const QString source = dir.filePath(u"large.enc"_qs);
    writeCiphertext(source, key, megabytes << 20);
    const double mib = double(QFileInfo(source).size()) / (1 << 20);
    const double ours = bestOf3([&] { tw::decryptFile(source, dir.filePath(u"large.ours"_qs), key); });
    // The time includes starting the process. -K takes the raw key in hex, so openssl derives
    // nothing from a password.
    const double openssl = bestOf3([&] {
        QProcess p;
        p.start(u"openssl"_qs, {u"enc"_qs, u"-d"_qs, u"-aes-256-cbc"_qs, u"-K"_qs, QString::fromLatin1(key.toHex()),
                                u"-iv"_qs, QString(32, u'0'), u"-in"_qs, source, u"-out"_qs,
                                dir.filePath(u"large.openssl"_qs)});
        // -1 lifts the default limit of 30 seconds, which a large file could exceed.
        p.waitForFinished(-1);
    });
    // The size cancels out of the ratio of throughputs, leaving openssl's time over ours: 0.9 s
    // against 1.0 s gives 90 %.
    std::printf("decryption of %.0f MiB: %.0f MiB/s, openssl enc -d: %.0f MiB/s, %.0f %% (target >= 80 %%)\n", mib,
                mib / ours, mib / openssl, 100.0 * openssl / ours);
    return 0;
}
