/*
 * Exercises how backup media are converted, scaled, copied and handed to other programs, with a
 * fake ffmpeg recording its runs in place of a real one. A test typically writes a source under a
 * fresh backup, picks an ffmpeg with useFfmpeg, awaits a MediaFiles future, then compares the
 * answer, the name from copyOf and the fake's log. The process-wide services are shared state:
 * init resets them, and a further useFfmpeg inside a test stands for a new run over the same
 * files. Flags on the fake make it fail, block until released or leave broken output, which is how
 * slot counts, order and clean-up become observable.
 */
#include "media/AudioController.h"
#include "media/FfmpegJobs.h"
#include "media/InputFormat.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "photos/PhotoThumbnails.h"
#include "media/MediaTypes.h"
#include "media/ScaledImage.h"
#include "media/ThumbnailSlots.h"
#include "crypto/BackupCrypto.h"
#include "crypto/DecryptedCache.h"
#include "services/ProcessServices.h"
#include "support/FakeFfmpeg.h"
#include "support/FileSizeLimit.h"
#include "support/SmallTmpfs.h"
#include "support/MediaTestKit.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/resource.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tw;
using namespace tw::media;
using namespace tw::test;

namespace {

// A fresh run of the media files with that ffmpeg.
void useFfmpeg(const FfmpegChoice& ffmpeg)
{
    // Used a second time within a test, this acts as a restart: the answers remembered in memory
    // go, while copies already on disk stay and can be found again.
    ProcessServices::reset({.ffmpeg = ffmpeg});
}

// A stored file of a backup: {backup}/{first two}/{file ID}.
QString storedFile(const QString& backup, const QString& fileId, const QByteArray& bytes = "data")
{
    // The first two characters of the ID name the folder, so "aa01" lands in aa/aa01. The stored
    // name has no extension, which is why tests pass the extension to MediaFiles separately.
    const QString path = QDir(backup).filePath(fileId.left(2) + u'/' + fileId);
    writeBytes(path, bytes);
    return path;
}

// A conversion writes to a name containing ".part-" and the cache name appears once it has
// succeeded, so such a name left on disk means that clean-up was missed.
bool isPartName(const QString& path)
{
    return QFileInfo(path).fileName().contains(QLatin1String(".part-"));
}

// The name the media cache gives a copy of `source` as it is now.
QString copyOf(const QString& source, const QString& suffix)
{
    // Call this after the last write to the source: a different size or modification time gives a
    // different name, which aSourceReplacedInTheBackupIsCopiedAgain depends on.
    return MediaCache::copyName(source, suffix);
}

// Encodes a one-colour JPEG in memory. `size` is the stored size and `turn` goes in as orientation
// metadata without moving pixels, so 800x600 with a quarter turn is shown upright as 600x800.
QByteArray jpegBytes(QSize size, QColor color, QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

// With 200x100 this supplies the picture that already fits the 360 pixel box and must not be
// enlarged.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(20, 200, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Searches subfolders too, since thumbnails lie in a folder below the copies. A folder that does
// not exist also gives an empty list.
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

// Tests with a table come in pairs: the _data slot fills the rows and the slot of the same name
// runs once per row. Qt Test calls init before each row, so rows do not see each other's answers.
class TestMediaFiles : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so files of earlier tests remain while later ones run;
    // separate backup paths keep them apart.
    QTemporaryDir _dir;
    // Just a path at first: init creates no folder, and the first storedFile of a test writes
    // below it.
    QString _backup;

private slots:
    void init()
    {
        ProcessServices::reset();
        // IDs such as "bb01" and "gg01" occur in several tests, and one test's rows reuse the same
        // ID. With a shared path a row could find the copy made by the previous row, and its count
        // of ffmpeg calls would be wrong.
        _backup = _dir.filePath(QStringLiteral("backup-%1").arg(QRandomGenerator::global()->generate()));
    }

    // `reveal` marks extensions whose file is to be shown in its folder instead of being opened. A
    // row has at most one of the four flags set.
    void kinds_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("drawable");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("reveal");
        QTest::newRow("jpg") << "jpg" << true << false << false << false;
        QTest::newRow("webp") << "webp" << true << false << false << false;
        // HEIC is a picture but not one drawn directly, so it is false here and goes through a
        // conversion in conversionsWithFakeFfmpeg.
        QTest::newRow("heic") << "heic" << false << false << false << false;
        QTest::newRow("mov") << "mov" << false << true << false << false;
        QTest::newRow("3gp") << "3gp" << false << true << false << false;
        QTest::newRow("m4a") << "m4a" << false << false << true << false;
        // Opus does not count as playable as it stands; playable turns it into .m4a when ffmpeg is
        // available.
        QTest::newRow("opus") << "opus" << false << false << false << false;
        QTest::newRow("pdf") << "pdf" << false << false << false << false;
        // A file without an extension belongs to no kind and may still be opened, not just
        // revealed.
        QTest::newRow("none") << "" << false << false << false << false;
        QTest::newRow("exe") << "exe" << false << false << false << true;
        // Case must not matter: if "EXE" were judged differently from "exe", a program could be
        // launched by its spelling.
        QTest::newRow("EXE") << "EXE" << false << false << false << true;
        QTest::newRow("bat") << "bat" << false << false << false << true;
        QTest::newRow("ps1") << "ps1" << false << false << false << true;
        QTest::newRow("lnk") << "lnk" << false << false << false << true;
        QTest::newRow("desktop") << "desktop" << false << false << false << true;
        QTest::newRow("AppImage") << "AppImage" << false << false << false << true;
        QTest::newRow("sh") << "sh" << false << false << false << true;
        QTest::newRow("jar") << "jar" << false << false << false << true;
        // Separators make this more than an extension: appended to a copy's name it could lead
        // into another folder. The colon in the next row would name an alternate stream on
        // Windows.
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

    // Pins the argument lists without running anything. jpegAttempts returns the lists in the
    // order they are to be tried, and the output path comes last in each of them.
    void attemptArguments()
    {
        // The box is no larger than the input, so nothing is enlarged: 200x100 stays as it is. For
        // 1600x1200 the box is 360x360, and the decrease option shrinks that to 360x270 to keep
        // the proportions.
        const QString scale = QStringLiteral("scale='min(360,iw)':'min(360,ih)':force_original_aspect_ratio=decrease");
        // The input is read by the demuxer chosen here, through the file protocol only.
        const QStringList input{"-protocol_whitelist", "file", "-format_whitelist", "mov", "-f", "mov", "-i", "/s"};
        // Tiles of one picture arrive as separate streams, and [0:g:0] takes the group that joins
        // them. A labelled filter output is not picked up by itself, hence the -map of [o].
        const QStringList group = QStringList{"-v", "error", "-y"} + input +
                                  QStringList{"-filter_complex", "[0:g:0]" + scale + "[o]", "-map", "[o]", "-frames:v",
                                              "1", "-q:v", "3", "/o.jpg"};
        const QStringList plain = QStringList{"-v", "error", "-y"} + input +
                                  QStringList{"-vf", scale, "-frames:v", "1", "-q:v", "3", "/o.jpg"};
        // The attempt that works for the input comes first: a tiled picture reads its stream group.
        const QString mov = QStringLiteral("mov");
        const auto tiled = jpegAttempts(QStringLiteral("/s"), mov, QStringLiteral("/o.jpg"), 360, FrameSource::TiledPicture);
        QCOMPARE(tiled, (std::vector<QStringList>{group, plain}));
        const auto picture = jpegAttempts(QStringLiteral("/s"), mov, QStringLiteral("/o.jpg"), 360, FrameSource::Picture);
        QCOMPARE(picture, (std::vector<QStringList>{plain, group}));
        const auto video = jpegAttempts(QStringLiteral("/s"), mov, QStringLiteral("/o.jpg"), 360, FrameSource::Video);
        // A video has no stream group attempt; its two lists differ in whether they seek first.
        QCOMPARE(video.size(), size_t(2));
        // -ss stands before -i, so it applies to the input and ffmpeg jumps instead of decoding up
        // to that point. A clip shorter than half a second may yield no frame there, which the
        // plain list then covers.
        const QStringList seek = QStringList{"-v", "error", "-y", "-ss", "0.5"} + input +
                                 QStringList{"-vf", scale, "-frames:v", "1", "-q:v", "3", "/o.jpg"};
        QCOMPARE(video[0], seek);
        QCOMPARE(video[1], plain);
        // -vn leaves out a cover picture, so the .m4a holds sound alone. There is a single
        // argument list for audio, not a series of attempts.
        QCOMPARE(aacArguments(QStringLiteral("/s"), QStringLiteral("ogg"), QStringLiteral("/o.m4a")),
                 (QStringList{"-v", "error", "-y", "-protocol_whitelist", "file", "-format_whitelist", "ogg", "-f", "ogg",
                              "-i", "/s", "-vn", "-c:a", "aac", "-b:a", "96k", "/o.m4a"}));
    }

    // The demuxer comes from the file's leading bytes, else its extension; a playlist, a list of
    // files or what is not a regular file gets none.
    void inputFormats_data()
    {
        // An empty `format` stands for "no demuxer", in which case the file is not to be given to
        // ffmpeg.
        QTest::addColumn<QByteArray>("lead");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("format");
        // Four header bytes and 184 of filling make one 188-byte packet, so the second 0x47 sits
        // at offset 188. A repeat at that distance tells a transport stream from a file that
        // merely starts with the same byte.
        const QByteArray ts = QByteArray("\x47\x40\x11\x10", 4) + QByteArray(184, '\xff') + QByteArray("\x47\x40", 2);
        // The explicit length keeps the zero bytes, at which a plain C string would end. The
        // literal is split because the "f" of "ftyp" is a hex digit and would otherwise be read as
        // part of the \x20 escape.
        QTest::newRow("mp4") << QByteArray("\0\0\0\x20" "ftypisom", 12) << "mov" << "mov";
        QTest::newRow("mp4 named jpg") << QByteArray("\0\0\0\x20" "ftypmp42", 12) << "jpg" << "mov";
        QTest::newRow("heic") << QByteArray("\0\0\0\x18" "ftypheic", 12) << "heic" << "mov";
        // The bytes win over a wrong name: following the extension would pick the TIFF demuxer for
        // a PNG.
        QTest::newRow("png named tiff") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "tiff" << "png_pipe";
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0", 4) << "" << "jpeg_pipe";
        QTest::newRow("tiff") << QByteArray("II*\0\x08\0", 6) << "" << "tiff_pipe";
        QTest::newRow("wav") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "" << "wav";
        QTest::newRow("avi") << QByteArray("RIFF\x24\0\0\0AVI LIST", 16) << "" << "avi";
        QTest::newRow("matroska") << QByteArray("\x1a\x45\xdf\xa3\x9f", 5) << "" << "matroska";
        QTest::newRow("ogg opus") << QByteArray("OggS\0\x02", 6) << "opus" << "ogg";
        QTest::newRow("caf") << QByteArray("caff\0\x01", 6) << "caf" << "caf";
        QTest::newRow("amr") << QByteArray("#!AMR\n") << "amr" << "amr";
        // Without a length the array stops before the zero, so four bytes are enough to recognise
        // the tag.
        QTest::newRow("mp3 with tag") << QByteArray("ID3\x04\0") << "" << "mp3";
        QTest::newRow("mp3 frame") << QByteArray("\xff\xfb\x90\x64", 4) << "" << "mp3";
        QTest::newRow("adts aac") << QByteArray("\xff\xf1\x50\x80", 4) << "" << "aac";
        QTest::newRow("transport stream") << ts << "" << "mpegts";
        // Unrecognised bytes leave the choice to the extension: mov gives mov, opus gives ogg, and
        // pdf gives nothing because no demuxer belongs to it.
        QTest::newRow("unknown bytes, video") << QByteArray("data") << "mov" << "mov";
        QTest::newRow("unknown bytes, voice message") << QByteArray("data") << "opus" << "ogg";
        QTest::newRow("unknown bytes, unknown kind") << QByteArray("data") << "pdf" << "";
        // An empty file is treated like unknown bytes, so the extension still decides.
        QTest::newRow("empty, video") << QByteArray() << "mp4" << "mov";
        // Text that points at other files is refused even though "mov" alone would give a demuxer.
        // The fallback to the extension must not apply here, or ffmpeg would be handed a file
        // whose content names further files.
        QTest::newRow("hls playlist") << QByteArray("#EXTM3U\n#EXTINF:2,\n/x.ts\n") << "mov" << "";
        // The test for a playlist has to look past a byte order mark and line breaks, and in the
        // next row past the case of the letters.
        QTest::newRow("hls after a byte order mark") << QByteArray("\xef\xbb\xbf\r\n#EXTM3U\n") << "mp4" << "";
        QTest::newRow("hls in lower case") << QByteArray("#extm3u\n") << "mp4" << "";
        QTest::newRow("concat list") << QByteArray("ffconcat version 1.0\nfile '/x.ts'\n") << "mov" << "";
        // Neither the "ffconcat" header nor any other signature is there; the "file" directive on
        // its own has to be enough.
        QTest::newRow("concat list without its header") << QByteArray("file '../x.mov'\n") << "mov" << "";
        QTest::newRow("dash manifest") << QByteArray("<?xml version=\"1.0\"?><MPD>") << "mp4" << "";
        QTest::newRow("pls playlist") << QByteArray("[playlist]\nFile1=/x.mp3\n") << "mp3" << "";
        QTest::newRow("a bare path") << QByteArray("/home/someone/x.mov\n") << "mov" << "";
    }

    void inputFormats()
    {
        QFETCH(QByteArray, lead);
        QFETCH(QString, ext);
        QFETCH(QString, format);
        // The row's name without spaces and commas becomes part of the ID, so a failing row can be
        // matched to its file. The IDs begin with "if", which puts the files in that folder.
        const QString file = storedFile(_backup, QStringLiteral("if") + QString::fromLatin1(QTest::currentDataTag()).remove(u' ').remove(u','), lead);
        // value_or maps a missing format to the empty string the table uses for it.
        QCOMPARE(ffmpegInputFormat(file, ext).value_or(QString()), format);
    }

    void specialFilesGetNoInputFormat()
    {
#ifdef Q_OS_UNIX
        // The same bytes as an accepted mp4. The positive check that follows shows that extension
        // and folder are fine, so the refusals below come from the kind of file.
        const QString video = storedFile(_backup, QStringLiteral("sf01"), QByteArray("\0\0\0\x20" "ftypisom", 12));
        QCOMPARE(ffmpegInputFormat(video, QStringLiteral("mov")), std::optional<QString>(QStringLiteral("mov")));
        const QString pipe = QFileInfo(video).absolutePath() + QStringLiteral("/sf02");
        // The pipe has no writer, so an ordinary blocking open for reading would wait forever. The
        // kind of file has to be settled before anything is read from it.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ffmpegInputFormat(pipe, QStringLiteral("mov")), std::nullopt);
        // Bounds a slow answer; a blocking open would not even reach this check.
        QVERIFY(clock.elapsed() < 5000);
        const QString link = QFileInfo(video).absolutePath() + QStringLiteral("/sf03");
        // The link is refused although its target is the very video accepted above.
        QVERIFY(QFile::link(video, link));
        QCOMPARE(ffmpegInputFormat(link, QStringLiteral("mov")), std::nullopt);
        QCOMPARE(ffmpegInputFormat(QFileInfo(video).absolutePath(), QStringLiteral("mov")), std::nullopt);
        // This device delivers bytes without end, so a read up to the end would not finish.
        QCOMPARE(ffmpegInputFormat(QStringLiteral("/dev/zero"), QStringLiteral("mov")), std::nullopt);
        // Nothing reaches ffmpeg for a pipe in a stored file's place.
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        QCOMPARE(await(MediaFiles::thumbnail(pipe, QStringLiteral("mov"))), MaybePath());
        QCOMPARE(ff.calls().size(), 0);
#else
        QSKIP("named pipes and links are Unix cases");
#endif
    }

    // A part of a picture decodes upright whatever its stored orientation.
    void partsDecodeUpright_data()
    {
        QTest::addColumn<int>("turn");
        // The values 0 to 7 are the combinations of mirror (1), flip (2) and quarter turn (4).
        // From 4 on, width and height change places.
        for (int t = 0; t < 8; ++t)
            QTest::addRow("orientation %d", t) << t;
    }

    // Decodes one part through readScaled and compares it with the same area of a full decode that
    // Qt turned upright, so Qt serves as the reference for each orientation.
    void partsDecodeUpright()
    {
        QFETCH(int, turn);
        // Four by three blocks of 16 pixels, each with its own red and green: red grows by 60 to
        // the right, green by 90 downwards. The block at column 1, row 0 is (100, 40, 220), so a
        // wrong turn or offset shows up as a wrong colour.
        QImage blocks(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                blocks.setPixel(x, y, qRgb(40 + 60 * (x / 16), 40 + 90 * (y / 16), (x / 16 + y / 16) % 2 ? 220 : 30));
        const QString file = _dir.filePath(QStringLiteral("turned-%1.jpg").arg(turn));
        QImageWriter writer(file, "jpeg");
        // Full quality keeps the compression error well inside the tolerance used below.
        writer.setQuality(100);
        writer.setTransformation(QImageIOHandler::Transformations(turn));
        QVERIFY(writer.write(blocks));
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QImage whole = reader.read();
        QCOMPARE(uprightSize(file), whole.size());
        // The rectangle is in upright coordinates. It ends at 40 both ways, so it fits 64x48 as
        // well as the turned 48x64.
        const QRect part(8, 8, 32, 32);
        const QImage got = readScaled(file, part.size(), part);
        QCOMPARE(got.size(), part.size());
        for (int y = 0; y < 32; y += 16)
            for (int x = 0; x < 32; x += 16) {
                // The samples lie at 8 and 24 within the part, which are 16 and 32 in the whole
                // picture, so four different blocks are compared.
                const QColor a = got.pixelColor(x + 8, y + 8), b = whole.pixelColor(part.x() + x + 8, part.y() + y + 8);
                // A sum below 40 absorbs JPEG rounding, while the block next door differs by 60 in
                // red and 190 in blue, 250 together.
                QVERIFY2(qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40,
                         qPrintable(a.name() + u' ' + b.name()));
            }
        // Fitted inside a smaller box, proportions kept.
        QCOMPARE(readScaled(file, QSize(16, 16), part).size(), QSize(16, 16));
        // The height is the limit in this flat box: the 48 pixel side becomes 10, and the width
        // follows the proportions instead of filling 1000.
        QCOMPARE(readScaled(file, QSize(1000, 10)).height(), 10);
    }

    // Tests the queue by itself, without ffmpeg. acquire runs its callback at once while a slot is
    // free and keeps it otherwise; release passes the slot to the request that came last.
    void slotsServeNewestFirst()
    {
        ThumbnailSlots queue(4);
        QStringList started;
        // `i` is captured by value because a waiting callback runs after its turn of the loop is
        // over.
        for (int i = 1; i <= 6; ++i)
            queue.acquire([&, i] { started << QString::number(i); });
        QCOMPARE(started, (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(queue.waiting(), 2);
        // The freed slot goes straight to request 6, so four stay in use and 5 is left for the
        // next release.
        queue.release();
        QCOMPARE(started.last(), QStringLiteral("6"));
        QCOMPARE(queue.holding(), 4);
        queue.release();
        QCOMPARE(started.last(), QStringLiteral("5"));
        // Nobody waits any more, so this is the first release that lowers the count, from 4 to 3.
        queue.release();
        QCOMPARE(queue.holding(), 3);
    }

    // Shows what remains without a converter: drawable pictures are answered with their own path,
    // audio is copied unchanged, and what would need converting gets an empty answer.
    void withoutFfmpeg()
    {
        useFfmpeg(FfmpegChoice::none());
        const QString jpg = storedFile(_backup, QStringLiteral("aa01"));
        const QString mov = storedFile(_backup, QStringLiteral("aa02"));
        const QString tif = storedFile(_backup, QStringLiteral("aa03"));
        const QString opus = storedFile(_backup, QStringLiteral("aa04"), "opus bytes");
        QCOMPARE(await(MediaFiles::displayable(jpg, QStringLiteral("jpg"))), MaybePath(jpg));
        // The stored bytes are "data", which no JPEG reader accepts, so there is nothing to scale
        // and the answer is the source itself.
        QCOMPARE(await(MediaFiles::thumbnail(jpg, QStringLiteral("jpg"))), MaybePath(jpg));
        QCOMPARE(await(MediaFiles::displayable(tif, QStringLiteral("tiff"))), MaybePath());
        QCOMPARE(await(MediaFiles::thumbnail(mov, QStringLiteral("mov"))), MaybePath());
        const QString played = await(MediaFiles::playable(opus, QStringLiteral("opus")));
        // The name keeps the source's own extension here, where a conversion would have given
        // .m4a.
        QCOMPARE(QFileInfo(played).fileName(), copyOf(opus, ".opus"));
        QCOMPARE(readBytes(played), QByteArray("opus bytes"));
    }

    // Files nothing in the process reads go to ffmpeg.
    void conversionsWithFakeFfmpeg_data()
    {
        // `calls` counts the ffmpeg runs, `groupFirst` says whether the first of them reads the
        // stream group, and `made` whether a copy may be published.
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("groupFirst");
        QTest::addColumn<bool>("made");
        QTest::newRow("first attempt") << "tiff" << QStringList{} << 1 << false << true;
        // The flag breaks the stream group form. A TIFF tries the plain form first, so one call is
        // enough and the flag has no effect.
        QTest::newRow("a picture does not need stream groups") << "tiff" << QStringList{"fail-group"} << 1 << false << true;
        // HEIC starts with the stream group, which fails here, and the plain form then succeeds;
        // that makes two calls and a copy.
        QTest::newRow("tiled picture, stream groups unknown") << "heic" << QStringList{"fail-group"} << 2 << true << true;
        // Exit code 0 is not taken as proof. With no output there, the attempt counts as failed
        // and the second list is tried, with the same result.
        QTest::newRow("exit 0 without a file") << "tiff" << QStringList{"no-output"} << 2 << false << false;
        QTest::newRow("killed half way") << "tiff" << QStringList{"partial"} << 2 << false << false;
    }

    void conversionsWithFakeFfmpeg()
    {
        QFETCH(QString, ext);
        QFETCH(QStringList, flags);
        QFETCH(int, calls);
        QFETCH(bool, groupFirst);
        QFETCH(bool, made);
        FakeFfmpeg ff;
        for (const QString& f : flags)
            ff.set(f);
        useFfmpeg(FfmpegChoice::at(ff.program()));
        // The content "data" has no known signature, so the extension chooses the demuxer.
        // Otherwise a wrong one, or none, would be the reason for a failure.
        const QString tif = storedFile(_backup, QStringLiteral("bb01"));
        const MaybePath answer = await(MediaFiles::displayable(tif, ext));
        QCOMPARE(ff.calls().size(), calls);
        QCOMPARE(ff.calls()[0].contains(QStringLiteral("-filter_complex")), groupFirst);
        for (const QStringList& args : ff.calls()) {
            // ffmpeg must not write to the cache name directly, or another reader could find a
            // half-written picture there.
            QVERIFY(isPartName(args.last()));
            // The ending still has to be .jpg, because ffmpeg chooses the output format by the
            // file name.
            QVERIFY(args.last().endsWith(QLatin1String(".jpg")));
            QCOMPARE(args[args.indexOf("-i") + 1], tif);
        }
        const QString expected = QDir(MediaCache::folderFor(tif)).filePath(copyOf(tif, ".jpg"));
        QCOMPARE(answer, made ? MaybePath(expected) : MaybePath());
        // Answer and disk have to agree: an empty answer beside an existing copy would make a
        // later run use something this run had rejected.
        QCOMPARE(QFileInfo::exists(expected), made);
        QVERIFY(leftovers(MediaCache::keptRoot()).isEmpty());
    }

    void oneAnswerPerPathAndRun()
    {
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString heicLike = storedFile(_backup, QStringLiteral("cc01"));
        const QFuture<MaybePath> first = MediaFiles::displayable(heicLike, QStringLiteral("tiff"));
        // Asked with "jpg" alone this would be answered with the source path. Getting the
        // converted copy shows that the request joined the one already under way for the path,
        // whatever the extension.
        const QFuture<MaybePath> again = MediaFiles::displayable(heicLike, QStringLiteral("jpg"));
        const MaybePath a = await(first);
        QCOMPARE(await(again), a);
        QVERIFY(a && a->endsWith(copyOf(heicLike, ".jpg")));
        QCOMPARE(ff.calls().size(), 1);
        // A failure is remembered too.
        ff.set(QStringLiteral("no-output"));
        const QString other = storedFile(_backup, QStringLiteral("cc02"));
        QCOMPARE(await(MediaFiles::large(other, QStringLiteral("tiff"))), MaybePath());
        QCOMPARE(await(MediaFiles::large(other, QStringLiteral("tiff"))), MaybePath());
        // One run for cc01 and two failed attempts for cc02 make three. The repeated request for
        // cc02 adds none, and large shares the rule with displayable.
        QCOMPARE(ff.calls().size(), 3);
        // A later run reuses the made copy, also without ffmpeg.
        useFfmpeg(FfmpegChoice::none());
        // The reset dropped the remembered answers and there is no converter now, so this path can
        // come only from the copy on disk.
        QCOMPARE(await(MediaFiles::displayable(heicLike, QStringLiteral("tiff"))), a);
    }

    void videoThumbnailFallsBackToFirstFrame()
    {
        FakeFfmpeg ff;
        // The flag makes runs with a seek fail, as happens with a clip that ends before the seek
        // position.
        ff.set(QStringLiteral("fail-seek"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString mov = storedFile(_backup, QStringLiteral("dd01"));
        const MaybePath thumb = await(MediaFiles::thumbnail(mov, QStringLiteral("mov")));
        QVERIFY(thumb);
        QCOMPARE(QFileInfo(*thumb).fileName(), copyOf(mov, ".jpg"));
        // A thumbnail and the displayable copy of one source have the same file name, so the
        // separate folder keeps one from replacing the other.
        QCOMPARE(QFileInfo(*thumb).dir().dirName(), QStringLiteral("thumbs"));
        const auto calls = ff.calls();
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0].contains(QStringLiteral("-ss")));
        QVERIFY(!calls[1].contains(QStringLiteral("-ss")));
    }

    // With "block" set, a run stays alive until its file ID is released, so the test decides when
    // a slot becomes free.
    void fourThumbnailSlotsNewestFirst()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        QList<QFuture<MaybePath>> answers;
        for (int i = 1; i <= 6; ++i)
            answers << MediaFiles::thumbnail(storedFile(_backup, QStringLiteral("ee0%1").arg(i)), QStringLiteral("mov"));
        QVERIFY(ff.waitForCalls(4));
        // Four calls have been seen at this point; the pause gives a fifth, if one were started
        // wrongly, time to appear in the log.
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
        // ee06 was asked for last and overtakes ee05, which has waited longer.
        QCOMPARE(ff.inputs().last(), QStringLiteral("ee06"));
        // A release may come before the run it is meant for: ee05 may not have started yet, and it
        // will then pass without blocking.
        for (int i = 2; i <= 6; ++i)
            ff.release(QStringLiteral("ee0%1").arg(i));
        for (const auto& a : answers)
            QVERIFY(await(a));
        // Five runs were logged before, at positions 0 to 4, so the list from position 5 on must
        // hold ee05 and nothing else.
        QCOMPARE(ff.inputs().mid(5), QStringList{"ee05"});
        QCOMPARE(MediaFiles::convertingThumbnails(), 0);
    }

    // Four videos whose ffmpeg never ends (nor answers the request to terminate) hold the four slots
    // only until their deadline: they are killed, leave no part file and are not previewable, and
    // the videos asked after them get their thumbnails.
    void aStalledConversionFreesItsSlotAtItsDeadline()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        ff.set(QStringLiteral("ignore-term"));
        // Released in advance, so these two finish as soon as they get a slot. Their waiting time
        // is then due to the stalled four.
        ff.release(QStringLiteral("st05"));
        ff.release(QStringLiteral("st06"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        QElapsedTimer clock;
        clock.start();
        QList<QFuture<MaybePath>> stalled, later;
        for (int i = 1; i <= 4; ++i)
            stalled << MediaFiles::thumbnail(storedFile(_backup, QStringLiteral("st0%1").arg(i)), QStringLiteral("mov"));
        QVERIFY(ff.waitForCalls(4));
        for (int i = 5; i <= 6; ++i)
            later << MediaFiles::thumbnail(storedFile(_backup, QStringLiteral("st0%1").arg(i)), QStringLiteral("mp4"));
        QCOMPARE(MediaFiles::waitingThumbnails(), 2);
        // Read while the four stalled runs are the ones logged; later the list would also hold the
        // two that finish normally.
        const QList<qint64> stalledPids = ff.pids();
        for (const auto& a : later)
            QVERIFY(await(a, 4 * kThumbnailDeadlineMs));
        // Both later videos need a slot that the stalled ones hold. Finishing sooner than one
        // deadline would mean that more than four ran together or that a run was ended early.
        QVERIFY2(clock.elapsed() >= kThumbnailDeadlineMs, qPrintable(QString::number(clock.elapsed())));
        // Their answers may still be on their way when the later ones have come.
        for (const auto& a : stalled)
            QCOMPARE(await(a, 4 * kThumbnailDeadlineMs), MaybePath());
        // One attempt each: a run ended at its deadline is not tried again.
        QStringList inputs = ff.inputs();
        inputs.sort();
        QCOMPARE(inputs, (QStringList{"st01", "st02", "st03", "st04", "st05", "st06"}));
        QCOMPARE(MediaFiles::convertingThumbnails(), 0);
        QVERIFY(leftovers(MediaCache::keptRoot()).isEmpty());
#ifdef Q_OS_LINUX
        // A killed child has either left /proc or remains as a zombie, state Z, until its exit
        // status is collected. In both cases it no longer runs.
        for (qint64 pid : stalledPids.mid(0, 4))
            QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/%1/cmdline").arg(pid)) ||
                         readBytes(QStringLiteral("/proc/%1/stat").arg(pid)).contains(") Z "),
                     qPrintable(QString::number(pid)));
#endif
    }

    // A thumbnail that arrives after the grid that asked for it is gone is dropped, not delivered.
    void aGridDeletedWhileItsThumbnailConvertsIsLeftAlone()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString mov = storedFile(_backup, QStringLiteral("gg01"));
        auto* grid = new tw::photos::PhotoThumbnails();
        QSignalSpy changed(grid, &tw::photos::PhotoThumbnails::changed);
        // Starts the request whose answer the grid will no longer be there to receive.
        grid->want({{mov, QStringLiteral("mov")}});
        QVERIFY(ff.waitForCalls(1));
        delete grid;
        ff.release(QStringLiteral("gg01"));
        // The request for the same path joins the running conversion. Awaiting it proves that the
        // result did arrive after the grid was gone.
        QVERIFY(await(MediaFiles::thumbnail(mov, QStringLiteral("mov"))));
        // Runs the event loop a little longer, so that a delivery still queued there would happen
        // before the spy is read.
        QTest::qWait(50);
        QCOMPARE(changed.size(), 0);
    }

    // Pictures Qt reads are scaled here, at ffmpeg's sizes; ffmpeg takes videos and what nothing else reads.
    void picturesAreScaledInProcess_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("calls");
        // The longer side becomes 360, a factor of 0.225, which takes 1200 to 270.
        QTest::newRow("4:3 JPEG") << jpegBytes({1600, 1200}, Qt::red) << "jpg" << QSize(360, 270) << 0;
        // The factor is 0.1875, and 1080 times that is 202.5, rounded up to 203.
        QTest::newRow("16:9 JPEG") << jpegBytes({1920, 1080}, Qt::red) << "jpg" << QSize(360, 203) << 0;
        // Stored as 800x600 and upright as 600x800, so the height is the longer side: 360 high and
        // 270 wide. Scaling the stored orientation would give 360x270.
        QTest::newRow("turned JPEG") << jpegBytes({800, 600}, Qt::red, QImageIOHandler::TransformationRotate90) << "jpg"
                                     << QSize(270, 360) << 0;
        QTest::newRow("small PNG") << pngBytes({200, 100}) << "png" << QSize(200, 100) << 0;
        // The source holds no picture at all, so 64x48 is the size of what the fake wrote. It also
        // shows that ffmpeg's output was used.
        QTest::newRow("video") << QByteArray("mov") << "mov" << QSize(64, 48) << 1;
        QTest::newRow("picture nothing here reads") << QByteArray("II*") << "tiff" << QSize(64, 48) << 1;
    }

    void picturesAreScaledInProcess()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, ext);
        QFETCH(QSize, size);
        QFETCH(int, calls);
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString source = storedFile(_backup, QStringLiteral("mm01"), bytes);
        const MaybePath thumb = await(MediaFiles::thumbnail(source, ext));
        QVERIFY(thumb);
        QCOMPARE(QFileInfo(*thumb).fileName(), copyOf(source, ".jpg"));
        // The thumbnail is a JPEG for each row, also where the source is a PNG.
        QCOMPARE(QImageReader(*thumb).format(), QByteArray("jpeg"));
        QCOMPARE(QImage(*thumb).size(), size);
        QCOMPARE(ff.calls().size(), calls);
        QVERIFY(leftovers(MediaCache::keptRoot()).isEmpty());
    }

    // With a busy thread beside every core (twice over), thumbnails are made by threads that run
    // as the window's does: giving way there would give way to every other program too.
    void aBusyMachineLeavesTheThumbnailThreadsTheirTurn()
    {
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        // hardware_concurrency may return 0 when the number is unknown. No busy threads are
        // started then, and what remains is the check of the priorities.
        const int cores = int(std::thread::hardware_concurrency());
        std::atomic<bool> stop = false;
        std::vector<std::thread> busy;
        for (int i = 0; i < 2 * cores; ++i)
            busy.emplace_back([&] {
                // Spins on purpose instead of sleeping, so the thread keeps claiming a core until
                // `stop` is set.
                while (!stop)
                    ;
            });
        QThread::msleep(60);
        // The nice values (field 19 of a thread's stat) of this process's threads, read over and
        // over while the thumbnails are made: none may be above the process's own.
        const int own = getpriority(PRIO_PROCESS, 0);
        std::atomic<int> highest = own;
        std::atomic<int> seen = 0;
        std::thread watch([&] {
            while (!stop) {
                // Linux lists one folder per thread here, so threads that start later are met in a
                // later pass.
                QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
                while (tasks.hasNext()) {
                    QFile stat(tasks.next() + QStringLiteral("/stat"));
                    // A thread can end between the listing and this open; its file is gone then
                    // and the entry is skipped.
                    if (!stat.open(QIODevice::ReadOnly))
                        continue;
                    const QByteArray line = stat.readAll();
                    // The thread's name stands in brackets and may itself hold spaces or brackets,
                    // so splitting starts behind the last one. Element 0 is then field 3 of the
                    // line, and field 19 is element 16.
                    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
                    if (fields.size() > 17) {
                        // Reading and storing are two steps, but this thread alone writes
                        // `highest`, so no update can get lost.
                        highest = std::max(highest.load(), fields[16].toInt());
                        ++seen;
                    }
                }
            }
        });
        QList<QFuture<MaybePath>> made;
        for (int i = 0; i < 8; ++i)
            made << MediaFiles::thumbnail(storedFile(_backup, QStringLiteral("bb0%1").arg(i), jpegBytes({2400, 1800}, Qt::blue)),
                                          QStringLiteral("jpg"));
        bool all = true;
        // await stands left of the &&, so each future is waited for even after one has failed, and
        // no work is still running when the helper threads are stopped.
        for (QFuture<MaybePath>& f : made)
            all = await(f, 20000).has_value() && all;
        // Has to come before the joins: both kinds of helper thread loop until they see it.
        stop = true;
        watch.join();
        for (std::thread& t : busy)
            t.join();
        // The checks wait until the threads are joined. A failing QVERIFY returns at once, and
        // destroying a std::thread that is still joinable ends the program.
        QVERIFY(all);
        // Without samples `highest` would still equal its starting value and the comparison below
        // would pass without having tested anything.
        QVERIFY(seen > 1);
        QCOMPARE(highest.load(), own);
    }

    // A photo is scaled on the thumbnail threads, not behind videos that hold every slot; its
    // picture comes from memory and its file is made too.
    void photosDoNotWaitForVideoSlots()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        QList<QFuture<MaybePath>> videos;
        // Five videos for four slots: four block and one waits, so a photo that needed a slot
        // would have to queue as well.
        for (int i = 1; i <= 5; ++i)
            videos << MediaFiles::thumbnail(storedFile(_backup, QStringLiteral("pp0%1").arg(i)), QStringLiteral("mov"));
        QVERIFY(ff.waitForCalls(4));
        const QString photo = storedFile(_backup, QStringLiteral("pq01"), jpegBytes({1600, 1200}, Qt::red));
        // Fitted into the box with its proportions kept: 1600x1200 becomes 300x225.
        QCOMPARE(await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {300, 300}), 5000).size(),
                 QSize(300, 225));
        const MaybePath file = await(MediaFiles::thumbnail(photo, QStringLiteral("jpg")), 5000);
        QVERIFY(file);
        QCOMPARE(QFileInfo(*file).fileName(), copyOf(photo, ".jpg"));
        QCOMPARE(QImage(*file).size(), QSize(360, 270));
        // The same four and one as before the photo was asked for, so it neither took a slot nor
        // joined the queue.
        QCOMPARE(MediaFiles::convertingThumbnails(), 4);
        QCOMPARE(MediaFiles::waitingThumbnails(), 1);
        for (int i = 1; i <= 5; ++i)
            ff.release(QStringLiteral("pp0%1").arg(i));
        for (const auto& v : videos)
            QVERIFY(await(v));
        // Asked again, the picture is decoded from the file made.
        QCOMPARE(await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {180, 180})).size(), QSize(180, 135));
    }

    // A grid's picture covers its tile: the photo's centre, cropped to the tile and scaled to its
    // device pixels, from memory first and from the file after; the file keeps the thumbnail's size.
    void aTilesPictureIsThePhotosCentreAtTheTilesSize()
    {
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        // Blue bands left and right of a red square: a crop leaves them out, a stretch would not.
        QImage banded(QSize(1600, 1200), QImage::Format_RGB32);
        banded.fill(Qt::blue);
        // The middle square of a 1600x1200 picture is 1200 wide and runs from x = 200 to 1399,
        // exactly the part painted red here. A square tile therefore shows no blue when the crop
        // is centred.
        for (int y = 0; y < banded.height(); ++y)
            for (int x = 200; x < 1400; ++x)
                banded.setPixel(x, y, qRgb(255, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        banded.save(&buffer, "JPEG", 95);
        const QString photo = storedFile(_backup, QStringLiteral("tc01"), bytes);
        // The sample points are one pixel inside the edges, since scaling and JPEG may mix colours
        // right at a border. The limits leave room for compression but not for a blue band.
        auto onlyRed = [](const QImage& image) {
            for (const QPoint p : {QPoint(1, 1), QPoint(image.width() - 2, image.height() / 2), QPoint(image.width() / 2, 1)})
                if (QColor c = image.pixelColor(p); c.red() < 200 || c.blue() > 60)
                    return false;
            return true;
        };
        // Cover fills the whole box and cuts off the rest. The default used in
        // photosDoNotWaitForVideoSlots fits the picture inside and would give 150x113 here.
        const QImage fromMemory =
            await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {150, 150}, BoxFit::Cover), 5000);
        QCOMPARE(fromMemory.size(), QSize(150, 150));
        QVERIFY(onlyRed(fromMemory));
        const MaybePath file = await(MediaFiles::thumbnail(photo, QStringLiteral("jpg")), 5000);
        QVERIFY(file);
        // The file keeps the whole photo, blue bands included, so tiles of another shape or size
        // can be cut from it later.
        QCOMPARE(QImage(*file).size(), QSize(360, 270));
        // The middle 270x270 of the 360x270 file is still larger than the tile, so this needs no
        // second look at the large original.
        const QImage fromFile =
            await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {100, 100}, BoxFit::Cover), 5000);
        QCOMPARE(fromFile.size(), QSize(100, 100));
        QVERIFY(onlyRed(fromFile));

        // The grid's thumbnails: a picture made for another tile size stays until it comes again.
        tw::photos::PhotoThumbnails thumbs;
        thumbs.coverTiles({120, 120});
        thumbs.want({{photo, QStringLiteral("jpg")}});
        QTRY_VERIFY(thumbs.image(photo));
        QCOMPARE(thumbs.image(photo)->size(), QSize(120, 120));
        // Changing the tile size by itself decodes nothing: the old 120 pixel picture stays
        // available, so the tile does not go blank, until want asks for the photo again.
        thumbs.coverTiles({90, 90});
        QCOMPARE(thumbs.image(photo)->size(), QSize(120, 120));
        thumbs.want({{photo, QStringLiteral("jpg")}});
        QTRY_COMPARE(thumbs.image(photo)->size(), QSize(90, 90));
    }

    // The grid asks no more than the slots serve, so its thumbnails come in the order it wants them.
    void theGridIsServedInTheOrderWanted()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        tw::photos::PhotoThumbnails thumbs;
        // The order of this list is the order in which the thumbnails are wanted.
        std::vector<tw::photos::PhotoThumbnails::Wanted> wanted;
        for (int i = 1; i <= 9; ++i)
            wanted.push_back({storedFile(_backup, QStringLiteral("ll0%1").arg(i)), QStringLiteral("mov")});
        thumbs.want(wanted);
        QVERIFY(ff.waitForCalls(4));
        QTest::qWait(150);
        QStringList started = ff.inputs();
        started.sort();
        QCOMPARE(started, (QStringList{"ll01", "ll02", "ll03", "ll04"}));
        ff.release(QStringLiteral("ll01"));
        QVERIFY(ff.waitForCalls(5));
        // The slots serve the newest waiting request first, so had ll05 and ll06 both been
        // waiting, ll06 would have come now. The grid must hold the rest of its list back for this
        // order to come out.
        QCOMPARE(ff.inputs().last(), QStringLiteral("ll05"));
        // Scrolled on: the one already waiting for a slot goes on; what is no longer wanted is not
        // asked for.
        thumbs.want({wanted[8]});
        ff.release(QStringLiteral("ll02"));
        QVERIFY(ff.waitForCalls(6));
        // ll06 was handed over before the list changed, and such a request is not withdrawn.
        QCOMPARE(ff.inputs().last(), QStringLiteral("ll06"));
        ff.release(QStringLiteral("ll03"));
        QVERIFY(ff.waitForCalls(7));
        // ll07 and ll08 were still held by the grid when the new list replaced the old one, so
        // ll09 is next.
        QCOMPARE(ff.inputs().last(), QStringLiteral("ll09"));
        for (int i = 4; i <= 9; ++i)
            ff.release(QStringLiteral("ll0%1").arg(i));
        QTRY_COMPARE(MediaFiles::convertingThumbnails(), 0);
        QTest::qWait(100);
        // ll01 to ll06 and ll09 make seven. ll07 and ll08 are released above as well, but no run
        // was started for them.
        QCOMPARE(ff.calls().size(), 7);
    }

    // Every tile in view is handed over at once, more than the bound of those beyond it, so the
    // threads never wait for the UI thread within a screen; the rest waits for answers.
    void theTilesInViewAreAskedTogether()
    {
        useFfmpeg(FfmpegChoice::none());
        const QByteArray bytes = jpegBytes({64, 48}, Qt::green);
        tw::photos::PhotoThumbnails thumbs;
        std::vector<tw::photos::PhotoThumbnails::Wanted> wanted;
        // Eight more than the bound, so the tiles in view cannot be asked for together if the
        // bound is applied to them too.
        const int inView = tw::photos::PhotoThumbnails::kRequests + 8;
        // The number is padded to two digits, giving mv00, mv01 and so on. The last member of an
        // entry says whether its tile is in view.
        for (int i = 0; i < inView + 10; ++i)
            wanted.push_back({storedFile(_backup, QStringLiteral("mv%1").arg(i, 2, 10, QLatin1Char('0')), bytes),
                              QStringLiteral("jpg"), i < inView});
        thumbs.want(wanted);
        // A tile in view is asked for, or its picture came already; a picture decoded while its answer
        // still waits for this thread counts as both.
        const auto came = std::count_if(wanted.begin(), wanted.begin() + inView, [&](const auto& w) { return thumbs.holds(w.path); });
        // The two sides together pin the number: not more than the tiles in view are being asked
        // for, and none of those tiles is left out.
        QVERIFY2(thumbs.asking() <= inView && thumbs.asking() + int(came) >= inView,
                 qPrintable(QStringLiteral("%1 asked, %2 came").arg(thumbs.asking()).arg(came)));
        // Beyond the view a request goes out only while fewer than kRequests answers are awaited: none
        // while nothing has come, then one for each answer known at once past the first inView -
        // kRequests.
        const auto answered = std::count_if(wanted.begin(), wanted.end(),
                                            [&](const auto& w) { return thumbs.holds(w.path) || thumbs.hasNone(w.path); });
        const int beyond = int(wanted.size()) - inView;
        // What is not in the queue any more was handed over; with 4 of the 10 still queued, 6 have
        // gone out.
        const int handedBeyond = beyond - thumbs.queued();
        // The difference inView - kRequests is 8, so 8 answers allow no request beyond the view
        // and 11 answers allow 3.
        QVERIFY2(handedBeyond <= std::max(0, int(answered) - (inView - tw::photos::PhotoThumbnails::kRequests)),
                 qPrintable(QStringLiteral("%1 beyond the view asked, %2 answered").arg(handedBeyond).arg(answered)));
        // QTRY_VERIFY runs the event loop, through which the answers reach the grid and let it
        // send the queued rest.
        QTRY_VERIFY(thumbs.asking() == 0 && thumbs.queued() == 0);
        for (const auto& w : wanted)
            QVERIFY(thumbs.holds(w.path));
    }

    // A newer backup of the phone keeps the file IDs but stores other files: the copies follow.
    void aSourceReplacedInTheBackupIsCopiedAgain()
    {
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString photo = storedFile(_backup, QStringLiteral("kk01"), jpegBytes({800, 600}, Qt::red));
        const QString pdf = storedFile(_backup, QStringLiteral("kk02"), "%PDF one");
        const MaybePath thumb = await(MediaFiles::thumbnail(photo, QStringLiteral("jpg")));
        const QString copy = await(MediaFiles::withExt(pdf, QStringLiteral("pdf")));
        QVERIFY(thumb);
        QVERIFY(QImage(*thumb).pixelColor(5, 5).red() > 200);
        // Another size for the photo; the same size and a later time for the document.
        writeBytes(photo, jpegBytes({400, 300}, Qt::blue));
        writeBytes(pdf, "%PDF two");
        {
            // Both texts are eight bytes long, so the time is the one thing that differs. Setting
            // it 90 seconds ahead makes the difference certain even where the file system keeps
            // coarse times, and setFileTime needs an open file.
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(90), QFileDevice::FileModificationTime));
        }
        // Answers are kept for the length of a run, so a new one has to begin before the replaced
        // sources are looked at again.
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const MaybePath again = await(MediaFiles::thumbnail(photo, QStringLiteral("jpg")));
        QVERIFY(again && *again != *thumb);
        QVERIFY(QImage(*again).pixelColor(5, 5).blue() > 200);
        const QString copyAgain = await(MediaFiles::withExt(pdf, QStringLiteral("pdf")));
        QVERIFY(copyAgain != copy);
        QCOMPARE(readBytes(copyAgain), QByteArray("%PDF two"));
        // Unchanged, they are used as they are.
        useFfmpeg(FfmpegChoice::at(ff.program()));
        // Comparing the time as well as the path would reveal a copy rewritten under the same
        // name.
        const QDateTime made = QFileInfo(*again).lastModified();
        QCOMPARE(await(MediaFiles::thumbnail(photo, QStringLiteral("jpg"))), again);
        QCOMPARE(QFileInfo(*again).lastModified(), made);
        // The photo is scaled in the process and the document merely copied, so ffmpeg has no part
        // in this test.
        QCOMPARE(ff.calls().size(), 0);
    }

    void playableAudio()
    {
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString opus = storedFile(_backup, QStringLiteral("ff01"));
        const QString played = await(MediaFiles::playable(opus, QStringLiteral("opus")));
        QCOMPARE(QFileInfo(played).fileName(), copyOf(opus, ".m4a"));
        QCOMPARE(ff.calls().size(), 1);
        // The first sixteen arguments are compared; the seventeenth is the output path, which is a
        // temporary name.
        QCOMPARE(ff.calls()[0].mid(0, 16),
                 (QStringList{"-v", "error", "-y", "-protocol_whitelist", "file", "-format_whitelist", "ogg", "-f", "ogg",
                              "-i", opus, "-vn", "-c:a", "aac", "-b:a", "96k"}));
        // A failed conversion falls back to a copy with its own extension.
        ff.setExitCode(1);
        const QString other = storedFile(_backup, QStringLiteral("ff02"), "amr");
        QCOMPARE(QFileInfo(await(MediaFiles::playable(other, QStringLiteral("amr")))).fileName(), copyOf(other, ".amr"));
        // WAV is copied once and reused.
        const QString wav = storedFile(_backup, QStringLiteral("ff03"), "RIFF");
        const QString copy = await(MediaFiles::playable(wav, QStringLiteral("wav")));
        QCOMPARE(QFileInfo(copy).fileName(), copyOf(wav, ".wav"));
        const QDateTime made = QFileInfo(copy).lastModified();
        ProcessServices::reset();
        // Gives a second copy a noticeably later time, so that the comparison of times below could
        // tell it from the first.
        QTest::qWait(20);
        QCOMPARE(await(MediaFiles::playable(wav, QStringLiteral("wav"))), copy);
        QCOMPARE(QFileInfo(copy).lastModified(), made);
        // One run for the Opus file and one for the failed AMR file, as audio is tried just once.
        // The WAV file needs none.
        QCOMPARE(ff.calls().size(), 2);
    }

    void openingHandsACopyOrReveals()
    {
        // Records what would be opened or revealed, so no outside program is started by the test.
        RecordingLauncher launcher;
        useFfmpeg(FfmpegChoice::none());
        const QString pdf = storedFile(_backup, QStringLiteral("gg01"), "%PDF");
        const QString copy = await(MediaFiles::open(pdf, QStringLiteral("pdf")));
        QCOMPARE(QFileInfo(copy).fileName(), copyOf(pdf, ".pdf"));
        // The second opening launches again but hands out the copy that is already there.
        QCOMPARE(await(MediaFiles::open(pdf, QStringLiteral("pdf"))), copy);
        QCOMPARE(launcher.opened, (QStringList{copy, copy}));
        const QString exe = storedFile(_backup, QStringLiteral("gg02"), "MZ");
        const QString shown = await(MediaFiles::open(exe, QStringLiteral("exe")));
        QCOMPARE(launcher.revealed, QStringList{shown});
        QCOMPARE(launcher.opened.size(), 2);
        const QString odd = storedFile(_backup, QStringLiteral("gg03"), "x");
        const QString oddCopy = await(MediaFiles::open(odd, QStringLiteral("..\\..\\x")));
        // An extension with separators is dropped from the name altogether. The copy therefore
        // lies next to the PDF's and not in a folder further up, and it is revealed, not opened.
        QCOMPARE(QFileInfo(oddCopy).fileName(), copyOf(odd, ""));
        QCOMPARE(QFileInfo(oddCopy).absolutePath(), QFileInfo(copy).absolutePath());
        QCOMPARE(launcher.revealed.size(), 2);
    }

    void audioHandOff_data()
    {
        // `launched` is the ending the copy must have, and `revealed` tells which of the
        // launcher's two lists should receive it.
        QTest::addColumn<bool>("ffmpeg");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<bool>("revealed");
        QTest::newRow("opus with ffmpeg") << true << "opus" << ".m4a" << false;
        QTest::newRow("opus without") << false << "opus" << ".opus" << false;
        QTest::newRow("wav") << true << "wav" << ".wav" << false;
        // Coming in through the audio controls does not exempt a file from the rule for scripts.
        QTest::newRow("a script posing as audio") << false << "vbs" << ".vbs" << true;
    }

    void audioHandOff()
    {
        QFETCH(bool, ffmpeg);
        QFETCH(QString, ext);
        QFETCH(QString, launched);
        QFETCH(bool, revealed);
        FakeFfmpeg ff;
        useFfmpeg(ffmpeg ? FfmpegChoice::at(ff.program()) : FfmpegChoice::none());
        RecordingLauncher launcher;
        const QString voice = storedFile(_backup, QStringLiteral("jj01"));
        AudioController& audio = AudioController::instance();
        QSignalSpy changed(&audio, &AudioController::changed);
        await(audio.toggle(voice, ext));
        // The second toggle hands the same copy out again. It does not act as a pause, because the
        // controller plays nothing itself here.
        await(audio.toggle(voice, ext));
        const QStringList& got = revealed ? launcher.revealed : launcher.opened;
        QCOMPARE(got.size(), 2);
        QCOMPARE(QFileInfo(got[0]).fileName(), copyOf(voice, launched));
        QCOMPARE(got[1], got[0]);
        QVERIFY((revealed ? launcher.opened : launcher.revealed).isEmpty());
        // Two toggles cost one conversion at most, and none where the file is copied as it is.
        QCOMPARE(ff.calls().size(), ffmpeg && ext == QLatin1String("opus") ? 1 : 0);
        // Handing a file to another program leaves the controller's own state as it was, so no
        // signal is due; stop below emits one even though nothing was playing.
        QCOMPARE(changed.size(), 0);
        audio.stop();
        QCOMPARE(changed.size(), 1);
    }

    // A full disk under the media cache (a real one when a tmpfs can be mounted, else a file size
    // limit): the grid's pictures still come from memory, no copy is published, and the next run
    // makes every copy and draws every tile.
    void aFullDiskPublishesNoCopy_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("file size limit") << false;
        QTest::newRow("full tmpfs") << true;
    }

    void aFullDiskPublishesNoCopy()
    {
        QFETCH(bool, tmpfs);
        std::unique_ptr<SmallTmpfs> disk;
        if (tmpfs) {
            // The small disk is mounted over the cache folder alone. The backup stays on the
            // ordinary disk, so reading the sources is not affected by the shortage.
            disk = std::make_unique<SmallTmpfs>(MediaCache::keptRoot(), 256 * 1024);
            if (!disk->mounted())
                QSKIP("no tmpfs can be mounted here");
        }
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        QStringList photos;
        for (int i = 1; i <= 4; ++i)
            photos << storedFile(_backup, QStringLiteral("fd0%1").arg(i), jpegBytes({800, 600}, Qt::red));
        const QString pdf = storedFile(_backup, QStringLiteral("fd05"), "%PDF whole");
        {
            // The block limits the shortage: the file size limit or the filler is gone at its
            // closing brace, and the rest of the test has room again.
            std::optional<FileSizeLimit> limit;
            QString filler;
            if (disk)
                filler = disk->fill();
            else
                limit.emplace(0);
            // Runs also when a QVERIFY returns early, so the disk does not stay full. Declared
            // after `filler`, it is destroyed first and can still read the name.
            const auto roomAgain = qScopeGuard([&] {
                if (!filler.isEmpty())
                    QFile::remove(filler);
            });
            for (const QString& photo : photos) {
                QVERIFY(!await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {150, 150}, BoxFit::Cover)).isNull());
                QVERIFY(!await(MediaFiles::thumbnail(photo, QStringLiteral("jpg"))));
            }
            bool copied = true;
            // withExt returns a plain path and has no empty answer to give, so a failed copy shows
            // itself as an exception.
            try {
                await(MediaFiles::withExt(pdf, QStringLiteral("pdf")));
            } catch (const std::exception&) {
                copied = false;
            }
            QVERIFY(!copied);
        }
        const QString root = MediaCache::keptRoot();
        // A name may exist after the failures, but not with nothing in it, since a later run could
        // take it for a finished copy.
        for (const QString& file : filesUnder(root))
            QVERIFY2(QFileInfo(QDir(root).filePath(file)).size() > 0, qPrintable(file));
        QVERIFY(leftovers(root).isEmpty());

        // Failures are remembered for the length of a run, so without a new one the photos would
        // go on being answered with nothing.
        useFfmpeg(FfmpegChoice::at(ff.program()));
        for (const QString& photo : photos) {
            QCOMPARE(await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {150, 150}, BoxFit::Cover)).size(),
                     QSize(150, 150));
            const MaybePath file = await(MediaFiles::thumbnail(photo, QStringLiteral("jpg")));
            QVERIFY(file);
            QCOMPARE(QImage(*file).size(), QSize(360, 270));
        }
        QCOMPARE(readBytes(await(MediaFiles::withExt(pdf, QStringLiteral("pdf")))), QByteArray("%PDF whole"));
    }

    // An entry a full disk or a killed run left (empty, or cut before its end) counts as absent:
    // the tile is drawn and the entry made again.
    void aBrokenEntryIsMadeAgain_data()
    {
        // `left` is what lies under the thumbnail's name before the first request is made.
        QTest::addColumn<QByteArray>("left");
        // Blue, while the source is red, so the colour tells whether a picture came from the old
        // entry or was made again.
        const QByteArray whole = jpegBytes({360, 270}, Qt::blue);
        QTest::newRow("empty") << QByteArray();
        // The beginning is intact and half of the data is missing, so a check of the file's start
        // alone would accept it.
        QTest::newRow("cut") << whole.left(whole.size() / 2);
        QTest::newRow("not a picture") << QByteArray("\0\0\0\0\0\0");
    }

    void aBrokenEntryIsMadeAgain()
    {
        QFETCH(QByteArray, left);
        FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString photo = storedFile(_backup, QStringLiteral("be01"), jpegBytes({800, 600}, Qt::red));
        // Worked out after the source was written, as the name depends on the source's state; with
        // another name the planted entry would not be found at all.
        const QString entry = QDir(MediaCache::folderFor(photo)).filePath(QStringLiteral("thumbs/") + copyOf(photo, ".jpg"));
        writeBytes(entry, left);
        const QImage tile = await(MediaFiles::thumbnailPicture(photo, QStringLiteral("jpg"), {150, 150}, BoxFit::Cover));
        QCOMPARE(tile.size(), QSize(150, 150));
        // Looks at the centre of the 150x150 tile: red means the photo was decoded and the planted
        // picture was not used.
        QVERIFY(tile.pixelColor(75, 75).red() > 200);
        QCOMPARE(await(MediaFiles::thumbnail(photo, QStringLiteral("jpg"))), MaybePath(entry));
        QVERIFY(MediaCache::isWhole(entry));
        QVERIFY(QImage(entry).pixelColor(5, 5).red() > 200);
    }

    // ffmpeg that exits 0 leaving part of its file (a full disk it did not report): not published.
    void aConverterThatLeavesPartOfItsFileIsNotPublished()
    {
        FakeFfmpeg ff;
        ff.set(QStringLiteral("write-first"));
        ff.set(QStringLiteral("no-output"));
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString mov = storedFile(_backup, QStringLiteral("cf01"));
        QVERIFY(!await(MediaFiles::thumbnail(mov, QStringLiteral("mov"))));
        // The attempt with the seek and the one without it were both made and both rejected.
        QCOMPARE(ff.calls().size(), 2);
        // The folder has to be completely empty: neither a published thumbnail nor a part file may
        // remain.
        QCOMPARE(filesUnder(QDir(MediaCache::folderFor(mov)).filePath(QStringLiteral("thumbs"))), QStringList());
    }

    void eachBackupHasItsOwnCopies()
    {
        useFfmpeg(FfmpegChoice::none());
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
        useFfmpeg(FfmpegChoice::none());
        const QString root = BackupCrypto::root();
        // Comes before the first file is stored, so that nothing decrypted is written before the
        // folder is private.
        DecryptedCache::ensurePrivateRoot(root);
        const QString decrypted = storedFile(QDir(root).filePath("backup-12345678"), QStringLiteral("ii01"), "secret");
        const QString copy = await(MediaFiles::withExt(decrypted, QStringLiteral("pdf")));
        // A copy of a decrypted file must stay under the same root as its source. In the kept
        // cache its plain content would outlive the purge below.
        QVERIFY2(DecryptedCache::isInside(copy, root), qPrintable(copy));
        QVERIFY(!DecryptedCache::isInside(copy, MediaCache::keptRoot()));
        QCOMPARE(readBytes(copy), QByteArray("secret"));
        // Clears the root with the copies in it, so no list of copies has to be kept elsewhere for
        // this.
        BackupCrypto::purge();
        QVERIFY(!QFileInfo::exists(copy));
    }
};

// Runs on a QCoreApplication and needs no display, as QImage and its readers work without a window
// system. The .moc include is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMediaFiles)
#include "tst_media_files.moc"
