/*
 * Tests how conversations are laid out, scrolled, painted and copied, mostly through ThreadView
 * and ThreadPane. Records built by msg and media go through prepareBackup into a ReportModel, and
 * Fixture picks the first conversation, whose record set and row index a test hands to a view with
 * setContent. The checks then read geometry (item and bubble rectangles in viewport coordinates),
 * the pixels of a render at device pixel ratio 2, or recorded text. Translation and icon font are
 * loaded once for the whole run; the theme is global, so tests that look for exact colours apply
 * it themselves first.
 */
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "screens/report/BubbleLayout.h"
#include "screens/report/ConvoListView.h"
#include "screens/report/ItemListView.h"
#include "screens/report/ReportToolbar.h"
#include "support/TextRecorder.h"
#include "report/ReportModel.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadPane.h"
#include "screens/report/ThreadView.h"
#include "records/RecordWords.h"
#include "widgets/IconFont.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QRawFont>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

using Marks = std::vector<std::pair<qsizetype, qsizetype>>;

// The contact is fixed, so all messages made here fall into one conversation, and the handle tells
// its senders apart. A sent message drops the handle it is given, which is why callers pass an
// empty one.
SmsRecord msg(const QString& when, const QString& handle, const QString& text, bool sent = false, MediaList media = {},
              const QString& name = {})
{
    SmsRecord r;
    r.datetime = when;
    r.direction = sent ? MessageDirection::Sent : MessageDirection::Received;
    r.contact = QStringLiteral("chat77");
    r.handle = sent ? QString() : handle;
    r.text = text;
    r.media = std::move(media);
    // An empty name leaves the record's name as it was built, so a sender without a name is not
    // given an empty one.
    if (!name.isEmpty())
        r.name = name;
    return r;
}

// The kind is dereferenced without a check, so it must be a word mediaKindOf knows. An empty path
// makes an attachment whose file is missing.
MediaItem media(const char* kind, const char* path)
{
    return MediaItem{*mediaKindOf(QString::fromLatin1(kind)), QString::fromLatin1(path), QStringLiteral("jpg"), QStringLiteral("a.jpg"), 12.0};
}

// A small group conversation over two days: a run of three from one handle, another handle,
// the owner's messages, media placeholders and a missing photo.
BackupResult groupChat()
{
    // Tests address these messages by position: 0 to 2 are Ann's run, 3 is Bob, 4 is the owner's
    // and the first of the second day, 5 holds three attachments, 6 the missing photo and 7 the
    // owner's last. A message inserted in between shifts those numbers; tests that need more
    // append at the end.
    BackupResult r;
    r.sms = {
        msg("2024-03-04 18:00:00", "+1", "Who is coming on Saturday?", false, {}, "Ann"),
        msg("2024-03-04 18:01:00", "+1", "We need a head count", false, {}, "Ann"),
        msg("2024-03-04 18:02:00", "+1", "And someone to bring the picnic blanket", false, {}, "Ann"),
        msg("2024-03-04 18:05:00", "+2", "Count me in, picnic sounds great", false, {}, "Bob"),
        msg("2024-03-05 09:00:00", "", "I will bring the PICNIC basket", true),
        msg("2024-03-05 09:10:00", "+2", "Look at these", false,
            {media("image", "/x/1.jpg"), media("image", "/x/2.jpg"), media("audio", "/x/3.m4a")}, "Bob"),
        msg("2024-03-05 09:12:00", "+1", "Photo", false, {media("image", "")}, "Ann"),
        msg("2024-03-05 09:20:00", "", "See you there", true),
    };
    return r;
}

struct Fixture {
    // The order of the members matters: the model is built on the prepared data and the
    // conversation pointer comes from the model. Members are destroyed in reverse, so the data
    // outlives the model that reads it.
    std::unique_ptr<PreparedBackup> data;
    ReportModel model;
    const Convo* convo;
    explicit Fixture(BackupResult r, Category category = Category::Sms)
        : data(prepareBackup(std::move(r)))
        , model(data.get())
    {
        ReportFilters f;
        f.category = category;
        // front() needs at least one conversation in the category, so a backup without any must
        // not be given to a Fixture.
        convo = model.convos(f).front();
    }
};

// Uses the image's own ratio: at ratio 2 the logical point (10, 5) reads pixel (20, 10).
QColor sample(const QImage& image, QPointF logical)
{
    return image.pixelColor((logical * image.devicePixelRatio()).toPoint());
}

// The match is exact, alpha included, so it suits flat fills and not the blended edges of text.
// The region is scaled by a fixed 2, so the image must come from a render at ratio 2: a rectangle
// at (10, 20) of 30 x 5 searches 60 x 10 pixels from (20, 40). A region wholly outside the image
// gives false.
bool hasColour(const QImage& image, const QRectF& logical, QRgb colour)
{
    const QRect r = QRectF(logical.topLeft() * 2, logical.size() * 2).toRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

// The widget painted at device pixel ratio 2.
QImage renderAt2x(QWidget& w)
{
    QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The image starts undefined, and the tests compare whole renders with each other, so pixels
    // the widget leaves alone need a known value.
    image.fill(Qt::transparent);
    w.render(&image);
    return image;
}

// Some pixel of the region (logical coordinates of a 2x image) within `tolerance` of the colour on
// every channel.
bool hasNear(const QImage& image, const QRectF& logical, QColor colour, int tolerance)
{
    const QRect r = QRectF(logical.topLeft() * 2, logical.size() * 2).toRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Alpha is left out of the comparison. The tolerance is there for antialiased text,
            // whose pixels are often a blend of ink and background.
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                qAbs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

}

// Qt Test runs the slots in the order they are declared here, and calls a slot ending in _data to
// fill the table for the slot of the same name, which then runs once per row.
class TestThreadView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        loadIconFont();
    }

    void marks_data();
    void marks();
    void groupLabelsAndGaps();
    void attachmentsLayout();
    void timesStayInNarrowPanes_data();
    void timesStayInNarrowPanes();
    void imageTileHeights_data();
    void imageTileHeights();
    void renderedThread_data();
    void renderedThread();
    void pictureIsWhatTheScreenShows_data();
    void pictureIsWhatTheScreenShows();
    void stickyDay();
    void keepsDistanceFromBottom();
    void longConversationMeasuresOnlyWhatIsSeen();
    void aLongConversationLaysOutEachMessageAsAShortOneWould();
    void aRepaintDrawsAsAFreshView();
    void aTileRepaintDrawsAsAFreshList();
    void aListLeftAsItIsShowsWhatItsConversationsHold();
    void textIsSelectable();
    void hugeMessageIsLaidOutCut();
    void lineBreaks_data();
    void lineBreaks();
    void multiLineBubble();
    void emojiIsDrawn();
    void emojiSequencesAreOneGlyph_data();
    void emojiSequencesAreOneGlyph();
    void emojiSequencesAreWholeInLabelsAndCards_data();
    void emojiSequencesAreWholeInLabelsAndCards();
    void scriptsHaveGlyphs_data();
    void scriptsHaveGlyphs();
    void pillHidesNoMessage();
};

