#include "l10n/Catalog.h"
#include "report/ReportModel.h"
#include "records/RecordWords.h"
#include "screens/report/BubbleLayout.h"
#include "screens/report/BubblePainterStamps.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadTilePicture.h"
#include "screens/report/ThreadView.h"
#include "widgets/IconFont.h"

#include <QPainter>
#include <QPicture>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

SmsRecord photoMessage(int i, const QString& path)
{
    SmsRecord r;
    r.datetime = QStringLiteral("2024-03-01 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
    r.direction = MessageDirection::Received;
    r.contact = QStringLiteral("+33600000000");
    r.handle = r.contact;
    r.text = QStringLiteral("Photo");
    r.media = {MediaItem{MediaKind::Image, path, QStringLiteral("jpg"), QString(), {}}};
    return r;
}

struct Thread {
    std::unique_ptr<PreparedBackup> data;
    ReportModel model;
    const Convo* convo;
    explicit Thread(int photos)
        : data(prepareBackup([&] {
            BackupResult r;
            for (int i = 0; i < photos; ++i)
                r.sms.push_back(photoMessage(i, QStringLiteral("/b/%1.jpg").arg(i)));
            return r;
        }()))
        , model(data.get())
        , convo(model.convos(ReportFilters{}).front())
    {
    }
};

// Black and white pixels in turn: scaling it in any way shows.
QImage checkerboard(QSize size, qreal dpr)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    image.setDevicePixelRatio(dpr);
    return image;
}

// Media whose tiles come fitted at once, and which counts what the thread asks of it.
class CountingMedia : public ThreadMedia {
public:
    using ThreadMedia::ThreadMedia;
    mutable QHash<QString, int> ratiosAsked;
    QList<qreal> tileRatios;
    int thumbnailsAsked = 0;

    std::optional<double> ratio(const QString& path) const override
    {
        ++ratiosAsked[path];
        return 0.75;
    }
    Thumb thumbnail(const QString&, const QString&, qreal width) override
    {
        ++thumbnailsAsked;
        return {true, checkerboard(QSize(int(width * 2), int(width * 1.5)), 1)};
    }
    Thumb tile(const QString&, const QString&, QSizeF box, qreal dpr) override
    {
        tileRatios << dpr;
        return {true, checkerboard(tileDeviceSize(box, dpr), dpr), true};
    }
    void arrive(const QString& path) { emit thumbnailChanged(path); }
};

QImage renderViewport(ThreadView& view, qreal ratio)
{
    QImage image(view.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    view.viewport()->render(&image);
    return image;
}

void paintLoadingTile(QPainter& p, const QSizeF& size)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE5, 0xE5, 0xEA));
    p.drawRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    p.setPen(QPen(QColor(0x8E, 0x8E, 0x93), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(size.width() / 2 - 9, size.height() / 2 - 9, 18, 18), 90 * 16, -270 * 16);
}

}

class TestThreadTiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        loadIconFont();
    }

    void aTilePictureCoversItsBoxAtTheDevicePixels_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("dpr");
        QTest::addRow("landscape, ratio 1") << QSize(520, 390) << QSizeF(260, 195) << 1.0;
        QTest::addRow("landscape, ratio 2") << QSize(520, 390) << QSizeF(260, 195) << 2.0;
        QTest::addRow("portrait cut to 1.25") << QSize(520, 1560) << QSizeF(260, 325) << 1.0;
        QTest::addRow("small picture, narrow tile, ratio 1.5") << QSize(100, 80) << QSizeF(150, 112.5) << 1.5;
    }

    // Cropped about its centre to cover the box, the corners rounded off (transparent), at the
    // device pixels, so that drawing it is a copy.
    void aTilePictureCoversItsBoxAtTheDevicePixels()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, box);
        QFETCH(qreal, dpr);
        // Red with a green band across the middle: the crop keeps the middle.
        QImage source(picture, QImage::Format_RGB32);
        source.fill(Qt::red);
        QPainter(&source).fillRect(QRect(0, picture.height() * 2 / 5, picture.width(), picture.height() / 5), Qt::green);
        const QImage tile = tilePicture(source, box, dpr);
        QCOMPARE(tile.size(), tileDeviceSize(box, dpr));
        QCOMPARE(tile.devicePixelRatio(), dpr);
        QCOMPARE(QSizeF(tile.deviceIndependentSize()), QSizeF(tile.size()) / dpr);
        QCOMPARE(qAlpha(tile.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(tile.pixel(tile.width() - 1, tile.height() - 1)), 0);
        const QColor centre = tile.pixelColor(tile.width() / 2, tile.height() / 2);
        QVERIFY2(centre.green() > 200 && centre.red() < 60, qPrintable(centre.name()));
        const QColor edge = tile.pixelColor(tile.width() / 2, 2);
        QVERIFY2(edge.red() > 200 && edge.alpha() == 255, qPrintable(edge.name(QColor::HexArgb)));
        QVERIFY(tilePicture(QImage(), box, dpr).isNull());
    }

    // The view draws a tile's fitted picture as it is (a 1-pixel checkerboard survives only an
    // unscaled copy) and asks for it at its own screen's ratio; a capture at another ratio asks for
    // the thumbnail to scale instead.
    void aFittedTileIsCopiedAsItIs()
    {
        Thread thread(3);
        CountingMedia media;
        ThreadView view(&media);
        view.resize(700, 600);
        view.show();
        view.setContent({thread.convo->set, thread.convo->rowIndex, false, false, {}});
        const qreal screen = view.viewport()->devicePixelRatioF();
        const QImage shown = renderViewport(view, screen);
        QVERIFY(!media.tileRatios.isEmpty());
        for (qreal r : media.tileRatios)
            QCOMPARE(r, screen);
        const QRectF box = view.bubbleRect(2).adjusted(13, 8, -13, -8);
        const QImage expected = checkerboard(tileDeviceSize(QSizeF(260, 195), screen), screen);
        // Away from the corners and the save button: the pattern, pixel for pixel.
        const QPoint at = (box.topLeft() * screen).toPoint();
        int same = 0, seen = 0;
        for (int y = 20; y < expected.height() - 20; y += 7)
            for (int x = 20; x < expected.width() - 60; x += 5) {
                ++seen;
                same += shown.pixel(at.x() + x, at.y() + y) == expected.pixel(x, y) ||
                        shown.pixel(at.x() + x, at.y() + y) == expected.pixel(x ^ 1, y);
            }
        QCOMPARE(same, seen);
        const int before = media.thumbnailsAsked;
        media.tileRatios.clear();
        renderViewport(view, screen * 2);
        QVERIFY(media.tileRatios.isEmpty());
        QVERIFY(media.thumbnailsAsked > before);
    }

    // Thumbnails that arrive together (one path more than once) lay out their messages once, at
    // the next frame, not once an arrival.
    void arrivalsBeforeAFrameAreTakenTogether()
    {
        Thread thread(4);
        CountingMedia media;
        ThreadView view(&media);
        view.resize(700, 900);
        view.show();
        view.setContent({thread.convo->set, thread.convo->rowIndex, false, false, {}});
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        media.ratiosAsked.clear();
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 4; ++i)
                media.arrive(QStringLiteral("/b/%1.jpg").arg(i));
        // Nothing is laid out while they arrive.
        QVERIFY(media.ratiosAsked.isEmpty());
        view.viewport()->repaint();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(media.ratiosAsked.value(QStringLiteral("/b/%1.jpg").arg(i)), 1);
        // An arrival for a path the thread does not show lays out nothing.
        media.ratiosAsked.clear();
        media.arrive(QStringLiteral("/b/elsewhere.jpg"));
        view.viewport()->repaint();
        QVERIFY(media.ratiosAsked.isEmpty());
    }

    void aStampIsDrawnOnceAndCopied_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addRow("ratio 1") << 1.0;
        QTest::addRow("ratio 2") << 2.0;
    }

    // A shape drawn through a stamp looks as drawn directly at a whole pixel, and is drawn once for
    // any number of copies.
    void aStampIsDrawnOnceAndCopied()
    {
        QFETCH(qreal, dpr);
        auto canvas = [&] {
            QImage image(QSize(300, 220) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::white);
            return image;
        };
        const QRectF at(20, 10, 260, 195);
        QImage direct = canvas();
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(at.topLeft());
            paintLoadingTile(p, at.size());
        }
        const QString key = QStringLiteral("test-tile|%1").arg(dpr);
        const int before = stamps::made();
        QImage stamped = canvas();
        for (int i = 0; i < 3; ++i) {
            stamped.fill(Qt::white);
            QPainter p(&stamped);
            p.setRenderHint(QPainter::Antialiasing);
            stamps::draw(p, at, key, paintLoadingTile);
        }
        QCOMPARE(stamps::made(), before + 1);
        QCOMPARE(stamped, direct);
    }

    // A painter that does not draw pixels as they are (here a recording) gets the shape itself.
    void aRecordingGetsTheShapeItself()
    {
        const int before = stamps::made();
        QPicture picture;
        {
            QPainter p(&picture);
            QCOMPARE(stamps::copyRatio(p), 0.0);
            stamps::draw(p, QRectF(0, 0, 40, 30), QStringLiteral("test-recorded"), paintLoadingTile);
        }
        QCOMPARE(stamps::made(), before);
        QVERIFY(picture.size() > 0);
        QImage scaled(100, 100, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scaled);
        p.scale(1.5, 1.5);
        QCOMPARE(stamps::copyRatio(p), 0.0);
        p.resetTransform();
        QCOMPARE(stamps::copyRatio(p), 1.0);
    }
};

QTEST_MAIN(TestThreadTiles)
#include "tst_thread_tiles.moc"
