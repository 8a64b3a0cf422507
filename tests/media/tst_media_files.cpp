#include "media/AudioController.h"
#include "media/FfmpegJobs.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "photos/PhotoThumbnails.h"
#include "media/MediaTypes.h"
#include "media/ThumbnailSlots.h"
#include "crypto/BackupCrypto.h"
#include "crypto/DecryptedCache.h"
#include "support/FakeFfmpeg.h"
#include "support/MediaTestKit.h"

#include <QtTest>

using namespace tw;
using namespace tw::media;
using namespace tw::test;

namespace {

// A stored file of a backup: {backup}/{first two}/{file ID}.
QString storedFile(const QString& backup, const QString& fileId, const QByteArray& bytes = "data")
{
    const QString path = QDir(backup).filePath(fileId.left(2) + u'/' + fileId);
    writeBytes(path, bytes);
    return path;
}

bool isPartName(const QString& path)
{
    return QFileInfo(path).fileName().contains(QLatin1String(".part-"));
}

QStringList leftovers(const QString& folder)
{
    QStringList parts;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString p = it.next(); isPartName(p))
            parts << p;
    return parts;
}

}

class TestMediaFiles : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    QString _backup;

private slots:
    void init()
    {
        MediaFiles::resetForTesting();
        _backup = _dir.filePath(QStringLiteral("backup-%1").arg(QRandomGenerator::global()->generate()));
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("drawable");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("reveal");
        QTest::newRow("jpg") << "jpg" << true << false << false << false;
        QTest::newRow("webp") << "webp" << true << false << false << false;
        QTest::newRow("heic") << "heic" << false << false << false << false;
        QTest::newRow("mov") << "mov" << false << true << false << false;
        QTest::newRow("3gp") << "3gp" << false << true << false << false;
        QTest::newRow("m4a") << "m4a" << false << false << true << false;
        QTest::newRow("opus") << "opus" << false << false << false << false;
        QTest::newRow("pdf") << "pdf" << false << false << false << false;
        QTest::newRow("none") << "" << false << false << false << false;
        QTest::newRow("exe") << "exe" << false << false << false << true;
        QTest::newRow("EXE") << "EXE" << false << false << false << true;
        QTest::newRow("bat") << "bat" << false << false << false << true;
        QTest::newRow("ps1") << "ps1" << false << false << false << true;
        QTest::newRow("lnk") << "lnk" << false << false << false << true;
        QTest::newRow("desktop") << "desktop" << false << false << false << true;
        QTest::newRow("AppImage") << "AppImage" << false << false << false << true;
        QTest::newRow("sh") << "sh" << false << false << false << true;
        QTest::newRow("jar") << "jar" << false << false << false << true;
        QTest::newRow("path in ext") << "pdf\\..\\x" << false << false << false << true;
        QTest::newRow("stream in ext") << "txt:evil" << false << false << false << true;
    }

    void kinds()
    {
        QFETCH(QString, ext);
        QFETCH(bool, drawable);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(bool, reveal);
        QCOMPARE(isDrawableImage(ext), drawable);
        QCOMPARE(isVideo(ext), video);
        QCOMPARE(isPlayableAudio(ext), audio);
        QCOMPARE(MediaFiles::mustReveal(ext), reveal);
    }

    void attemptArguments()
    {
        const QString scale = QStringLiteral("scale='min(360,iw)':'min(360,ih)':force_original_aspect_ratio=decrease");
        const auto image = jpegAttempts(QStringLiteral("/s"), QStringLiteral("/o.jpg"), 360, false);
        QCOMPARE(image.size(), size_t(2));
        QCOMPARE(image[0], (QStringList{"-v", "error", "-y", "-i", "/s", "-filter_complex", "[0:g:0]" + scale + "[o]",
                                        "-map", "[o]", "-frames:v", "1", "-q:v", "3", "/o.jpg"}));
        QCOMPARE(image[1], (QStringList{"-v", "error", "-y", "-i", "/s", "-vf", scale, "-frames:v", "1", "-q:v", "3", "/o.jpg"}));
        const auto video = jpegAttempts(QStringLiteral("/s"), QStringLiteral("/o.jpg"), 360, true);
        QCOMPARE(video[0], (QStringList{"-v", "error", "-y", "-ss", "0.5", "-i", "/s", "-vf", scale, "-frames:v", "1",
                                        "-q:v", "3", "/o.jpg"}));
        QCOMPARE(video[1], image[1]);
        QCOMPARE(aacArguments(QStringLiteral("/s"), QStringLiteral("/o.m4a")),
                 (QStringList{"-v", "error", "-y", "-i", "/s", "-vn", "-c:a", "aac", "-b:a", "96k", "/o.m4a"}));
    }

    void slotsServeNewestFirst()
    {
        ThumbnailSlots queue(4);
        QStringList started;
        for (int i = 1; i <= 6; ++i)
            queue.acquire([&, i] { started << QString::number(i); });
        QCOMPARE(started, (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(queue.waiting(), 2);
        queue.release();
        QCOMPARE(started.last(), QStringLiteral("6"));
        QCOMPARE(queue.holding(), 4);
        queue.release();
        QCOMPARE(started.last(), QStringLiteral("5"));
        queue.release();
        QCOMPARE(queue.holding(), 3);
    }

    void withoutFfmpeg()
    {
        MediaFiles::setFfmpegForTesting(std::nullopt);
        const QString jpg = storedFile(_backup, QStringLiteral("aa01"));
        const QString mov = storedFile(_backup, QStringLiteral("aa02"));
        const QString tif = storedFile(_backup, QStringLiteral("aa03"));
        const QString opus = storedFile(_backup, QStringLiteral("aa04"), "opus bytes");
        QCOMPARE(await(MediaFiles::displayable(jpg, QStringLiteral("jpg"))), MaybePath(jpg));
        QCOMPARE(await(MediaFiles::thumbnail(jpg, QStringLiteral("jpg"))), MaybePath(jpg));
        QCOMPARE(await(MediaFiles::displayable(tif, QStringLiteral("tiff"))), MaybePath());
        QCOMPARE(await(MediaFiles::thumbnail(mov, QStringLiteral("mov"))), MaybePath());
        const QString played = await(MediaFiles::playable(opus, QStringLiteral("opus")));
        QCOMPARE(QFileInfo(played).fileName(), QStringLiteral("aa04.opus"));
        QCOMPARE(readBytes(played), QByteArray("opus bytes"));
    }

    void conversionsWithFakeFfmpeg_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("made");
        QTest::newRow("first attempt") << QStringList{} << 1 << true;
        QTest::newRow("stream groups unknown") << QStringList{"fail-group"} << 2 << true;
        QTest::newRow("exit 0 without a file") << QStringList{"no-output"} << 2 << false;
        QTest::newRow("killed half way") << QStringList{"partial"} << 2 << false;
    }

    void conversionsWithFakeFfmpeg()
    {
        QFETCH(QStringList, flags);
        QFETCH(int, calls);
        QFETCH(bool, made);
        FakeFfmpeg ff;
        for (const QString& f : flags)
            ff.set(f);
        MediaFiles::setFfmpegForTesting(ff.program());
        const QString tif = storedFile(_backup, QStringLiteral("bb01"));
        const MaybePath answer = await(MediaFiles::displayable(tif, QStringLiteral("tiff")));
        QCOMPARE(ff.calls().size(), calls);
        for (const QStringList& args : ff.calls()) {
            QVERIFY(isPartName(args.last()));
            QVERIFY(args.last().endsWith(QLatin1String(".jpg")));
            QCOMPARE(args[args.indexOf("-i") + 1], tif);
        }
        const QString expected = QDir(MediaCache::folderFor(tif)).filePath(QStringLiteral("bb01.jpg"));
        QCOMPARE(answer, made ? MaybePath(expected) : MaybePath());
        QCOMPARE(QFileInfo::exists(expected), made);
        QVERIFY(leftovers(MediaCache::keptRoot()).isEmpty());
    }

    void oneAnswerPerPathAndRun()
    {
        FakeFfmpeg ff;
        MediaFiles::setFfmpegForTesting(ff.program());
        const QString heicLike = storedFile(_backup, QStringLiteral("cc01"));
        const QFuture<MaybePath> first = MediaFiles::displayable(heicLike, QStringLiteral("tiff"));
        const QFuture<MaybePath> again = MediaFiles::displayable(heicLike, QStringLiteral("jpg"));
        const MaybePath a = await(first);
        QCOMPARE(await(again), a);
        QVERIFY(a && a->endsWith(QLatin1String("cc01.jpg")));
        QCOMPARE(ff.calls().size(), 1);
        // A failure is remembered too.
        ff.set(QStringLiteral("no-output"));
        const QString other = storedFile(_backup, QStringLiteral("cc02"));
        QCOMPARE(await(MediaFiles::large(other, QStringLiteral("tiff"))), MaybePath());
        QCOMPARE(await(MediaFiles::large(other, QStringLiteral("tiff"))), MaybePath());
        QCOMPARE(ff.calls().size(), 3);
        // A later run reuses the made copy, also without ffmpeg.
        MediaFiles::setFfmpegForTesting(std::nullopt);
        QCOMPARE(await(MediaFiles::displayable(heicLike, QStringLiteral("tiff"))), a);
    }

    void videoThumbnailFallsBackToFirstFrame()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("fail-seek"));
        MediaFiles::setFfmpegForTesting(ff.program());
        const QString mov = storedFile(_backup, QStringLiteral("dd01"));
        const MaybePath thumb = await(MediaFiles::thumbnail(mov, QStringLiteral("mov")));
        QVERIFY(thumb);
        QCOMPARE(QFileInfo(*thumb).fileName(), QStringLiteral("dd01.jpg"));
        QCOMPARE(QFileInfo(*thumb).dir().dirName(), QStringLiteral("thumbs"));
        const auto calls = ff.calls();
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0].contains(QStringLiteral("-ss")));
        QVERIFY(!calls[1].contains(QStringLiteral("-ss")));
    }

    void fourThumbnailSlotsNewestFirst()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        MediaFiles::setFfmpegForTesting(ff.program());
        QList<QFuture<MaybePath>> answers;
        for (int i = 1; i <= 6; ++i)
            answers << MediaFiles::thumbnail(storedFile(_backup, QStringLiteral("ee0%1").arg(i)), QStringLiteral("mov"));
        QVERIFY(ff.waitForCalls(4));
        QTest::qWait(200);
        QCOMPARE(ff.calls().size(), 4);
        QCOMPARE(MediaFiles::convertingThumbnails(), 4);
        QCOMPARE(MediaFiles::waitingThumbnails(), 2);
        // The four children start together; the order in which they log is theirs.
        QStringList started = ff.inputs();
        started.sort();
        QCOMPARE(started, (QStringList{"ee01", "ee02", "ee03", "ee04"}));
        ff.release(QStringLiteral("ee01"));
        QVERIFY(ff.waitForCalls(5));
        QCOMPARE(ff.inputs().last(), QStringLiteral("ee06"));
        for (int i = 2; i <= 6; ++i)
            ff.release(QStringLiteral("ee0%1").arg(i));
        for (const auto& a : answers)
            QVERIFY(await(a));
        QCOMPARE(ff.inputs().mid(5), QStringList{"ee05"});
        QCOMPARE(MediaFiles::convertingThumbnails(), 0);
    }

    // A thumbnail that arrives after the grid that asked for it is gone is dropped, not delivered.
    void aGridDeletedWhileItsThumbnailConvertsIsLeftAlone()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        MediaFiles::setFfmpegForTesting(ff.program());
        const QString mov = storedFile(_backup, QStringLiteral("gg01"));
        auto* grid = new tw::photos::PhotoThumbnails();
        QSignalSpy changed(grid, &tw::photos::PhotoThumbnails::changed);
        grid->want({{mov, QStringLiteral("mov")}});
        QVERIFY(ff.waitForCalls(1));
        delete grid;
        ff.release(QStringLiteral("gg01"));
        QVERIFY(await(MediaFiles::thumbnail(mov, QStringLiteral("mov"))));
        QTest::qWait(50);
        QCOMPARE(changed.size(), 0);
    }

    void playableAudio()
    {
        FakeFfmpeg ff;
        MediaFiles::setFfmpegForTesting(ff.program());
        const QString opus = storedFile(_backup, QStringLiteral("ff01"));
        const QString played = await(MediaFiles::playable(opus, QStringLiteral("opus")));
        QCOMPARE(QFileInfo(played).fileName(), QStringLiteral("ff01.m4a"));
        QCOMPARE(ff.calls().size(), 1);
        QCOMPARE(ff.calls()[0].mid(0, 10),
                 (QStringList{"-v", "error", "-y", "-i", opus, "-vn", "-c:a", "aac", "-b:a", "96k"}));
        // A failed conversion falls back to a copy with its own extension.
        ff.setExitCode(1);
        const QString other = storedFile(_backup, QStringLiteral("ff02"), "amr");
        QCOMPARE(QFileInfo(await(MediaFiles::playable(other, QStringLiteral("amr")))).fileName(), QStringLiteral("ff02.amr"));
        // WAV is copied once and reused.
        const QString wav = storedFile(_backup, QStringLiteral("ff03"), "RIFF");
        const QString copy = await(MediaFiles::playable(wav, QStringLiteral("wav")));
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("ff03.wav"));
        const QDateTime made = QFileInfo(copy).lastModified();
        MediaFiles::resetForTesting();
        QTest::qWait(20);
        QCOMPARE(await(MediaFiles::playable(wav, QStringLiteral("wav"))), copy);
        QCOMPARE(QFileInfo(copy).lastModified(), made);
        QCOMPARE(ff.calls().size(), 2);
    }

    void openingHandsACopyOrReveals()
    {
        RecordingLauncher launcher;
        MediaFiles::setFfmpegForTesting(std::nullopt);
        const QString pdf = storedFile(_backup, QStringLiteral("gg01"), "%PDF");
        const QString copy = await(MediaFiles::open(pdf, QStringLiteral("pdf")));
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("gg01.pdf"));
        QCOMPARE(await(MediaFiles::open(pdf, QStringLiteral("pdf"))), copy);
        QCOMPARE(launcher.opened, (QStringList{copy, copy}));
        const QString exe = storedFile(_backup, QStringLiteral("gg02"), "MZ");
        const QString shown = await(MediaFiles::open(exe, QStringLiteral("exe")));
        QCOMPARE(launcher.revealed, QStringList{shown});
        QCOMPARE(launcher.opened.size(), 2);
        const QString odd = storedFile(_backup, QStringLiteral("gg03"), "x");
        const QString oddCopy = await(MediaFiles::open(odd, QStringLiteral("..\\..\\x")));
        QCOMPARE(QFileInfo(oddCopy).fileName(), QStringLiteral("gg03"));
        QCOMPARE(QFileInfo(oddCopy).absolutePath(), QFileInfo(copy).absolutePath());
        QCOMPARE(launcher.revealed.size(), 2);
    }

    void audioHandOff_data()
    {
        QTest::addColumn<bool>("ffmpeg");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("opus with ffmpeg") << true << "opus" << "jj01.m4a" << false;
        QTest::newRow("opus without") << false << "opus" << "jj01.opus" << false;
        QTest::newRow("wav") << true << "wav" << "jj01.wav" << false;
        QTest::newRow("a script posing as audio") << false << "vbs" << "jj01.vbs" << true;
    }

    void audioHandOff()
    {
        QFETCH(bool, ffmpeg);
        QFETCH(QString, ext);
        QFETCH(QString, launched);
        QFETCH(bool, revealed);
        FakeFfmpeg ff;
        MediaFiles::setFfmpegForTesting(ffmpeg ? std::optional<QString>(ff.program()) : std::nullopt);
        RecordingLauncher launcher;
        const QString voice = storedFile(_backup, QStringLiteral("jj01"));
        AudioController& audio = AudioController::instance();
        QSignalSpy changed(&audio, &AudioController::changed);
        await(audio.toggle(voice, ext));
        await(audio.toggle(voice, ext));
        const QStringList& got = revealed ? launcher.revealed : launcher.opened;
        QCOMPARE(got.size(), 2);
        QCOMPARE(QFileInfo(got[0]).fileName(), launched);
        QCOMPARE(got[1], got[0]);
        QVERIFY((revealed ? launcher.opened : launcher.revealed).isEmpty());
        QCOMPARE(ff.calls().size(), ffmpeg && ext == QLatin1String("opus") ? 1 : 0);
        QCOMPARE(changed.size(), 0);
        audio.stop();
        QCOMPARE(changed.size(), 1);
    }

    void eachBackupHasItsOwnCopies()
    {
        MediaFiles::setFfmpegForTesting(std::nullopt);
        // The same file ID in two phones' backups.
        const QString one = storedFile(_dir.filePath("phoneA"), QStringLiteral("hh01"), "first phone");
        const QString two = storedFile(_dir.filePath("phoneB"), QStringLiteral("hh01"), "second phone");
        const QString a = await(MediaFiles::withExt(one, QStringLiteral("jpg")));
        const QString b = await(MediaFiles::withExt(two, QStringLiteral("jpg")));
        QVERIFY(a != b);
        QCOMPARE(readBytes(a), QByteArray("first phone"));
        QCOMPARE(readBytes(b), QByteArray("second phone"));
        QVERIFY(DecryptedCache::isInside(a, MediaCache::keptRoot()));
    }

    void encryptedCopiesStayPrivate()
    {
        MediaFiles::setFfmpegForTesting(std::nullopt);
        const QString root = BackupCrypto::root();
        DecryptedCache::ensurePrivateRoot(root);
        const QString decrypted = storedFile(QDir(root).filePath("backup-12345678"), QStringLiteral("ii01"), "secret");
        const QString copy = await(MediaFiles::withExt(decrypted, QStringLiteral("pdf")));
        QVERIFY2(DecryptedCache::isInside(copy, root), qPrintable(copy));
        QVERIFY(!DecryptedCache::isInside(copy, MediaCache::keptRoot()));
        QCOMPARE(readBytes(copy), QByteArray("secret"));
        BackupCrypto::purge();
        QVERIFY(!QFileInfo::exists(copy));
    }
};

QTEST_GUILESS_MAIN(TestMediaFiles)
#include "tst_media_files.moc"