void TestThreadView::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Marks>("expected");
    // Marks are (start, length) pairs. After the match at 0 the search goes on at 2, where a
    // single "a" is left, so the overlapping match at 1 is not reported.
    QTest::newRow("overlap marks the first only") << "aaa" << "aa" << Marks{{0, 2}};
    QTest::newRow("every case variant") << "Pic picnic PIC" << "pic" << Marks{{0, 3}, {4, 3}, {11, 3}};
    QTest::newRow("dotted capital I stays aligned") << "İstanbul, İST" << "ist" << Marks{{0, 3}, {10, 3}};
    QTest::newRow("no match") << "hello" << "x" << Marks{};
}

void TestThreadView::marks()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(Marks, expected);
    const Marks got = searchMarks(text, query);
    QCOMPARE(got, expected);
    // Lower-cases each marked slice again and compares lengths. For the dotted capital, a slice of
    // 3 units becomes 4, which is the query's 3 plus the one allowed.
    for (const auto& [start, len] : got)
        QCOMPARE(text.mid(start, len).toLower().size(), query.size() + (text.mid(start, len).contains(QChar(0x130)) ? 1 : 0));
}

void TestThreadView::groupLabelsAndGaps()
{
    Fixture f(groupChat());
    QVERIFY(f.convo->isGroup);
    ThreadMedia media;
    ThreadView view(&media);
    view.resize(700, 2000);
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, true, {}});
    // The space an item keeps above its bubble for gap, sender label and day line. Both rectangles
    // are in the same coordinates, so the scroll position cancels out.
    auto offset = [&](qsizetype i) { return view.bubbleRect(i).top() - view.itemRect(i).top(); };
    const qreal label = 16;  // sender line and its gap
    QCOMPARE(offset(1), 2.0);           // same handle: no label, 2 px
    QCOMPARE(offset(2), 2.0);
    QCOMPARE(offset(3), 8.0 + label);   // another handle: its label again
    // A new day starts with the separator; the owner's messages carry no label.
    QVERIFY(offset(4) > 8.0 + label);
    // The owner's message follows one of Ann's on the same day: the 8 px gap between senders
    // remains, without the 16 px of a label.
    QCOMPARE(view.bubbleRect(7).top() - view.itemRect(7).top(), 8.0);
}

void TestThreadView::attachmentsLayout()
{
    Fixture f(groupChat());
    ThreadMedia media;
    // The message has three attachments and a text, which makes four elements: two images, the
    // audio row and the caption.
    const BubbleContent two = layoutBubble(f.convo->row(5), media, 454);
    QCOMPARE(two.elements.size(), size_t(4));
    QCOMPARE(two.elements[0].type, BubbleElement::Image);
    QCOMPARE(two.elements[1].type, BubbleElement::Image);
    QCOMPARE(two.elements[0].rect, QRectF(0, 0, 150, 112.5));
    // The tiles stand side by side with 4 px between them, so the second starts at 150 + 4 = 154.
    // Their height is 150 x 0.75 = 112.5, the height of a tile whose picture ratio is not known.
    QCOMPARE(two.elements[1].rect, QRectF(154, 0, 150, 112.5));
    QCOMPARE(two.elements[2].type, BubbleElement::Audio);
    QCOMPARE(two.elements[2].rect.top(), 112.5 + 6);
    QCOMPARE(two.elements[3].type, BubbleElement::Caption);
    // Rows are stacked 6 px apart: the audio starts at 118.5, and the caption 6 px below the
    // audio's bottom.
    QCOMPARE(two.elements[3].rect.top(), two.elements[2].rect.bottom() + 6);

    const BubbleContent missing = layoutBubble(f.convo->row(6), media, 454);
    // The message's text is the word "Photo", yet one element is expected: here the text does not
    // become a caption, unlike "Look at these" in the message before.
    QCOMPARE(missing.elements.size(), size_t(1));
    QCOMPARE(missing.elements[0].type, BubbleElement::Missing);
    QCOMPARE(missing.elements[0].rect.top(), 0.0);
}

void TestThreadView::timesStayInNarrowPanes_data()
{
    QTest::addColumn<qreal>("width");
    for (qreal w : {260.0, 300.0, 340.0, 380.0, 420.0, 600.0})
        QTest::addRow("%d px", int(w)) << w;
}

// Every bubble's time lies inside the pane, photo bubbles included, at the narrowest window.
void TestThreadView::timesStayInNarrowPanes()
{
    QFETCH(qreal, width);
    BackupResult r;
    // The shapes that push a time outwards: one photo on either side, two photos in a row with a
    // caption, and a sent word of 60 letters without a place to break.
    r.sms = {
        msg("2024-03-05 22:58:00", "+1", "", false, {media("image", "/x/1.jpg")}),
        msg("2024-03-05 22:59:00", "", "", true, {media("image", "/x/2.jpg")}),
        msg("2024-03-05 23:00:00", "+1", "Two", false, {media("image", "/x/3.jpg"), media("image", "/x/4.jpg")}),
        msg("2024-03-05 23:01:00", "", QString(60, u'w'), true),
    };
    Fixture f(std::move(r));
    ThreadMedia thumbs;
    for (qsizetype i = 0; i < f.convo->size(); ++i) {
        const MessageRow& row = f.convo->row(i);
        // The same pane width has to go into both steps: it first limits the bubble's content,
        // then places the bubble and its time in the pane.
        const ThreadItemGeometry g = placeThreadItem(row, {}, layoutBubble(row, thumbs, maxBubbleContentWidth(width)), width);
        // An empty rectangle at the origin would pass the range check below, so the time must
        // first be shown to exist.
        QVERIFY(!g.time.isEmpty());
        QVERIFY2(g.time.left() >= 0 && g.time.right() <= width,
                 qPrintable(QStringLiteral("row %1: %2..%3").arg(i).arg(g.time.left()).arg(g.time.right())));
    }
}

void TestThreadView::imageTileHeights_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<std::optional<double>>("ratio");
    QTest::addColumn<qreal>("height");
    // The ratio is height over width. A ratio of 3 would give 780 px, but the height stops at 1.25
    // times the width: 260 x 1.25 = 325.
    QTest::newRow("portrait capped") << 260.0 << std::optional<double>(3.0) << 325.0;
    QTest::newRow("landscape") << 260.0 << std::optional<double>(0.75) << 195.0;
    // Without a ratio the tile takes 0.75 of its width, the same as the landscape case: 150 x 0.75
    // = 112.5.
    QTest::newRow("unknown") << 150.0 << std::optional<double>() << 112.5;
}

