/*
 * Builds a plain and an encrypted sample backup with make-sample-backup, dumps both with
 * backup-dump and requires the same JSON from each. run() hands back what a tool printed, and
 * comparable() removes the fields in which the twins may differ. As ordered_json keeps the order
 * of keys, a field that merely changes its place fails the comparison too.
 */
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// Ends the whole test program through qFatal when a tool fails or takes over two minutes, so
// callers use the output without a check.
QByteArray run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TW_BINARY_DIR "/tools/") + tool, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(tool), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// The dump without what an encrypted twin must differ in: media paths (decrypted-copy cache) and
// the `encrypted` flag.
json comparable(const QByteArray& dump)
{
    json j = json::parse(dump.toStdString());
    j.erase("encrypted");
    for (auto& category : j.items())
        if (category.value().is_array())
            for (auto& record : category.value())
                if (record.is_object() && record.contains("media"))
                    for (auto& m : record["media"])
                        m.erase("path");
    // A photo's path is where its decrypted copy will be.
    for (auto& photo : j["photos"])
        photo.erase("path");
    return j;
}

}

class TestCryptoSampleDump : public QObject {
    Q_OBJECT
private slots:
    void encryptedSampleDumpsLikeItsPlainTwin()
    {
        QTemporaryDir dir;
        const QString plain = QString::fromUtf8(run(u"make-sample-backup"_qs, {dir.filePath(u"plain"_qs)}).trimmed());
        const QString encrypted = QString::fromUtf8(
            run(u"make-sample-backup"_qs, {dir.filePath(u"enc"_qs), u"--encrypted"_qs, u"pass wörd"_qs}).trimmed());
        QFile pw(dir.filePath(u"password"_qs));
        QVERIFY(pw.open(QIODevice::WriteOnly));
        // The bytes c3 b6 are the ö of the password given to make-sample-backup, in UTF-8; the
        // closing newline is not part of it.
        pw.write("pass w\xc3\xb6rd\n");
        pw.close();

        const json plainDump = json::parse(run(u"backup-dump"_qs, {plain}).toStdString());
        const QByteArray encryptedDump = run(u"backup-dump"_qs, {encrypted, u"--password-file"_qs, pw.fileName()});
        QVERIFY(!plainDump["sms"].empty());
        // Read from the raw dump, as comparable() erases this flag.
        QVERIFY(json::parse(encryptedDump.toStdString())["encrypted"].get<bool>());
        QCOMPARE(QByteArray::fromStdString(comparable(encryptedDump).dump(1)),
                 QByteArray::fromStdString(comparable(QByteArray::fromStdString(plainDump.dump())).dump(1)));
        // No decrypted copy outlives the dump.
        QDir cache(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/tallywick_dec"_qs);
        // isEmpty() is also true of a folder that does not exist, so a removed cache passes like
        // an emptied one.
        QVERIFY(cache.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCryptoSampleDump)
#include "tst_crypto_sample_dump.moc"
