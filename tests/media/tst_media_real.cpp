// Conversions with Debian's real ffmpeg and libheif on inputs the test makes itself.
#include "media/HeifImage.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "services/ProcessServices.h"
#include "support/HeifFixture.h"
#include "support/MediaTestKit.h"

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace tw;
using namespace tw::media;
using namespace tw::test;

namespace {

// True only if ffmpeg finished within a minute, did not crash and returned 0. With -y an existing
// output is overwritten and not asked about.
bool runFfmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The output options strip section marks and keys, so the codec query gives "aac" and not
// "codec_name=aac". A failed start gives an empty string, which then fails the caller's
// comparison.
QString probe(const QString& file, const QString& entry)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", file});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Gives an invalid size for a file that cannot be read as an image, so comparing with an expected
// size also proves that the file is a picture.
QSize imageSize(const QString& path)
{
    return QImageReader(path).size();
}

// Whether a file was opened or read since the watch began.
class OpenWatch {
public:
    explicit OpenWatch(const QString& file)
    {
#ifdef Q_OS_LINUX
        // Non-blocking, so that opened() can empty the queue and return when nothing has happened.
        // Close-on-exec keeps the ffmpeg processes started during the watch from inheriting the
        // descriptor.
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0)
            _watch = inotify_add_watch(_fd, QFile::encodeName(file).constData(), IN_OPEN | IN_ACCESS);
#else
        Q_UNUSED(file);
#endif
    }
    ~OpenWatch()
    {
#ifdef Q_OS_LINUX
        // Closing the inotify descriptor also drops its watch.
        if (_fd >= 0)
            close(_fd);
#endif
    }
    // False when the watch could not be set, and outside Linux, where none is made. Tests check it
    // first, so that a missing watch is not taken for a file nobody opened.
    bool works() const { return _watch >= 0; }
    bool opened()
    {
#ifdef Q_OS_LINUX
        // Must hold at least one whole event, or read fails and the event goes unnoticed.
        char events[4096];
        // Reading removes the events from the queue, so the answer is kept in _seen and stays true
        // on later calls.
        while (read(_fd, events, sizeof events) > 0)
            _seen = true;
#endif
        return _seen;
    }

private:
    int _fd = -1;
    int _watch = -1;
    bool _seen = false;
};

}

class TestMediaReal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;

    // Files lie in a folder named by the first two characters of their id and have no extension:
    // "b2clip" becomes backup/b2/b2clip. The folder is not created here; whoever writes the file
    // must have made it.
    QString stored(const QString& id) const { return _dir.filePath(QStringLiteral("backup/") + id.left(2) + u'/' + id); }