void TestThreadView::imageTileHeights()
{
    QFETCH(qreal, width);
    QFETCH(std::optional<double>, ratio);
    QFETCH(qreal, height);
    QCOMPARE(imageTileHeight(width, ratio), height);
}

void TestThreadView::renderedThread_data()
{
    QTest::addColumn<bool>("whatsapp");
    QTest::addColumn<QRgb>("sent");
    QTest::newRow("sms") << false << QRgb(0xFF0A84FF);
    QTest::newRow("whatsapp") << true << QRgb(0xFF1FAF5A);
}

void TestThreadView::renderedThread()
{
    QFETCH(bool, whatsapp);
    QFETCH(QRgb, sent);
    Theme::instance().apply(Brightness::Light);
    Fixture f(groupChat());
    ThreadMedia media;
    ThreadPane pane(&media);
    pane.resize(720, 900);
    // This show is ThreadPane's own and takes the conversation to display. Where a test needs the
    // window on screen, it calls QWidget::show by its qualified name.
    pane.show(*f.convo, f.convo->rowIndex, f.convo->size(), whatsapp, QStringLiteral("picnic"));
    QImage image(pane.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    pane.render(&image);
    const QString out = QDir(QStringLiteral(TW_BINARY_DIR)).filePath(
        QStringLiteral("tests/thread_%1.png").arg(whatsapp ? QStringLiteral("whatsapp") : QStringLiteral("sms")));
    // QImage::save creates no folders, so the tests folder must already exist in the build
    // directory or this check fails.
    QVERIFY(image.save(out));

    ThreadView* view = pane.view();
    // The view gives its rectangles in viewport coordinates, while the image is of the whole pane
    // with whatever lies above the viewport. Each rectangle is moved by this origin before it is
    // used on the image.
    const QPointF origin = view->viewport()->mapTo(&pane, QPoint(0, 0));
    auto inPane = [&](QRectF r) { return r.translated(origin); };
    // The owner's bubbles in the category's colour, a received one in the incoming colour.
    const QRectF mine = inPane(view->bubbleRect(7));
    // Four pixels in from the edge at half height is inside the bubble but still in its side
    // padding, so no letter can be hit.
    QCOMPARE(sample(image, QPointF(mine.left() + 4, mine.center().y())).rgba(), sent);
    const QRectF theirs = inPane(view->bubbleRect(0));
    QCOMPARE(sample(image, QPointF(theirs.left() + 4, theirs.center().y())), Theme::instance().colors().bubbleIncoming);
    // "picnic" is marked in the texts that hold it, in a message's own text only.
    QVERIFY(hasColour(image, inPane(view->bubbleRect(2)), 0xFFFFD60A));
    // This message spells the word in capitals, so it also shows that the search ignores case;
    // message 1, below, does not hold it and must stay unmarked.
    QVERIFY(hasColour(image, inPane(view->bubbleRect(4)), 0xFFFFD60A));
    QVERIFY(!hasColour(image, inPane(view->bubbleRect(1)), 0xFFFFD60A));
    // Image placeholders are drawn in the field colour.
    const QRectF tiles = inPane(view->bubbleRect(5));
    // 13 and 8 are the bubble's padding, and the sample lies 20 px across and 60 px down inside
    // the first tile.
    QCOMPARE(sample(image, tiles.topLeft() + QPointF(13 + 20, 8 + 60)), Theme::instance().colors().field);
    // The day separators sit between the days: nothing of a bubble at the separator's height.
    const QRectF firstOfDay = inPane(view->itemRect(4));
    // Sampled in the same column where bubble 7 showed the sent colour, so finding the background
    // means that no bubble reaches the separator's height.
    QCOMPARE(sample(image, QPointF(mine.left() + 4, firstOfDay.top() + 20)), Theme::instance().colors().background);
}

void TestThreadView::pictureIsWhatTheScreenShows_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("whatsapp");
    QTest::newRow("light sms") << false << false;
    QTest::newRow("dark whatsapp") << true << true;
}

