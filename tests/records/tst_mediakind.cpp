/*
 * Pins how a media kind is chosen from an extension, a mime type and a type identifier, and how
 * the extension is cut from a path. Both tests are tables: the function ending in `_data` feeds
 * rows to the test of the same name, which compares one answer. An empty string stands for a clue
 * that is missing.
 */
#include "records/MediaKind.h"

#include <QtTest>

class TestMediaKind : public QObject {
    Q_OBJECT
private slots:
    void kind_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("uti");
        QTest::addColumn<QString>("kind");
        QTest::newRow("extension only") << "heic" << "" << "" << "image";
        QTest::newRow("mime only") << "" << "audio/amr" << "" << "audio";
        // The clues disagree: `mov` points to video and the mime to image, and the mime decides.
        QTest::newRow("earlier kind's mime beats a later extension") << "mov" << "image/jpeg" << "" << "image";
        QTest::newRow("unknown") << "pdf" << "application/pdf" << "" << "file";
        QTest::newRow("movie identifier") << "" << "" << "public.movie" << "video";
        // Here the identifier decides against the extension, so `jpg` must not settle the kind
        // before the identifier is read.
        QTest::newRow("audio identifier beats image extension") << "jpg" << "" << "public.audio" << "audio";
        QTest::newRow("upper-case mime") << "" << "VIDEO/MP4" << "" << "video";
        QTest::newRow("upper-case extension") << "M4A" << "" << "" << "audio";
        QTest::newRow("video mime is not an image") << "" << "video/quicktime" << "com.apple.quicktime-movie"
                                                    << "video";
        QTest::newRow("nothing") << "" << "" << "" << "file";
    }
    void kind()
    {
        QFETCH(QString, ext);
        QFETCH(QString, mime);
        QFETCH(QString, uti);
        QFETCH(QString, kind);
        QCOMPARE(tw::mediaKindKey(tw::mediaKind(ext, mime, uti)), kind);
    }

    void ext_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ext");
        QTest::newRow("plain") << "Media/a/b/IMG_1.HEIC" << "heic";
        QTest::newRow("last dot") << "voice.note.OPUS" << "opus";
        // The last dot belongs to the folder `x.y`, so a cut made over the whole path would give
        // `y/file`.
        QTest::newRow("dot only in a folder") << "Media/x.y/file" << "";
        QTest::newRow("no path") << "" << "";
        QTest::newRow("trailing dot") << "a/b." << "";
    }
    void ext()
    {
        QFETCH(QString, path);
        QFETCH(QString, ext);
        QCOMPARE(tw::fileExt(path), ext);
    }
};

QTEST_GUILESS_MAIN(TestMediaKind)
#include "tst_mediakind.moc"
