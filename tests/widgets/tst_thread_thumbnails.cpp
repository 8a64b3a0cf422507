#include "l10n/Catalog.h"
#include "media/MediaFiles.h"
#include "screens/report/BubbleLayout.h"
#include "report/ReportModel.h"
#include "screens/report/ThreadMediaFiles.h"
#include "screens/report/ThreadTilePicture.h"
#include "screens/report/ThreadView.h"
#include "records/RecordWords.h"
#include "services/ProcessServices.h"
#include "support/MediaTestKit.h"
#include "widgets/IconFont.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QScrollBar>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

SmsRecord msg(int i, const QString& text, MediaList media = {})
{
    SmsRecord r;
    r.datetime = QStringLiteral("2024-03-01 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
    r.direction = MessageDirection::Received;
    r.contact = QStringLiteral("+33600000000");
    r.handle = r.contact;
    r.text = text;
    r.media = std::move(media);
    return r;
}

MediaItem image(const QString& path, const QString& ext = QStringLiteral("jpg"))
{
    return MediaItem{MediaKind::Image, path, ext, QString(), {}};
}

QString picture(const QString& path, QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "JPEG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

}

class TestThreadThumbnails : public QObject {
    Q_OBJECT
private:
    // What the run knows of the paths; each test starts a run of its own.
    std::shared_ptr<ThreadMediaMemory> _memory;
    QTemporaryDir _dir;
    QString _portrait, _landscape, _odd;

private slots:
    void initTestCase()
    {
        ProcessServices::reset({.ffmpeg = FfmpegChoice::none()});
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        loadIconFont();
        _portrait = picture(_dir.filePath("b/aa/portrait"), QSize(1000, 3000), QColor(200, 30, 30));
        _landscape = picture(_dir.filePath("b/bb/landscape"), QSize(4000, 3000), QColor(30, 160, 40));
        _odd = _dir.filePath("b/cc/odd");
        test::writeBytes(_odd, "not a picture");
    }

    void init() { _memory = std::make_shared<ThreadMediaMemory>(); }

    // An attachment that cannot be opened (its file gone) says so on the snack bar.
    void anAttachmentThatCannotBeOpenedIsTold()
    {
        QWidget surface;
        surface.resize(700, 500);
        auto* snacks = new SnackBarHost(new OverlayHost(&surface), 60'000);
        auto* screen = new QWidget(&surface);
        surface.show();
        auto* media = new ThreadMediaFiles(_memory, screen);
        media->open(_dir.filePath("b/zz/gone"), QStringLiteral("jpg"));
        QTRY_COMPARE(snacks->currentText(), l10n::tr().reportFileFailed());
    }

    // Boxes follow the proportions (at most 1.25 × the width); a missing copy keeps 0.75 and the icon.
    void boxesFollowTheProportions()
    {
        BackupResult r;
        r.sms = {msg(1, "Photo", {image(_portrait)}), msg(2, "Photo", {image(_landscape)}),
                 msg(3, "Photo", {image(_odd, QStringLiteral("tiff"))})};
        auto data = prepareBackup(std::move(r));
        ThreadMediaFiles media(_memory);
        for (const MessageRow& row : data->sms.rows)
            QCOMPARE(layoutBubble(row, media, 454).elements.front().rect.height(), 195.0);
        for (const MessageRow& row : data->sms.rows)
            QVERIFY(!media.thumbnail(row.media()[0].path, row.media()[0].ext, 260).loaded);
        QTRY_VERIFY(media.ratio(_portrait) && media.ratio(_landscape));
        QTRY_VERIFY(media.thumbnail(_odd, QStringLiteral("tiff"), 260).loaded);
        const qreal heights[] = {325, 195, 195};
        for (size_t i = 0; i < 3; ++i)
            QCOMPARE(layoutBubble(data->sms.rows[i], media, 454).elements.front().rect.height(), heights[i]);
        const auto portrait = media.thumbnail(_portrait, QStringLiteral("jpg"), 260);
        QVERIFY(portrait.loaded);
        // Decoded at twice the width, never at the photo's own size.
        QCOMPARE(portrait.image.width(), 520);
        QVERIFY(media.thumbnail(_odd, QStringLiteral("tiff"), 260).image.isNull());
        QVERIFY(!media.ratio(_odd));
        // A new view of the same paths knows their answers at once.
        ThreadMediaFiles again(_memory);
        QCOMPARE(*again.ratio(_portrait), 3.0);
        QVERIFY(again.thumbnail(_odd, QStringLiteral("tiff"), 150).loaded);
    }

    // A provider deleted while its display copy is made: the copy is still remembered for the run,
    // nothing reaches the deleted provider, and the next view of the thread shows the picture.
    void aProviderGoneWhileItsCopyIsMade()
    {
        auto* media = new ThreadMediaFiles(_memory);
        QVERIFY(!media->thumbnail(_landscape, QStringLiteral("jpg"), 260).loaded);
        delete media;
        QTRY_VERIFY(_memory->shown.contains(media::MediaFiles::sourceKey(_landscape)));
        ThreadMediaFiles again(_memory);
        QTRY_VERIFY(again.thumbnail(_landscape, QStringLiteral("jpg"), 260).loaded);
        QCOMPARE(*again.ratio(_landscape), 0.75);
    }

    // A thumbnail arriving re-measures its own message only, and the view keeps its distance from
    // the bottom.
    void arrivalKeepsTheThreadInPlace()
    {
        BackupResult r;
        for (int i = 0; i < 200; ++i)
            r.sms.push_back(msg(i, QStringLiteral("message %1").arg(i)));
        r.sms[195].media = {image(_portrait)};
        r.sms[195].text = QStringLiteral("Photo");
        auto data = prepareBackup(std::move(r));
        ReportModel model(data.get());
        const Convo* convo = model.convos(ReportFilters{}).front();
        ThreadMediaFiles media(_memory);
        ThreadView view(&media);
        view.resize(700, 900);
        view.show();
        view.setContent({convo->set, convo->rowIndex, false, false, {}});
        view.setDistanceFromBottom(120);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRectF before = view.itemRect(195);
        const QRectF aboveBefore = view.itemRect(190);
        const QRectF belowBefore = view.itemRect(198);
        QSignalSpy arrived(&media, &ThreadMedia::thumbnailChanged);
        QTRY_VERIFY(media.ratio(_portrait));
        QTRY_VERIFY(media.thumbnail(_portrait, QStringLiteral("jpg"), 260).loaded);
        view.repaint();
        const QRectF after = view.itemRect(195);
        QCOMPARE(after.height() - before.height(), 325.0 - 195.0);
        QCOMPARE(view.distanceFromBottom(), 120.0);
        QCOMPARE(view.itemRect(198), belowBefore);
        QCOMPARE(view.itemRect(190).height(), aboveBefore.height());
        QCOMPARE(after.bottom(), before.bottom());
        // The picture itself is drawn in the tile.
        QImage shot(view.viewport()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(2);
        view.viewport()->render(&shot);
        const QRectF tile = view.bubbleRect(195).adjusted(13, 8, -13, -8);
        const QColor centre = shot.pixelColor((tile.center() * 2).toPoint());
        QVERIFY2(centre.red() > 170 && centre.green() < 70, qPrintable(centre.name()));
    }

    // A tile's picture is decoded and fitted to its box on the picture threads, in one job, and
    // handed over ready (cropped to the box at its device pixels); another ratio is fitted there
    // too, from the picture already decoded.
    void aTileIsHandedOverReady()
    {
        ThreadMediaFiles media(_memory);
        QMutex lock;
        QList<QThread*> threads;
        QStringList decoded;
        media.setPictureMaker([&](const PictureJob& job) {
            {
                QMutexLocker locked(&lock);
                threads << QThread::currentThread();
                if (job.picture.isNull())
                    decoded << job.path;
            }
            return makeThreadPictures(job);
        });
        const QSizeF box(260, 195);
        QVERIFY(!media.tile(_portrait, QStringLiteral("jpg"), box, 1).loaded);
        QTRY_VERIFY(media.ratio(_portrait));
        // The thread lays the tile out again at the picture's proportions.
        const QSizeF final(260, imageTileHeight(260, media.ratio(_portrait)));
        const auto one = media.tile(_portrait, QStringLiteral("jpg"), final, 1);
        QVERIFY(one.fitted);
        QCOMPARE(one.image.size(), QSize(260, 325));
        QCOMPARE(qAlpha(one.image.pixel(0, 0)), 0);
        const QColor centre = one.image.pixelColor(130, 162);
        QVERIFY2(centre.red() > 170 && centre.green() < 70, qPrintable(centre.name()));
        QVERIFY(!media.tile(_portrait, QStringLiteral("jpg"), final, 2).fitted);
        QTRY_VERIFY(media.tile(_portrait, QStringLiteral("jpg"), final, 2).fitted);
        QCOMPARE(media.tile(_portrait, QStringLiteral("jpg"), final, 2).image.size(), QSize(520, 650));
        QMutexLocker locked(&lock);
        QCOMPARE(decoded, QStringList{_portrait});
        QCOMPARE(threads.size(), 2);
        for (QThread* t : threads)
            QVERIFY(t != qApp->thread());
    }

    // A picture replaced during the run (other proportions, colour and time): an explorer opened
    // afterwards shows the new picture at its new proportions, while what the run knew of the old
    // file is not taken for it.
    void aFileReplacedDuringTheRunShowsItsNewPicture()
    {
        const QString path = picture(_dir.filePath("b/dd/replaced"), QSize(800, 600), QColor(200, 30, 30));
        {
            ThreadMediaFiles first(_memory);
            QVERIFY(!first.thumbnail(path, QStringLiteral("jpg"), 260).loaded);
            QTRY_VERIFY(first.thumbnail(path, QStringLiteral("jpg"), 260).loaded);
            QCOMPARE(*first.ratio(path), 0.75);
        }
        picture(path, QSize(600, 1200), QColor(30, 30, 200));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        f.close();
        ThreadMediaFiles again(_memory);
        QVERIFY(!again.ratio(path));
        QTRY_VERIFY(again.thumbnail(path, QStringLiteral("jpg"), 260).loaded);
        QCOMPARE(*again.ratio(path), 2.0);
        const QImage shown = again.thumbnail(path, QStringLiteral("jpg"), 260).image;
        QCOMPARE(shown.size(), QSize(520, 1040));
        const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(centre.blue() > 170 && centre.red() < 70, qPrintable(centre.name()));
    }
};

QTEST_MAIN(TestThreadThumbnails)
#include "tst_thread_thumbnails.moc"