void TestThreadView::pictureIsWhatTheScreenShows()
{
    QFETCH(bool, dark);
    QFETCH(bool, whatsapp);
    Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
    BackupResult r;
    // Twenty messages a day over three days: i = 25 gives 2024-03-02 10:25:00. Every third one is
    // sent, so both sides of the pane hold bubbles.
    for (int i = 0; i < 60; ++i)
        r.sms.push_back(msg(QStringLiteral("2024-03-%1 10:%2:00").arg(1 + i / 20, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                            "+1", QStringLiteral("message %1").arg(i), i % 3 == 0));
    Fixture f(std::move(r));
    ThreadMedia media;
    ThreadPane pane(&media);
    pane.resize(640, 400);
    pane.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.show(*f.convo, f.convo->rowIndex, f.convo->size(), whatsapp, QStringLiteral("message 4"));
    QCoreApplication::processEvents();
    // Long enough to scroll: the scroll bar shows, and the day pill over the messages.
    QVERIFY(pane.view()->verticalScrollBar()->isVisible());
    QVERIFY(pane.view()->stickyDay().has_value());
    auto pictureOf = [&] {
        QImage picture(pane.size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        // Paints through paintPicture into an image of the same size and ratio as renderAt2x
        // makes, so that the two can be compared pixel by pixel.
        pane.paintPicture(p);
        return picture;
    };
    // The bubble the view shows in part under the pill's band (or the top edge), or at the bottom edge.
    ThreadView* view = pane.view();
    // Finds a bubble that straddles a line. The upper line is the lower end of the pill's band
    // when the pill shows and the viewport's top otherwise; the lower line is the viewport's
    // bottom. Both comparisons are strict, so a bubble that just touches a line does not count as
    // cut.
    auto cutAt = [&](bool top) -> std::optional<QRectF> {
        const qreal line = top ? (view->pillShown() ? thread::kPillSpace : 0) : view->viewport()->height();
        for (qsizetype i = 0; i < qsizetype(view->content().rows->size()); ++i) {
            const QRectF b = view->bubbleRect(i);
            if (b.top() < line && b.bottom() > line)
                return b;
        }
        return std::nullopt;
    };
    // Joining two optionals with || gives a plain bool: whether a bubble is cut at either line,
    // not which one.
    auto cut = [&] { return cutAt(true) || cutAt(false); };
    // Where the view shows whole bubbles, the picture is the screen.
    for (double d = 0; d < 3000 && cut(); d += 1)
        view->setDistanceFromBottom(d);
    // The loop moves up a pixel at a time and also ends after 3000 steps, so this tells a position
    // that was found from a search that ran out.
    QVERIFY(!cut());
    QCOMPARE(pictureOf(), renderAt2x(pane));
    // Where it shows one in part under the band, the picture leaves that one out and is the screen
    // below it.
    for (double d = view->distanceFromBottom() + 10; d < 3000 && (!cutAt(true) || cutAt(false)); d += 1)
        view->setDistanceFromBottom(d);
    const std::optional<QRectF> band = cutAt(true);
    // The second search starts 10 px further up and wants a bubble cut at the upper line alone,
    // because one cut at the bottom edge would make the rows compared below differ too.
    QVERIFY(band && !cutAt(false));
    // The first image row to compare: the cut bubble's bottom in pane coordinates, plus 2 px of
    // margin, in device pixels. A bottom at 60 gives (60 + 2) x 2 = 124.
    const int below = (view->viewport()->mapTo(&pane, band->bottomLeft().toPoint()).y() + 2) * 2;
    const QImage picture = pictureOf(), screen = renderAt2x(pane);
    QVERIFY(picture != screen);
    QCOMPARE(picture.copy(0, below, picture.width(), picture.height() - below),
             screen.copy(0, below, screen.width(), screen.height() - below));
    // The theme is one instance for the whole process, so dark would otherwise stay on for the
    // tests that follow.
    Theme::instance().apply(Brightness::Light);
}

void TestThreadView::stickyDay()
{
    ThreadMedia media;
    {
        // Short thread: the oldest message is in view below the line, no pill.
        Fixture f(groupChat());
        ThreadView view(&media);
        view.resize(700, 2000);
        view.show();
        view.setContent({f.convo->set, f.convo->rowIndex, false, true, {}});
        QVERIFY(!view.stickyDay());
    }
    BackupResult r;
    for (int i = 0; i < 60; ++i)
        r.sms.push_back(msg(QStringLiteral("2024-03-%1 10:%2:00").arg(1 + i / 20, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                            "+1", QStringLiteral("message %1").arg(i)));
    Fixture f(std::move(r));
    ThreadView view(&media);
    view.resize(700, 400);
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, false, {}});
    // At the bottom: the messages at the top of the view are from the third day.
    QCOMPARE(view.stickyDay(), std::optional<QDate>(QDate(2024, 3, 3)));
    // Scrolled so that the second day's first message (with its separator) is at the top: hidden.
    const double max = view.verticalScrollBar()->maximum();
    // Twice: the first jump measures the items that come into view.
    for (int pass = 0; pass < 2; ++pass)
        view.verticalScrollBar()->setValue(int(view.itemRect(20).top() + view.verticalScrollBar()->value()) - 10);
    // Item 20 is the first message of the second day (20 / 20 = 1). The scroll value puts its top
    // 10 px below the viewport's, and as the value is a whole number the result may be off by a
    // fraction, hence the 1 px allowed.
    QVERIFY(qAbs(view.itemRect(20).top() - 10) <= 1);
    QVERIFY(!view.stickyDay());
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 150);
    // 150 px further down the separator has left the view at the top, so the pill takes over and
    // names the second day.
    QCOMPARE(view.stickyDay(), std::optional<QDate>(QDate(2024, 3, 2)));
    QVERIFY(max > 0);

    // A message without a date at the top: no pill.
    BackupResult undated;
    // The first message has an empty date and the others a null one; neither may give the pill a
    // day.
    undated.sms = {msg("", "+1", "no date")};
    for (int i = 0; i < 40; ++i)
        undated.sms.push_back(msg(QString(), "+1", QStringLiteral("also undated %1").arg(i)));
    Fixture u(std::move(undated));
    ThreadView top(&media);
    top.resize(700, 300);
    top.show();
    top.setContent({u.convo->set, u.convo->rowIndex, false, false, {}});
    QVERIFY(!top.stickyDay());
}

