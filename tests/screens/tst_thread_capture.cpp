/*
 * Exercises the capture of a conversation as a PNG, from the pixel ratio and the choice of
 * messages to the suggested name and the saved file. Most capture tests start from open(), which
 * shows a screen loaded with longThread(), then start a capture whose callback stores its result
 * in a local variable. They check the screen's state while the capture is under way, spin the
 * event loop until the callback has run, and compare the decoded picture or the restored state
 * with the live widgets. The naming tests call static functions and need only the English texts
 * installed by initTestCase.
 */
#include "l10n/Catalog.h"
#include "screens/ReportScreen.h"
#include "screens/capture/ThreadCapture.h"
#include "screens/capture/ThreadCaptureSave.h"
#include "screens/report/ThreadPane.h"
#include "screens/report/ThreadView.h"
#include "screens/report/BubbleLayout.h"
#include "records/RecordWords.h"
#include "support/FakeFileDialogs.h"

#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tw;
using namespace tw::report;
using tw::report::thread::kPillSpace;

namespace {

// The contact also serves as the handle, and the tests open or capture a conversation by that same
// string.
SmsRecord sms(const QDateTime& when, const QString& contact, const QString& text, bool sent)
{
    SmsRecord r;
    r.datetime = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.direction = sent ? MessageDirection::Sent : MessageDirection::Received;
    r.contact = contact;
    r.handle = contact;
    r.text = text;
    return r;
}

// A conversation of 1,000 messages, one every 37 minutes, and a newer short one listed first.
BackupResult longThread()
{
    BackupResult r;
    const QDateTime start(QDate(2023, 1, 1), QTime(8, 0));
    // Every third message is sent, the others received. The last one, number 999, falls 36,963
    // minutes after the start, at 00:03 on 27 January 2023, so the thread crosses many day
    // boundaries.
    for (int i = 0; i < 1000; ++i)
        r.sms.push_back(sms(start.addSecs(qint64(i) * 37 * 60), QStringLiteral("+33611111111"),
                            QStringLiteral("Message %1").arg(i), i % 3 == 0));
    r.sms.push_back(sms(QDateTime(QDate(2024, 5, 1), QTime(9, 0)), QStringLiteral("+33622222222"), QStringLiteral("Newer"), false));
    r.calls.push_back(CallRecord{"2024-01-01 10:00:00", CallDirection::Outgoing, "+1", "0:10", {}});
    return r;
}

// The path is accepted as it is and both arguments of read are ignored, so "/backup" need not
// exist on disk.
ReportLoader loaderOf(std::function<BackupResult()> read)
{
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [read](const QString&, const EncryptedContentOpener&) { return read(); };
    return l;
}

// Returns a pointer into the screen's own rows, not a copy, so it is good only while the loaded
// data stays in place. It is null when no row has exactly this text.
const MessageRow* rowWithText(ReportScreen& screen, const QString& text)
{
    for (const MessageRow& row : screen.state().data->sms.rows)
        if (row.text() == text)
            return &row;
    return nullptr;
}

}

class TestThreadCapture : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ReportScreen> open()
    {
        auto screen = std::make_unique<ReportScreen>(QStringLiteral("/backup"), QStringLiteral("iPhone"), [] {},
                                                     loaderOf(longThread));
        screen->resize(1200, 800);
        screen->show();
        QSignalSpy done(screen.get(), &ReportScreen::loaded);
        // QTRY_VERIFY contains a bare return, which would not compile in a function that returns a
        // value, hence the lambda. On a timeout only the lambda is left: the test is marked as
        // failed, but open() still returns the screen.
        [&] { QTRY_VERIFY(!done.isEmpty()); }();
        return screen;
    }