private slots:
    void initTestCase()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        // A skip in initTestCase skips the tests of the whole class, so they can rely on ffmpeg
        // and on the files made below.
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        ProcessServices::reset({.ffmpeg = FfmpegChoice::at(ffmpeg)});
        QDir().mkpath(_dir.filePath("backup/a1"));
        QDir().mkpath(_dir.filePath("backup/b2"));
        QDir().mkpath(_dir.filePath("backup/c3"));
        QDir().mkpath(_dir.filePath("backup/d4"));
        // The output format is named in each of these calls because stored files have no extension
        // from which ffmpeg could choose one.
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=4000x3000:rate=1", "-frames:v", "1", "-f", "image2",
                           "-c:v", "png", stored("a1picture")}));
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=0.3", "-pix_fmt", "yuv420p",
                           "-f", "mp4", stored("b2clip")}));
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libopus", "-f", "ogg",
                           stored("c3voice")}));
    }

    // A stored file whose content is a playlist or a list of files naming a video or a recording
    // elsewhere on the computer: ffmpeg never opens that file, and the item is not previewable.
    void aStoredListNeverOpensAnotherFile_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("canary");
        // The %1 is filled with the canary's path once the test has made that file.
        const QString hls = QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n%1\n#EXT-X-ENDLIST\n");
        // The same playlist without its end mark, which tells a player that more entries may
        // follow.
        const QString live = QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n%1\n");
        const QString concat = QStringLiteral("ffconcat version 1.0\nfile '%1'\n");
        // The list is stored as a video would be, so its content contradicts the extension given
        // to MediaFiles.
        for (const char* ext : {"mov", "mp4"}) {
            QTest::addRow("%s, playlist, absolute path", ext) << ext << hls << "absolute";
            QTest::addRow("%s, playlist, relative path", ext) << ext << hls << "relative";
            QTest::addRow("%s, live playlist", ext) << ext << live << "absolute";
            QTest::addRow("%s, concat list, absolute path", ext) << ext << concat << "absolute";
            QTest::addRow("%s, concat list, relative path", ext) << ext << concat << "relative";
        }
        QTest::addRow("voice message, playlist") << "opus" << hls << "absolute";
        QTest::addRow("voice message, concat list") << "caf" << concat << "relative";
    }

    void aStoredListNeverOpensAnotherFile()
    {
        QFETCH(QString, ext);
        QFETCH(QString, content);
        QFETCH(QString, canary);
        const bool audio = ext == u"opus" || ext == u"caf";
        // Each row gets a folder of its own, named by its tag without spaces and commas: "mov,
        // live playlist" gives outside/movliveplaylist.
        const QString outside = _dir.filePath(QStringLiteral("outside/%1").arg(QTest::currentDataTag()).remove(u' ').remove(u','));
        QDir().mkpath(outside);
        const QString target = QDir(outside).filePath(audio ? QStringLiteral("canary.m4a") : QStringLiteral("canary.ts"));
        // The canary is a genuine recording or video, so a list that was followed would lead to
        // something ffmpeg can convert.
        QVERIFY(audio ? runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", target})
                      : runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-pix_fmt",
                                   "yuv420p", "-f", "mpegts", target}));
        // Counts on across the rows, so each one stores its list under a new id (e5list1, e5list2)
        // and no result made for an earlier row can answer for it.
        static int made = 0;
        const QString id = QStringLiteral("e5list%1").arg(++made);
        const QString file = stored(id);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // A relative entry is counted from the folder of the list, here backup/e5, so it climbs
        // two levels: ../../outside/ and then the row's folder and canary.ts.
        const QString named = canary == u"absolute" ? target : QDir(QFileInfo(file).absolutePath()).relativeFilePath(target);
        QVERIFY(named.startsWith(canary == u"absolute" ? u"/" : u"../"));
        writeBytes(file, content.arg(named).toUtf8());
        // Starts only after ffmpeg has written the canary, since that writing opens the file too
        // and would be reported.
        OpenWatch watch(target);
        QVERIFY(watch.works());
        if (audio) {
            const QString played = await(MediaFiles::playable(file, ext));
            // No AAC copy: the list itself, as stored, under its own extension.
            QVERIFY2(!played.endsWith(u".m4a"), qPrintable(played));
            QCOMPARE(readBytes(played), content.arg(named).toUtf8());
        } else {
            // An empty MaybePath means there is no picture. All three requests are awaited, so
            // ffmpeg's work for them falls within the watch.
            QCOMPARE(await(MediaFiles::thumbnail(file, ext)), MaybePath());
            QVERIFY(await(MediaFiles::thumbnailPicture(file, ext, QSize(150, 150))).isNull());
            QCOMPARE(await(MediaFiles::displayable(file, ext)), MaybePath());
        }
        QVERIFY2(!watch.opened(), "the file the list names was opened");
    }

    // The longer side is brought to 360 for a thumbnail and to 1200 for display, and the other
    // follows: 4000x3000 becomes 360x270 and 1200x900. The stored content is PNG although the
    // extension passed is tiff.
    void thumbnailOfALargePicture()
    {
        const MaybePath thumb = await(MediaFiles::thumbnail(stored("a1picture"), QStringLiteral("tiff")));
        QVERIFY(thumb);
        QCOMPARE(imageSize(*thumb), QSize(360, 270));
        const MaybePath display = await(MediaFiles::displayable(stored("a1picture"), QStringLiteral("tiff")));
        QVERIFY(display);
        QCOMPARE(imageSize(*display), QSize(1200, 900));
    }

    void shortClipGetsAThumbnailFromTheSecondAttempt()
    {
        // Half a second into a 0.3 s clip ffmpeg exits 0 and writes nothing.
        const MaybePath thumb = await(MediaFiles::thumbnail(stored("b2clip"), QStringLiteral("mp4")));
        QVERIFY(thumb);
        // The clip is smaller than the 360 limit and keeps its size; it is not enlarged.
        QCOMPARE(imageSize(*thumb), QSize(320, 240));
    }

    void opusBecomesAac()
    {
        const QString played = await(MediaFiles::playable(stored("c3voice"), QStringLiteral("opus")));
        // The name proves that a converted copy came back and not the stored file, and the probe
        // below proves that the copy really holds AAC.
        QVERIFY(played.endsWith(MediaCache::copyName(stored("c3voice"), QStringLiteral(".m4a"))));
        QCOMPARE(probe(played, QStringLiteral("stream=codec_name")), QStringLiteral("aac"));
    }

    void heicIsDecodedOnLinux()
    {
        if (!heifDecoderAvailable())
            QSKIP("built without libheif");
        QImage source(1600, 1200, QImage::Format_RGB32);
        source.fill(QColor(200, 40, 40));
        const QString heic = stored("d4photo");
        // A build can decode HEIC and still lack an encoder to make the input, so this is a second
        // reason to skip.
        if (!writeHeic(heic, source))
            QSKIP("libheif has no HEVC encoder here");
        QVERIFY(looksLikeHeif(heic));
        const MaybePath display = await(MediaFiles::displayable(heic, QStringLiteral("heic")));
        QVERIFY(display);
        QCOMPARE(imageSize(*display), QSize(1200, 900));
        const QImage decoded(*display);
        const QColor centre = decoded.pixelColor(600, 450);
        // The coding is lossy, so the source's 200, 40, 40 is checked with some room. Swapped red
        // and blue channels would still fail, as red would come out near 40.
        QVERIFY2(centre.red() > 170 && centre.green() < 80 && centre.blue() < 80, qPrintable(centre.name()));
        const MaybePath thumb = await(MediaFiles::thumbnail(heic, QStringLiteral("heic")));
        QVERIFY(thumb);
        QCOMPARE(imageSize(*thumb), QSize(360, 270));
        const MaybePath large = await(MediaFiles::large(heic, QStringLiteral("heic")));
        QVERIFY(large && large->endsWith(MediaCache::copyName(heic, QStringLiteral(".large.jpg"))));
        // The large copy keeps the full 1600x1200, where the display copy above was cut down to
        // 1200x900.
        QCOMPARE(imageSize(*large), QSize(1600, 1200));
    }

    // A HEIC photo is read for the size asked: from its own thumbnail image when that is at least
    // half of it, else decoded whole and averaged down from its planes, in the right colours and
    // upright proportions (odd sizes included).
    void heicIsReadForTheSizeAsked_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("thumbnailSide");
        QTest::addColumn<QSize>("thumbnail");
        // Half of the 360 asked for is 180. An embedded image of 240 reaches that and is used as
        // it is, giving 240x180; one of 96 does not, so the whole photo is decoded and scaled to
        // 360x270. A side of 0 writes no embedded image.
        QTest::newRow("own thumbnail image") << QSize(1600, 1200) << 240 << QSize(240, 180);
        QTest::newRow("thumbnail image too small") << QSize(1600, 1200) << 96 << QSize(360, 270);
        QTest::newRow("no thumbnail image") << QSize(1600, 1200) << 0 << QSize(360, 270);
        // The height becomes 360 and the width 751 * 360 / 1001, about 270.
        QTest::newRow("odd size, portrait") << QSize(751, 1001) << 0 << QSize(270, 360);
        QTest::newRow("smaller than asked") << QSize(300, 200) << 0 << QSize(300, 200);
    }

    void heicIsReadForTheSizeAsked()
    {
        QFETCH(QSize, size);
        QFETCH(int, thumbnailSide);
        QFETCH(QSize, thumbnail);
        if (!heifDecoderAvailable())
            QSKIP("built without libheif");
        // Four quadrants: red, green / blue, white.
        QImage source(size, QImage::Format_RGB32);
        const QColor quadrants[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 50, 220), QColor(240, 240, 240)};
        // Integer division makes each factor 0 in the first half and 1 in the second, so the index
        // is twice the row plus the column. In a 751x1001 picture, x = 700 and y = 900 give 1 * 2
        // + 1 = 3, white.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                source.setPixelColor(x, y, quadrants[(y * 2 / size.height()) * 2 + x * 2 / size.width()]);
        // The id begins with d4, whose folder initTestCase has made, and the row's tag keeps the
        // photos apart.
        const QString heic = stored(QStringLiteral("d4q%1").arg(QTest::currentDataTag()).remove(u' ').remove(u','));
        if (!writeHeic(heic, source, thumbnailSide))
            QSKIP("libheif has no HEVC encoder here");
        const MaybePath thumb = await(MediaFiles::thumbnail(heic, QStringLiteral("heic")));
        QVERIFY(thumb);
        const QImage picture(*thumb);
        // The size also shows which source was read: 240x180 can only come from the embedded
        // image, since a whole decode would fill 360.
        QCOMPARE(picture.size(), thumbnail);
        for (int q = 0; q < 4; ++q) {
            // Takes the middle of each quadrant, away from the edges where scaling mixes colours.
            // For 360x270, quadrant 3 is sampled at 180 + 90 = 270 and 135 + 67 = 202.
            const QPoint at((q % 2) * picture.width() / 2 + picture.width() / 4, (q / 2) * picture.height() / 2 + picture.height() / 4);
            const QColor got = picture.pixelColor(at), want = quadrants[q];
            // The largest difference among the three channels, so one wrong channel is enough to
            // fail; the allowance of 40 is for lossy coding.
            const int off = qMax(qAbs(got.red() - want.red()), qMax(qAbs(got.green() - want.green()), qAbs(got.blue() - want.blue())));
            QVERIFY2(off < 40, qPrintable(QStringLiteral("quadrant %1: %2, not %3").arg(q).arg(got.name(), want.name())));
        }
    }

    // The budget of a whole decode counts the picture's bit depth and alpha plane: held to what an
    // opaque 8-bit picture of its size needs, a deeper or an alpha one is not decoded; given what
    // it needs itself, it is, in its colours.
    void theDecodeBudgetCountsBitsAndAlpha_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("8 bits") << 8 << false;
        QTest::newRow("8 bits, alpha") << 8 << true;
        QTest::newRow("10 bits") << 10 << false;
        QTest::newRow("10 bits, alpha") << 10 << true;
    }

    void theDecodeBudgetCountsBitsAndAlpha()
    {
        QFETCH(int, bits);
        QFETCH(bool, alpha);
        if (!heifDecoderAvailable())
            QSKIP("built without libheif");
        QImage source(320, 240, QImage::Format_ARGB32);
        // Both colours are fully opaque, so a picture written with an alpha plane must still
        // decode to the same colours as one without.
        const QColor left(220, 30, 30), right(30, 60, 220);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixelColor(x, y, x < source.width() / 2 ? left : right);
        // The yardstick: the same picture written with the default layout, whose need serves as
        // the budget for the row's own variant.
        const QString opaque = stored(QStringLiteral("d4plain"));
        const QString heic = stored(QStringLiteral("d4b%1%2").arg(bits).arg(alpha ? "a" : ""));
        if (!writeHeic(opaque, source) || !writeHeic(heic, source, HeicLayout{0, bits, alpha}))
            QSKIP("libheif has no HEVC encoder here");
        const qint64 opaqueBytes = heifDecodeBytes(opaque);
        // A need of 0 would make the comparisons below meaningless.
        QVERIFY(opaqueBytes > 0);
        // Only the plain 8-bit row needs no more than the yardstick; more bits, an alpha plane or
        // both must raise the figure.
        QCOMPARE(heifDecodeBytes(heic) > opaqueBytes, bits > 8 || alpha);
        // Held to the yardstick's budget, the plain row is decoded, and the other three give a
        // null image.
        QCOMPARE(heifDecodedInSquare(heic, 160, opaqueBytes).isNull(), bits > 8 || alpha);
        // The budget is exactly the figure computed for this file, so a need equal to the budget
        // must still be accepted.
        const QImage decoded = heifDecodedInSquare(heic, 160, heifDecodeBytes(heic));
        QCOMPARE(decoded.size(), QSize(160, 120));
        // 320x240 fitted into a square of 160 gives 160x120, whose halves are 80 wide; x = 40 and
        // x = 120 are their middles, clear of the border between the colours.
        for (const auto& [at, want] : {std::pair{QPoint(40, 60), left}, std::pair{QPoint(120, 60), right}}) {
            const QColor got = decoded.pixelColor(at);
            const int off = qMax(qAbs(got.red() - want.red()), qMax(qAbs(got.green() - want.green()), qAbs(got.blue() - want.blue())));
            QVERIFY2(off < 40, qPrintable(QStringLiteral("%1, not %2").arg(got.name(), want.name())));
        }
    }
};

// Makes a QCoreApplication and no GUI one, so the test runs without a display; reading and drawing
// on QImage does not need one.
QTEST_GUILESS_MAIN(TestMediaReal)
#include "tst_media_real.moc"