void TestThreadView::keepsDistanceFromBottom()
{
    BackupResult r;
    for (int i = 0; i < 200; ++i) {
        r.sms.push_back(msg(QStringLiteral("2024-03-01 10:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')), "+1", QStringLiteral("a %1").arg(i)));
        auto other = msg(QStringLiteral("2024-03-01 11:00:%1").arg(i % 60, 2, 10, QLatin1Char('0')), "+2", QStringLiteral("b %1").arg(i));
        // A different contact makes a second conversation with as many messages, so the view can
        // switch between two that both scroll.
        other.contact = QStringLiteral("chat88");
        r.sms.push_back(other);
    }
    auto data = prepareBackup(std::move(r));
    ReportModel model(data.get());
    const ConvoList& convos = model.convos(ReportFilters{});
    ThreadMedia media;
    ThreadView view(&media);
    view.resize(700, 400);
    view.show();
    view.setContent({convos[0]->set, convos[0]->rowIndex, false, false, {}});
    QCOMPARE(view.distanceFromBottom(), 0.0);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() - 500);
    QCOMPARE(view.distanceFromBottom(), 500.0);
    view.setContent({convos[1]->set, convos[1]->rowIndex, false, false, {}});
    // The distance from the bottom is what survives a change of conversation, not the scroll bar's
    // value, whose maximum depends on the content.
    QCOMPARE(view.distanceFromBottom(), 500.0);
    QCOMPARE(view.verticalScrollBar()->maximum() - view.verticalScrollBar()->value(), 500);
    // A shorter list clamps the distance to its own extent.
    std::vector<qint32> few(convos[0]->rowIndex->end() - 3, convos[0]->rowIndex->end());
    // The last three entries of the row index, over the same record set. Three short messages fit
    // into 400 px, so there is nothing to scroll and the 500 has to become 0.
    view.setContent({convos[0]->set, std::make_shared<const std::vector<qint32>>(few), false, false, {}});
    QCOMPARE(view.distanceFromBottom(), 0.0);
}

void TestThreadView::longConversationMeasuresOnlyWhatIsSeen()
{
    BackupResult r;
    r.sms.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        r.sms.push_back(msg(QStringLiteral("2024-03-01 10:00:00"), "+1", QStringLiteral("message number %1 with some words").arg(i), i % 3 == 0));
    Fixture f(std::move(r));
    ThreadMedia media;
    ThreadView view(&media);
    view.resize(700, 600);
    view.show();
    QElapsedTimer timer;
    // Started after the records are prepared, so the limit covers setting the content and the
    // first paint. Measuring all 100,000 messages up front is the cost it guards against.
    timer.start();
    view.setContent({f.convo->set, f.convo->rowIndex, false, false, {}});
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // The newest message is at the bottom of the view.
    const QRectF last = view.itemRect(99999);
    QVERIFY(last.bottom() <= view.viewport()->height());
    // Together with the line above, the last item must end inside the viewport and within 30 px of
    // its lower edge.
    QVERIFY(last.bottom() > view.viewport()->height() - 30);
}

// A long conversation is laid out in parts; each message still takes its place after the one
// before it (the same day and sender: no day line, no name, no gap), wherever a part begins.
void TestThreadView::aLongConversationLaysOutEachMessageAsAShortOneWould()
{
    BackupResult r;
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 3));
    // One message every ten minutes makes 144 a day, so the conversation spans a little over 208
    // days and item 144 opens the second one. The sender changes every seven messages, every
    // eleventh is sent and every thirteenth is a missing photo, so the probes meet different
    // neighbours.
    const int n = 30'000;
    for (int i = 0; i < n; ++i)
        r.sms.push_back(msg(start.addSecs(qint64(i) * 600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            (i / 7) % 2 ? "+2" : "+1", i % 13 ? QStringLiteral("Message %1").arg(i) : QString(), i % 11 == 0,
                            i % 13 ? MediaList{} : MediaList{media("image", "")}, (i / 7) % 2 ? "Bob" : "Ann"));
    // Copied before the backup is moved into the fixture, because the two-message conversations
    // are built from these records by position.
    const std::vector<SmsRecord> records = r.sms;
    Fixture f(std::move(r));
    const auto& rows = *f.convo->rowIndex;
    QCOMPARE(qsizetype(rows.size()), qsizetype(n));
    ThreadMedia media;
    ThreadView whole(&media), pair(&media);
    for (ThreadView* view : {&whole, &pair}) {
        view->resize(700, 500);
        view->show();
    }
    QList<qsizetype> probes;
    // Around every place a pass in parts or pieces may cut it: thirds, quarters, multiples of 1,024.
    QList<qsizetype> cuts{n / 4, n / 3, n / 2, 2 * n / 3, 3 * n / 4};
    for (qsizetype cut = 1024; cut < n; cut += 1024)
        cuts << cut;
    // Takes the message before, at and after each possible cut: 1024 gives 1023, 1024 and 1025. A
    // mistake at a seam would show in the first message after it, which depends on its
    // predecessor.
    for (qsizetype cut : cuts)
        probes << cut - 1 << cut << cut + 1;
    probes << 5 << 144 << 1000 << n - 1;
    // The whole conversation, then a search's part of it (every other message), each message against
    // a conversation of it and its predecessor alone.
    auto everyOther = std::make_shared<std::vector<qint32>>();
    // Position i of this index stands for record 2i, which is why the checks below multiply by a
    // step of 2.
    for (qsizetype k = 0; k < n; k += 2)
        everyOther->push_back(rows[size_t(k)]);
    std::vector<std::unique_ptr<Fixture>> pairs;
    for (const bool searched : {false, true}) {
        whole.setContent({f.convo->set, searched ? everyOther : f.convo->rowIndex, false, true, {}});
        const qsizetype step = searched ? 2 : 1;
        for (qsizetype probe : probes) {
            // In the searched pass probe 1023 becomes position 511, which is compared with a
            // conversation of records 1020 and 1022.
            const qsizetype i = searched ? probe / 2 : probe;
            // The first message has no predecessor to pair with, and a position past the end has
            // no record.
            if (i < 1 || i * step >= n)
                continue;
            BackupResult two;
            two.sms = {records[size_t((i - 1) * step)], records[size_t(i * step)]};
            // Each kept, so that no record of a later one takes the address of one the view has seen.
            const Fixture& alone = *pairs.emplace_back(std::make_unique<Fixture>(std::move(two)));
            pair.setContent({alone.convo->set, alone.convo->rowIndex, false, true, {}});
            // Brings the message into view first, as the view measures items when they are seen.
            whole.centreOn(i);
            const QRectF inWhole = whole.itemRect(i);
            const QRectF inPair = pair.itemRect(1);
            const QString where = QStringLiteral("%1 of %2").arg(i).arg(searched ? "every other" : "all");
            QVERIFY2(inWhole.height() == inPair.height(), qPrintable(where));
            // Taking off the item's top leaves the bubble's place inside its own item, since the
            // two views are scrolled differently. Left edge and width are still compared as they
            // are.
            QVERIFY2(whole.bubbleRect(i).translated(0, -inWhole.top()) == pair.bubbleRect(1).translated(0, -inPair.top()),
                     qPrintable(where));
        }
    }
}

// A view that has painted its texts paints the same as a fresh one after a resize and a new search.
void TestThreadView::aRepaintDrawsAsAFreshView()
{
    BackupResult r = groupChat();
    r.sms.push_back(msg("2024-03-05 09:30:00", "+1",
                        "A longer message that wraps onto several lines in a narrow thread, so that the width it "
                        "was laid out at shows in where its lines break, and it mentions the picnic twice: picnic.",
                        false, {}, "Ann"));
    Fixture f(std::move(r));
    ThreadMedia media;
    ThreadView used(&media);
    used.resize(700, 900);
    used.show();
    used.setContent({f.convo->set, f.convo->rowIndex, false, true, {}});
    // This paint at 700 px comes first so that the view has texts laid out at a width that is
    // wrong for the comparison at 380.
    renderAt2x(used);
    for (const QString& query : {QString(), QStringLiteral("picnic")}) {
        used.resize(380, 900);
        used.setContent({f.convo->set, f.convo->rowIndex, false, true, query});
        ThreadView fresh(&media);
        fresh.resize(380, 900);
        fresh.show();
        fresh.setContent({f.convo->set, f.convo->rowIndex, false, true, query});
        QVERIFY2(renderAt2x(used) == renderAt2x(fresh), qPrintable(query));
        // Painting at the wide size again gives the round with the search the same start: a view
        // that last painted at another width.
        used.resize(700, 900);
        renderAt2x(used);
    }
}

// The list keeps its tiles' laid-out texts: after a resize it paints what a fresh list paints.
void TestThreadView::aTileRepaintDrawsAsAFreshList()
{
    BackupResult r = groupChat();
    r.sms.push_back(msg("2024-03-06 10:00:00", "+9", "A long last message that needs two lines in the tile and an ellipsis "
                                                     "at the end of the second one in a narrow list 🏳️‍🌈 for sure",
                        false, {}, "Someone with a rather long name"));
    Fixture f(std::move(r));
    const ConvoList& convos = f.model.convos(ReportFilters{});
    // Both lists get the same fixed moment, so what the tiles say about dates depends neither on
    // the clock nor on when each list was painted.
    const QDateTime now(QDate(2024, 3, 7), QTime(12, 0));
    ConvoListView used;
    used.tileDelegate()->now = now;
    used.setConvos(convos, convos.front()->key);
    used.resize(360, 400);
    used.show();
    renderAt2x(used);
    // From 360 the used list first shrinks to 240 and then grows to 300, so texts kept from a
    // wider and from a narrower layout are both put to the test.
    for (int width : {240, 300}) {
        used.resize(width, 400);
        ConvoListView fresh;
        fresh.tileDelegate()->now = now;
        fresh.setConvos(convos, convos.front()->key);
        fresh.resize(width, 400);
        fresh.show();
        QVERIFY2(renderAt2x(used) == renderAt2x(fresh), qPrintable(QString::number(width)));
    }
}

// A refresh that leaves the list as it was lays nothing out again; one that changes what a tile
// shows (its newest message under a date filter, at the same places) or brings other data does.
void TestThreadView::aListLeftAsItIsShowsWhatItsConversationsHold()
{
    Fixture f(groupChat());
    const QDateTime now(QDate(2024, 3, 7), QTime(12, 0));
    auto shown = [&](ConvoListView& list) {
        list.tileDelegate()->now = now;
        list.resize(300, 400);
        list.show();
        return renderAt2x(list);
    };
    ConvoListView list;
    // Counts model resets as the sign of a list being rebuilt. A repeated call must leave the
    // count alone, and each real change must raise it by one.
    QSignalSpy resets(list.listModel(), &QAbstractItemModel::modelReset);
    ReportFilters all;
    const QString open = f.model.convos(all).front()->key;
    const MessageRow* newest = &f.model.convos(all).front()->last();
    list.setConvos(f.model.convos(all), open, 1);
    shown(list);
    list.setConvos(f.model.convos(all), open, 1);
    QCOMPARE(resets.count(), 1);

    ReportFilters earlier;
    // The last day is included, so the four messages of 4 March remain and Bob's is now the
    // newest. The conversation keeps its place in the list while its tile has to show another
    // message.
    earlier.to = QDate(2024, 3, 4);
    const ConvoList& cut = f.model.convos(earlier);
    QVERIFY(!cut.empty());
    QVERIFY(&cut.front()->last() != newest);
    list.setConvos(cut, cut.front()->key, 1);
    QCOMPARE(resets.count(), 2);
    ConvoListView fresh;
    fresh.setConvos(cut, cut.front()->key, 1);
    QVERIFY(shown(list) == shown(fresh));

    // The conversations and the open key are the same as before; only the last argument goes from
    // 1 to 2, and that alone must rebuild the list.
    list.setConvos(cut, cut.front()->key, 2);
    QCOMPARE(resets.count(), 3);
}

void TestThreadView::textIsSelectable()
{
    Fixture f(groupChat());
    ThreadMedia media;
    ThreadView view(&media);
    view.resize(700, 1200);
    view.show();
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, true, {}});
    const QRectF bubble = view.bubbleRect(0);
    // The click lands 20 px across and 12 px down in the bubble, on its first line of text. After
    // it the viewport holds a read-only text edit, found below by its object name.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, (bubble.topLeft() + QPointF(20, 12)).toPoint());
    auto* edit = view.viewport()->findChild<QTextEdit*>(QStringLiteral("selectableText"));
    QVERIFY(edit);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->toPlainText(), QStringLiteral("Who is coming on Saturday?"));
    edit->selectAll();
    // selectedText joins paragraphs with a separator character instead of a newline, so this
    // direct comparison works because the message has a single line.
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("Who is coming on Saturday?"));
}