private slots:
    void initTestCase() { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); }

    void pixelRatioIsLimited_data()
    {
        QTest::addColumn<qreal>("screen");
        QTest::addColumn<qreal>("capture");
        // The ratio is kept between 2 and 4: 1 is raised to 2, 2.5 passes unchanged and 5 is
        // lowered to 4.
        QTest::newRow("1") << 1.0 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.5;
        QTest::newRow("5") << 5.0 << 4.0;
    }

    void pixelRatioIsLimited()
    {
        QFETCH(qreal, screen);
        QFETCH(qreal, capture);
        QCOMPARE(ThreadCapture::pixelRatioFor(screen), capture);
    }

    void panePngIsThePaneAtTwice()
    {
        auto screen = open();
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a picture.
        std::optional<std::optional<QByteArray>> got;
        screen->capture()->threadPng([&](std::optional<QByteArray> png) { got = std::move(png); });
        // The camera button hides while the pane is rendered and comes back afterwards.
        QVERIFY(screen->state().capturing);
        // No event has been handled since threadPng was called, so the flag and the hidden button
        // must both be set before it returns.
        QVERIFY(screen->threadPane()->cameraButton()->isHidden());
        QTRY_VERIFY(got.has_value());
        QVERIFY(got->has_value());
        QCOMPARE(QImage::fromData(**got).size(), screen->threadPane()->size() * 2);
        QVERIFY(!screen->state().capturing);
        QVERIFY(!screen->threadPane()->cameraButton()->isHidden());

        // No thread outside the messaging categories.
        screen->update([](ReportScreenState& s) { s.setCategory(Category::Calls); });
        // Without the reset the wait below would succeed at once on the first capture's result.
        got.reset();
        screen->capture()->threadPng([&](std::optional<QByteArray> png) { got = std::move(png); });
        QTRY_VERIFY(got.has_value());
        QVERIFY(!got->has_value());
    }

    // Where the view shows a bubble in part under the day pill's band, the picture of the thread
    // leaves that message out: the picture shows whole bubbles only.
    void aCaptureShowsWholeBubbles()
    {
        auto screen = open();
        // The newer conversation is listed first, so the long one has to be opened by its key.
        screen->update([](ReportScreenState& s) { s.openKey = QStringLiteral("+33611111111"); });
        ThreadView* view = screen->threadPane()->view();
        QTRY_VERIFY(view->content().rows && view->content().rows->size() == 1000);
        qsizetype cut = -1;
        // Scrolls up in steps of 3 until some bubble lies across the lower edge of the pill's
        // band. At each step the rows are tried from the newest upwards, stopping at the first
        // that lies wholly above the viewport.
        for (double d = 0; d < 200 && cut < 0; d += 3) {
            view->setDistanceFromBottom(d);
            QCoreApplication::processEvents();
            for (qsizetype i = view->content().rows->size() - 1; i >= 0 && view->itemRect(i).bottom() > 0; --i) {
                const QRectF b = view->bubbleRect(i);
                // The margin of 8 on both sides makes sure that the point sampled later, at
                // kPillSpace + 4, lies inside the bubble. One reaching from kPillSpace - 20 to
                // kPillSpace + 30 qualifies.
                if (view->pillShown() && b.top() < kPillSpace - 8 && b.bottom() > kPillSpace + 8) {
                    cut = i;
                    break;
                }
            }
        }
        QVERIFY(cut >= 0);
        const QRectF bubble = view->bubbleRect(cut);
        std::optional<std::optional<QByteArray>> got;
        screen->capture()->threadPng([&](std::optional<QByteArray> png) { got = std::move(png); });
        QTRY_VERIFY(got.has_value() && got->has_value());
        const QImage image = QImage::fromData(**got);
        const QPoint offset = view->viewport()->mapTo(screen->threadPane(), QPoint(0, 0));
        // The picture is of the whole pane at two pixels per unit, so a viewport point is moved by
        // the viewport's offset and then doubled. With an offset of (0, 50), the point (2, 44) is
        // read at pixel (4, 188).
        auto at = [&](QPointF viewport) { return image.pixelColor(((viewport + offset) * 2).toPoint()); };
        // The reference colour is taken at the same height as the bubble's sample, close to the
        // left edge, where no bubble is expected.
        const QColor background = at(QPointF(2, kPillSpace + 4));
        QCOMPARE(at(QPointF(bubble.center().x(), kPillSpace + 4)), background);
        // The messages below it are there.
        const QRectF next = view->bubbleRect(cut + 1);
        QVERIFY(at(next.center()) != background);
    }

    void messageCaptureShowsItsContext_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("shown");
        // The window holds the message and up to 30 on either side, cut off at the ends of the
        // thread: 470 to 530 makes 61, 0 to 39 makes 40, and 969 to 999 makes 31.
        QTest::newRow("index 500 of 1000") << "Message 500" << 470 << 61;
        QTest::newRow("index 9") << "Message 9" << 0 << 40;
        QTest::newRow("the newest") << "Message 999" << 969 << 31;
    }

    void messageCaptureShowsItsContext()
    {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, shown);
        auto screen = open();
        // Start elsewhere: another category with a search and dates.
        screen->update([](ReportScreenState& s) {
            s.setCategory(Category::Calls);
            // No message text contains an "x" and the long thread lies wholly in 2023, so either
            // filter would hide the record if the capture kept it.
            s.typeQuery(QStringLiteral("x"));
            s.pickFrom(QDate(2024, 1, 1));
        });
        const MessageRow* record = rowWithText(*screen, text);
        QVERIFY(record);
        std::optional<std::optional<QByteArray>> got;
        screen->capture()->captureMessage(Category::Sms, QStringLiteral("+33611111111"), record,
                                          [&](std::optional<QByteArray> png) { got = std::move(png); });
        ReportScreenState& s = screen->state();
        QVERIFY(s.captureWindow);
        QCOMPARE(s.shownRows->size(), size_t(shown));
        // shownRows holds indices into the loaded rows, not the rows themselves, and its front is
        // the oldest message of the window.
        QCOMPARE(s.data->sms.rows[size_t(s.shownRows->front())].text(), QStringLiteral("Message %1").arg(first));
        // The record comes to the middle of the view (clamped at the ends) while the window is set.
        ThreadView* view = screen->threadPane()->view();
        // Drops the eight characters of "Message " and turns the number into a position within the
        // window: 500 - 470 gives 30.
        const qsizetype j = text.mid(8).toInt() - first;
        const auto centred = [&] {
            const QRectF item = view->itemRect(j);
            // The newest message has nothing below it to scroll up, so resting at the bottom
            // counts as well.
            return std::abs(item.center().y() - view->viewport()->height() / 2.0) < 2 || view->distanceFromBottom() == 0;
        };
        // Both must hold at the same moment: j is a position in the window, and would point to
        // another message once the full thread is back.
        QTRY_VERIFY(s.captureWindow && centred());
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        QVERIFY(got->has_value());
        QVERIFY(!s.captureWindow);
        QVERIFY(!s.capturing);
        // The view stays on the conversation, unfiltered.
        QCOMPARE(s.filters.category, Category::Sms);
        QVERIFY(s.filters.query.isEmpty());
        QVERIFY(!s.filters.hasDates());
        QCOMPARE(s.openKey, std::optional<QString>(QStringLiteral("+33611111111")));
        // The full thread is back, without the one message of the other conversation.
        QCOMPARE(s.shownRows->size(), size_t(1000));
    }

    // The record belongs to another conversation than the key. The capture still delivers a
    // picture, but of the thread resting at its bottom, with no window set.
    void aRecordThatIsNotThereSetsNoWindow()
    {
        auto screen = open();
        const MessageRow* other = rowWithText(*screen, QStringLiteral("Newer"));
        std::optional<std::optional<QByteArray>> got;
        screen->capture()->captureMessage(Category::Sms, QStringLiteral("+33611111111"), other,
                                          [&](std::optional<QByteArray> png) { got = std::move(png); });
        QVERIFY(!screen->state().captureWindow);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        QVERIFY(got->has_value());
        QCOMPARE(screen->threadPane()->view()->distanceFromBottom(), 0.0);
    }

    void suggestsAFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        const auto& t = l10n::tr();
        // The expected names are built from the translated patterns, which works because QtTest
        // runs initTestCase before any data function.
        QTest::newRow("no day") << "Zoé" << QDate() << t.reportCaptureFileName(QStringLiteral("Zoé")) + ".png";
        QTest::newRow("a day") << "Zoé" << QDate(2024, 3, 5)
                               << t.reportCaptureFileNameDay(QStringLiteral("Zoé"), QStringLiteral("2024-03-05")) + ".png";
        // Characters that file names may not hold become "-" one for one, while the control
        // characters in the next row become "_".
        QTest::newRow("slash and colon") << "A/B: c*?" << QDate()
                                         << t.reportCaptureFileName(QStringLiteral("A-B- c--")) + ".png";
        QTest::newRow("control characters") << QString::fromUtf8("a\x07name\x1b") << QDate(2024, 10, 27)
                                            << t.reportCaptureFileNameDay(QStringLiteral("a_name_"), QStringLiteral("2024-10-27")) + ".png";
        // The limit of 80 applies before the extension is added, so ".png" is never cut off and
        // the whole name has 84 characters.
        QTest::newRow("long title") << QString(120, u'x') << QDate()
                                    << t.reportCaptureFileName(QString(120, u'x')).left(80) + ".png";
    }

    void suggestsAFileName()
    {
        QFETCH(QString, title);
        QFETCH(QDate, day);
        QFETCH(QString, name);
        // An invalid date in the table stands for no day at all.
        QCOMPARE(ThreadCaptureSave::suggestedName(title, day.isValid() ? std::optional<QDate>(day) : std::nullopt), name);
    }

    void addsThePngExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // Only the end of the name counts, in capitals or not, so a ".png" in the middle does not
        // keep the extension from being added.
        QTest::newRow("none") << "/t/zoe" << "/t/zoe.png";
        QTest::newRow("capitals") << "/t/zoe.PNG" << "/t/zoe.PNG";
        QTest::newRow("another") << "/t/zoe.png.txt" << "/t/zoe.png.txt.png";
    }

    void addsThePngExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(ThreadCaptureSave::withPngExtension(chosen), path);
    }

    void cameraButtonSavesTheThread()
    {
        auto screen = open();
        QTemporaryDir dir;
        // The screen is never handed this object, so it has to exist before the click and until
        // the file is saved.
        test::FakeFileDialogs dialogs;
        // The chosen path has no extension, so finding "zoe.png" below shows that saving adds it.
        dialogs.file = dir.filePath(QStringLiteral("zoe"));
        screen->threadPane()->cameraButton()->click();
        QTRY_VERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("zoe.png"))));
        QCOMPARE(dialogs.types, QStringList{l10n::tr().reportPngType() + QStringLiteral(" (*.png)")});
        QCOMPARE(dialogs.confirms, QStringList{l10n::tr().commonSave()});
        QCOMPARE(dialogs.suggestions.size(), 1);
        QVERIFY(dialogs.suggestions.front().endsWith(QStringLiteral(".png")));
        QCOMPARE(QImage(dir.filePath(QStringLiteral("zoe.png"))).size(), screen->threadPane()->size() * 2);
    }
};

QTEST_MAIN(TestThreadCapture)
#include "tst_thread_capture.moc"