// A message of a million characters: its bubble, its selectable copy and its conversation's
// preview lay out a bounded head of it; the record keeps it whole.
void TestThreadView::hugeMessageIsLaidOutCut()
{
    // Each repeat is 5 units (three letters, a combining accent and a space), so 200,000 of them
    // make the million.
    const QString huge = QStringLiteral("mot\u0301 ").repeated(200000);
    BackupResult r;
    r.sms = {msg("2024-03-04 18:00:00", "+1", huge)};
    Fixture f(std::move(r));
    const MessageRow& row = f.convo->row(0);
    QCOMPARE(row.text().size(), huge.size());
    const QString shown = row.shownText();
    // The limit includes the ellipsis that ends the cut text.
    QVERIFY(shown.size() <= kShownTextUnits);
    QVERIFY(shown.endsWith(u"…"_qs));
    ThreadMedia media;
    // The bubble must have exactly the size of the cut text at the same width, which shows that
    // the full text was not measured.
    QCOMPARE(layoutBubble(row, media, 454).size, measureText(shown, 454));
    QVERIFY(ConvoTileDelegate::lastLine(*f.convo).size() <= kPreviewTextUnits);

    ThreadView view(&media);
    view.resize(700, 900);
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, true, {}});
    const QRectF bubble = view.bubbleRect(0);
    QVERIFY(bubble.height() < measureText(shown, 200).height());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, (bubble.topLeft() + QPointF(20, 12)).toPoint());
    auto* edit = view.viewport()->findChild<QTextEdit*>(QStringLiteral("selectableText"));
    QVERIFY(edit);
    QCOMPARE(edit->toPlainText(), shown);
    // Copying all of the cut text copies the whole message; a part copies that part.
    QApplication::clipboard()->clear();
    edit->selectAll();
    edit->copy();
    // The editor holds only the cut text, so a clipboard of the full length shows that the copy
    // came from the record.
    QCOMPARE(QApplication::clipboard()->text().size(), huge.size());
    QTextCursor some = edit->textCursor();
    some.setPosition(0);
    some.setPosition(4, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection made on it takes effect only once it is set
    // back. Positions 0 to 4 cover three letters and the accent.
    edit->setTextCursor(some);
    edit->copy();
    QCOMPARE(QApplication::clipboard()->text(), u"mot\u0301"_qs);
}

void TestThreadView::lineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("LF") << "Ligne un\nLigne deux" << 2;
    QTest::newRow("CR LF is one break") << "Ligne un\r\nLigne deux" << 2;
    QTest::newRow("lone CR") << "Ligne un\rLigne deux" << 2;
    QTest::newRow("blank line kept") << "Ligne un\n\nLigne trois" << 3;
    // A break at the very end opens an empty last line, which still takes up height.
    QTest::newRow("trailing LF") << "Ligne un\n" << 2;
    QTest::newRow("no break") << "Ligne un" << 1;
}

void TestThreadView::lineBreaks()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    // The height has to be an exact multiple of the step, blank lines included, with no extra for
    // the first or last line.
    QCOMPARE(measureText(text, 400).height(), lines * thread::textLineStep());
    // The laid-out text keeps its length, so marks found on the original stay in place.
    QTextLayout layout(text);
    QCOMPARE(layoutText(layout, 400), lines);
    // With no newline left and the length unchanged, break characters must be replaced one for
    // one. Dropping the CR of a CR LF pair would move each later mark by one.
    QCOMPARE(layout.text().size(), text.size());
    QCOMPARE(layout.text().contains(QLatin1Char('\n')), false);
}

void TestThreadView::multiLineBubble()
{
    Theme::instance().apply(Brightness::Light);
    BackupResult r;
    r.sms = {msg("2024-03-04 18:00:00", "+1", QStringLiteral("Ligne un\nLigne deux\n\nLigne quatre 🎉"))};
    Fixture f(std::move(r));
    ThreadMedia media;
    ThreadPane pane(&media);
    pane.resize(640, 360);
    pane.show(*f.convo, f.convo->rowIndex, f.convo->size(), false, QStringLiteral("deux"));
    const QImage image = renderAt2x(pane);
    QVERIFY(image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/thread_multiline.png"))));

    ThreadView* view = pane.view();
    const QPointF origin = view->viewport()->mapTo(&pane, QPoint(0, 0));
    const QRectF bubble = view->bubbleRect(0).translated(origin);
    // Four lines of the thread's step inside the bubble's padding.
    QCOMPARE(bubble.height(), 4 * thread::textLineStep() + 2 * thread::kPadY);
    const qreal step = thread::textLineStep();
    // The strip of one text line in pane coordinates, counted from 0, so band(1) is the line that
    // holds "deux".
    auto band = [&](int line) {
        return QRectF(bubble.left() + thread::kPadX, bubble.top() + thread::kPadY + line * step, bubble.width() - 2 * thread::kPadX, step);
    };
    // The search mark sits on the second line, where "deux" is drawn, and on no other line.
    QVERIFY(!hasColour(image, band(0), 0xFFFFD60A));
    QVERIFY(hasColour(image, band(1), 0xFFFFD60A));
    QVERIFY(!hasColour(image, band(3), 0xFFFFD60A));
    // Ink on lines one, two and four; the blank third line holds none.
    const QColor ink = Theme::instance().colors().textPrimary;
    QVERIFY(hasNear(image, band(0), ink, 40));
    // Inset by 3 px at top and bottom, so that letters reaching over from the lines above and
    // below are not taken for ink of the blank one.
    QVERIFY(!hasNear(image, band(2).adjusted(0, 3, 0, -3), ink, 40));
    QVERIFY(hasNear(image, band(3), ink, 40));

    // The selectable copy lays its lines out at the same step as the painted text.
    pane.QWidget::show();
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, (view->bubbleRect(0).topLeft() + QPointF(20, 12)).toPoint());
    auto* edit = view->viewport()->findChild<QTextEdit*>(QStringLiteral("selectableText"));
    QVERIFY(edit);
    QCOMPARE(edit->toPlainText(), QStringLiteral("Ligne un\nLigne deux\n\nLigne quatre 🎉"));
    QCoreApplication::processEvents();
    // Each line of the message is a block of its own in the editor, the blank one included, so
    // blocks 1 and 3 are the second and fourth lines.
    const QTextBlock second = edit->document()->findBlockByNumber(1);
    const QTextBlock fourth = edit->document()->findBlockByNumber(3);
    const QRectF secondBox = edit->document()->documentLayout()->blockBoundingRect(second);
    const QRectF fourthBox = edit->document()->documentLayout()->blockBoundingRect(fourth);
    const qreal top = edit->document()->rootFrame()->frameFormat().topMargin();
    // The document's top margin comes before the first block, so it is taken off: the second line
    // must start one step after it, within a pixel.
    QVERIFY2(qAbs(secondBox.top() - top - step) < 1, qPrintable(QStringLiteral("%1 %2 %3").arg(secondBox.top()).arg(top).arg(step)));
    // From the second line to the fourth are two steps, one of them the blank line, which must not
    // collapse.
    QVERIFY2(qAbs(fourthBox.top() - secondBox.top() - 2 * step) < 1, qPrintable(QString::number(fourthBox.top())));
}

void TestThreadView::emojiIsDrawn()
{
    Theme::instance().apply(Brightness::Light);
    BackupResult r;
    r.sms = {msg("2024-03-04 18:00:00", "+1", QStringLiteral("🎉🍕"))};
    Fixture f(std::move(r));
    ThreadMedia media;
    ThreadView view(&media);
    view.resize(500, 200);
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, false, {}});
    // The viewport alone is rendered, so bubbleRect fits the image without the shift a render of
    // the whole view could need.
    const QImage image = renderAt2x(*view.viewport());
    // The text's grey ink and the grey bubble have no saturated colour; a colour emoji has plenty,
    // an empty box outline none.
    const QRectF text = view.bubbleRect(0).adjusted(thread::kPadX, thread::kPadY, -thread::kPadX, -thread::kPadY);
    const QRect px = QRectF(text.topLeft() * 2, text.size() * 2).toRect().intersected(image.rect());
    int coloured = 0;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for each pixel that is clearly coloured. The lower limit on value leaves out
            // near-black pixels, whose saturation says little.
            coloured += c.hsvSaturation() > 100 && c.value() > 60;
        }
    QVERIFY2(coloured > 40, qPrintable(QString::number(coloured)));
}

void TestThreadView::emojiSequencesAreOneGlyph_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("emoji");
    const auto row = [](const char* text, const char* emoji) {
        // The emoji serves as the row's name too, so a failure shows which sequence broke. The
        // literals are read as UTF-8.
        QTest::newRow(emoji) << QString::fromUtf8(text) << QString::fromUtf8(emoji);
    };
    row("une heure de sommeil en plus 😴", "😴");
    row("debout ⏰ !", "⏰");
    row("nous 👩‍❤️‍💋‍👨 toujours", "👩‍❤️‍💋‍👨");
    row("fierté 🏳️‍🌈", "🏳️‍🌈");
    row("à l'abordage 🏴‍☠️", "🏴‍☠️");
    row("étape 1️⃣ puis", "1️⃣");
    // Four people and three joiners, 11 units in UTF-16, have to come out as a single glyph.
    row("la famille 👨‍👩‍👧‍👦", "👨‍👩‍👧‍👦");
    row("vive 🇫🇷", "🇫🇷");
    row("bravo 👍🏽", "👍🏽");
    row("je t'aime ❤️", "❤️");
}

// A bubble's text lays out each emoji sequence as one picture of the colour emoji font.
void TestThreadView::emojiSequencesAreOneGlyph()
{
    QFETCH(QString, text);
    QFETCH(QString, emoji);
    QTextLayout layout(text);
    layoutText(layout, 480);
    // Looked up in the layout's own text, since the glyph runs are asked for by position in that
    // text.
    const int at = int(layout.text().indexOf(emoji));
    QVERIFY(at >= 0);
    const QList<QGlyphRun> runs = layout.glyphRuns(at, int(emoji.size()));
    QStringList fonts;
    int glyphs = 0;
    for (const QGlyphRun& run : runs) {
        fonts << run.rawFont().familyName();
        // Glyph 0 is the font's mark for a missing character, so it is not counted.
        for (quint32 g : run.glyphIndexes())
            glyphs += g != 0;
    }
    // A sequence split between fonts would give several runs and so several names. The list must
    // hold this one font once, which means the font has to be available where the test runs.
    QCOMPARE(fonts, QStringList{QStringLiteral("Noto Color Emoji")});
    QCOMPARE(glyphs, 1);
}

void TestThreadView::emojiSequencesAreWholeInLabelsAndCards_data()
{
    QTest::addColumn<QString>("emoji");
    for (const char* e : {"🏳️‍🌈", "👩‍❤️‍💋‍👨", "❤️", "👍🏽"})
        QTest::newRow(e) << QString::fromUtf8(e);
}

// A group's sender label, the lines of an item card and the search field draw a sequence as the
// bubbles do: the whole of it in one run of one font.
void TestThreadView::emojiSequencesAreWholeInLabelsAndCards()
{
    QFETCH(QString, emoji);
    const QString name = QStringLiteral("Ann ") + emoji;
    BackupResult r = groupChat();
    // Renames all of Ann's messages alike, so her label carries the emoji wherever the view draws
    // it.
    for (SmsRecord& m : r.sms)
        if (m.name == QStringLiteral("Ann"))
            m.name = name;
    // Together with the calls and notes below, this gives each of the three card lists a row that
    // holds the emoji.
    r.contacts = {{name, QStringLiteral("+1 555 0100"), QStringLiteral("ann@example.org")}};
    r.calls = {{"2024-03-04 18:00:00", CallDirection::Missed, QStringLiteral("+1"), QStringLiteral("0"), name}};
    r.notes = {{"2024-03-04 18:00:00", QStringLiteral("Note ") + emoji, QStringLiteral("body ") + emoji + QStringLiteral(" end")}};
    Fixture f(std::move(r));

    ThreadMedia media;
    ThreadView view(&media);
    view.resize(700, 900);
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, true, {}});
    {
        // A recorder takes the place of an image here: the view renders into it, and it can then
        // be asked which texts were drawn and whether the emoji was drawn whole.
        test::TextRecorder labels(view.size());
        view.render(&labels);
        QVERIFY2(labels.texts().contains(emoji) && labels.drawnWhole(emoji), qPrintable(labels.texts().join(u'|')));
    }
    for (Category c : {Category::Contacts, Category::Calls, Category::Notes}) {
        ReportFilters filters;
        filters.category = c;
        ItemListView list;
        list.resize(600, 400);
        // The rows come from the model of the same fixture that owns the result, so both describe
        // the same records.
        list.setRows(&f.data->result, f.model.rows(filters));
        list.show();
        test::TextRecorder cards(list.size());
        list.render(&cards);
        QVERIFY2(cards.drawnWhole(emoji), qPrintable(categoryKey(c) + QStringLiteral(": ") + cards.texts().join(u'|')));
    }
    ReportToolbar toolbar;
    toolbar.resize(800, 56);
    toolbar.show();
    toolbar.setState(Category::Sms, QStringLiteral("fierté ") + emoji, std::nullopt, std::nullopt, {});
    test::TextRecorder field(toolbar.size());
    toolbar.render(&field);
    QVERIFY2(field.drawnWhole(emoji), qPrintable(field.texts().join(u'|')));
}

void TestThreadView::scriptsHaveGlyphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Thai") << QStringLiteral("สวัสดีครับ ขอบคุณมาก");
    QTest::newRow("Devanagari") << QStringLiteral("नमस्ते, आप कैसे हैं?");
    QTest::newRow("Korean") << QStringLiteral("안녕하세요, 잘 지내요?");
    QTest::newRow("Chinese") << QStringLiteral("你好，明天见");
    QTest::newRow("Japanese") << QStringLiteral("こんにちは、また明日");
}

// Every character of a bubble in these scripts has a glyph of its own (no empty box).
void TestThreadView::scriptsHaveGlyphs()
{
    QFETCH(QString, text);
    QTextLayout layout(text);
    layoutText(layout, 480);
    int missing = 0, glyphs = 0;
    QStringList fonts;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        fonts << run.rawFont().familyName();
        for (quint32 g : run.glyphIndexes()) {
            // Glyph 0 is what a font gives for a character it lacks and shows as an empty box.
            missing += g == 0;
            ++glyphs;
        }
    }
    // Without any glyph the count of missing ones would be 0 as well, so an empty layout must fail
    // here first.
    QVERIFY(glyphs > 0);
    QVERIFY2(missing == 0, qPrintable(fonts.join(QStringLiteral(", "))));
}

// While scrolling through a long conversation, the rows of the day pill show no bubble: nothing of
// a message is ever under the pill.
void TestThreadView::pillHidesNoMessage()
{
    Theme::instance().apply(Brightness::Light);
    BackupResult r;
    // Twenty messages on each of four days. All are sent, so each bubble has the blue that is
    // searched for, and every seventh has a missing photo, so bubble heights vary.
    for (int i = 0; i < 80; ++i)
        r.sms.push_back(msg(QStringLiteral("2024-03-%1 10:%2:00").arg(1 + i / 20, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                            "+1", QStringLiteral("message %1 long enough to run under the middle of the pane where the pill stands").arg(i),
                            true, i % 7 == 3 ? MediaList{media("image", "")} : MediaList{}));
    Fixture f(std::move(r));
    ThreadMedia media;
    ThreadView view(&media);
    view.resize(560, 420);
    view.show();
    view.setContent({f.convo->set, f.convo->rowIndex, false, false, {}});
    QScrollBar* bar = view.verticalScrollBar();
    QVERIFY(bar->maximum() > 1000);
    int shown = 0;
    // Walks from the bottom to the top in steps of 23 px, so the pill's band meets the bubbles at
    // many different offsets.
    for (int value = bar->maximum(); value >= 0; value -= 23) {
        bar->setValue(value);
        // Without a pill the top rows may show bubbles, so such positions are passed over.
        if (!view.stickyDay())
            continue;
        ++shown;
        const QImage image = renderAt2x(*view.viewport());
        // The sent bubbles' blue anywhere in the rows the pill spans.
        const QRectF pillRows(0, 0, view.viewport()->width(), thread::kPillSpace);
        QVERIFY2(!hasColour(image, pillRows, kAccentRgb), qPrintable(QStringLiteral("at %1").arg(value)));
    }
    // Keeps the test from passing on skipped positions alone: a scroll range above 1000 gives at
    // least 44 stops, and more than 20 of them must show the pill.
    QVERIFY(shown > 20);
}

QTEST_MAIN(TestThreadView)
#include "tst_thread_view.moc"
