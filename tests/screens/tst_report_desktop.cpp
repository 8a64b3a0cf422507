/*
 * Checks the report explorer as a desktop user meets it: colours after a theme change, keyboard
 * focus and shortcuts, and labels that stay whole in several languages. Most tests load a made-up
 * backup into a real ReportScreen, act on it with key, mouse or state changes, then read back its
 * state, its geometry or the pixels of a rendered image. Tests that need a dialog or a control
 * outside the explorer use Framed, which puts both on one surface; a few others call a layout
 * function or the day picker directly. Theme and language are shared by the whole process, so
 * init() resets both before each test, and a test that changes them does so before building the
 * widgets it measures, unless the change itself is under test.
 */
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "screens/ReportScreen.h"
#include "screens/report/ConvoListView.h"
#include "screens/report/ItemCard.h"
#include "screens/report/ItemListView.h"
#include "screens/report/KindBar.h"
#include "screens/report/ReportHeader.h"
#include "screens/report/ReportRail.h"
#include "screens/report/ReportTexts.h"
#include "screens/report/ReportToolbar.h"
#include "screens/report/ThreadPane.h"
#include "screens/report/ThreadView.h"
#include "records/RecordWords.h"
#include "widgets/DayPickerPanel.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"

#include "support/KeyboardWalk.h"
#include "support/ReportLoaderDouble.h"
#include "widgets/Buttons.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QHBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace tw;
using namespace tw::report;

namespace {

using Read = std::function<BackupResult()>;

// Puts the contact and text first and leaves direction and attachments optional, so a plain
// received message needs three arguments.
SmsRecord sms(const QString& when, const QString& contact, const QString& text, bool sent = false, MediaList media = {})
{
    return test::smsFrom(when, contact, text, sent, std::move(media));
}

// Three conversations, a long one first, with every kind of message.
BackupResult messages()
{
    // Conversation "+1" holds 63 messages and has the latest date, then come "+2" and "+3", a day
    // earlier each. Tests rely on these counts, on this order and on the last messages of "+1", so
    // a new record here can shift several of them.
    BackupResult r;
    // Ten messages a day over six days, in time order. For i = 37 the date is 2024-03-04 10:37:00,
    // the text "message 37", and the message is received since 37 % 3 is 1.
    for (int i = 0; i < 60; ++i)
        r.sms.push_back(sms(QStringLiteral("2024-03-%1 10:%2:00").arg(1 + i / 10, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                            QStringLiteral("+1"), QStringLiteral("message %1").arg(i), i % 3 == 0));
    // These three follow "message 59" in the thread, in this order. ctrlCCopiesTheFocusedMessage
    // counts its Up presses on them.
    r.sms.push_back(sms("2024-03-20 10:00:00", "+1", "Message vocal", false, {MediaItem{MediaKind::Audio, "/a", "m4a", "a.m4a", 3.0}}));
    r.sms.push_back(sms("2024-03-20 11:00:00", "+1", "Photo", false, {MediaItem{MediaKind::Image, "/i", "jpg", "i.jpg", {}}}));
    r.sms.push_back(sms("2024-03-20 12:00:00", "+1", "Fichier", false, {MediaItem{MediaKind::File, "/f", "pdf", "f.pdf", {}}}));
    r.sms.push_back(sms("2024-03-19 10:00:00", "+2", "Vidéo", false, {MediaItem{MediaKind::Video, "/v", "mov", "v.mov", {}}}));
    r.sms.push_back(sms("2024-03-18 10:00:00", "+3", "hello"));
    r.device = DeviceInfo{QStringLiteral("iPhone de Camille"), QStringLiteral("17.5"), QStringLiteral("iPhone15,2"),
                          QStringLiteral("2024-06-01T10:00:00Z")};
    return r;
}

// Thousands of messages of every kind: long counts in the kind bar.
BackupResult bulky()
{
    // Adds 3000 texts and 4400 attachments to the 65 base messages, 7465 in all, so the chips
    // carry counts of three or four digits.
    BackupResult r = messages();
    const std::pair<const char*, int> kinds[] = {{"audio", 1200}, {"image", 1500}, {"video", 800}, {"file", 900}};
    for (int i = 0; i < 3000; ++i)
        r.sms.push_back(sms("2024-04-01 10:00:00", "+4", QStringLiteral("text %1").arg(i)));
    // The result of mediaKindOf is dereferenced unchecked, so a name added to the table above must
    // be one it knows.
    for (const auto& [kind, n] : kinds)
        for (int i = 0; i < n; ++i)
            r.sms.push_back(sms("2024-04-02 10:00:00", "+5", QStringLiteral("x"), false,
                                {MediaItem{*mediaKindOf(QString::fromLatin1(kind)), QStringLiteral("/m"), QStringLiteral("bin"), QStringLiteral("m.bin"), {}}}));
    return r;
}

ReportLoader loaderOf(Read read)
{
    return test::loaderOf(std::move(read));
}

// Swaps the catalog for the whole process. Call it before building the screen to be measured, so
// that its labels are laid out in that language from the start.
void useLanguage(const char* code)
{
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QString::fromLatin1(code))));
}

// Renders at a fixed ratio of 2, whatever the display, so the pixel thresholds in the tests hold
// on any machine. countNear, strongestContrast and the direct pixelColor reads all count on this
// factor to turn logical coordinates into pixels.
QImage grab(QWidget* w)
{
    QImage image(w->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    w->render(&image);
    return image;
}

// QImage::save does not create folders, so "tests" must already exist in the build directory, or
// the tests that verify their save fail.
QString outPath(const QString& name)
{
    return QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/") + name);
}

// The number of pixels of a region (logical coordinates of a 2x image) within `tolerance` of the colour.
int countNear(const QImage& image, const QRect& logical, QColor colour, int tolerance = 24)
{
    // A logical rect at (10, 5) of 20 by 10 becomes pixels from (20, 10), 40 by 20. Clipping to
    // the image keeps pixelColor in range; a rect wholly outside gives an empty loop and a count
    // of 0.
    const QRect r = QRect(logical.topLeft() * 2, logical.size() * 2).intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // All three channels must be within the tolerance, bounds included; alpha is not
            // compared. With 24, a channel of 100 accepts 76 to 124.
            n += qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
                 qAbs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// The largest difference on any channel between a region's pixels and a colour.
int strongestContrast(const QImage& image, const QRect& logical, QColor against)
{
    const QRect r = QRect(logical.topLeft() * 2, logical.size() * 2).intersected(image.rect());
    int best = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // One channel is enough: a pixel (200, 90, 90) against (100, 100, 100) scores 100. A
            // single strong pixel therefore sets the result, which tells whether anything stands
            // out, not how much of it does.
            best = std::max({best, qAbs(c.red() - against.red()), qAbs(c.green() - against.green()),
                         qAbs(c.blue() - against.blue())});
        }
    return best;
}

// mapTo needs a real ancestor of the widget. For a crop of a grabbed image, pass the widget that
// was grabbed, or the rect will not match its pixels.
QRect rectIn(QWidget* w, QWidget* ancestor)
{
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

}

class TestReportDesktop : public QObject {
    Q_OBJECT
private:
    // Returns once the load has ended, either way: a reader that throws ends in failed(), which
    // titleCentredWithoutSubtitle uses. Ask for an active window when the test sends keys or
    // checks focus, since a widget has focus only in the active window.
    std::unique_ptr<ReportScreen> open(Read read = &messages, QSize size = QSize(1200, 800), bool active = false)
    {
        auto screen = std::make_unique<ReportScreen>(QStringLiteral("/backup"), QStringLiteral("iPhone de Camille"),
                                                     [] {}, loaderOf(std::move(read)));
        // Sized before it is shown, so the first layout is already made at the width under test.
        screen->resize(size);
        screen->show();
        QSignalSpy done(screen.get(), &ReportScreen::loaded);
        QSignalSpy failed(screen.get(), &ReportScreen::failed);
        // The QtTest macros leave the function with a bare return, which would not compile in one
        // that returns a value, hence the lambda. A timeout is recorded as a failure but only ends
        // the lambda: open() still hands back the screen.
        if (done.isEmpty() && failed.isEmpty())
            [&] { QTRY_VERIFY(!done.isEmpty() || !failed.isEmpty()); }();
        if (active) {
            screen->activateWindow();
            [&] { QVERIFY(QTest::qWaitForWindowActive(screen.get())); }();
        }
        return screen;
    }

private slots:
    void initTestCase()
    {
        loadIconFont();
        trackKeyboardFocus();  // as the application root does
        Theme::instance().apply(Brightness::Light);
    }
    // QtTest calls this before every test function and every data row, so a dark theme or a German
    // catalog left by one row does not reach the next.
    void init()
    {
        useLanguage("en");
        Theme::instance().apply(Brightness::Light);
    }

    // QtTest runs the private slots in the order declared here. A slot ending in _data is not a
    // test: it fills the table for the slot of the same name, which then runs once per row.
    void themeSwitchRepaintsTheChrome();
    void scrollBarsFollowTheTheme_data();
    void scrollBarsFollowTheTheme();
    void disabledButtonsStayLegible_data();
    void disabledButtonsStayLegible();
    void keyboardOpensConversations();
    void focusIsVisible_data();
    void focusIsVisible();
    void tabOrderFollowsTheLayout();
    void searchAndThreadKeys();
    void kindBarKeepsChipsWhole_data();
    void kindBarKeepsChipsWhole();
    void headerKeepsTheDeviceName_data();
    void headerKeepsTheDeviceName();
    void railKeepsLongLabels();
    void titleCentredWithoutSubtitle();
    void noteBodyKeepsItsLines();
    void dayPicker_data();
    void dayPicker();
    void keyboardWalkShowsEveryStop();
    void focusGoesWhereTheReportOpens();
    void ctrlCCopiesTheFocusedMessage();
};

namespace {

// The explorer beside a control of the window around it (the sidebar's entry), over one surface
// with its overlays, as the home screen frames it.
struct Framed {
    // Must stay the first member: host and outside are built on it. Members are destroyed in
    // reverse, so the host goes before the surface, which then deletes the button and the screen
    // as its children.
    QWidget surface;
    OverlayHost host{&surface};
    // Serves as the place where focus rests when it is not in the explorer, both to send shortcuts
    // from and to give the unfocused look of other controls.
    QPushButton* outside = outlinedButton(QStringLiteral("Back up"), &surface);
    ReportScreen* screen = nullptr;

    // The surface is shown, activated and given a focused control before the explorer exists, so
    // that the explorer loads into a window already in use. The palette is copied from the current
    // theme here, so apply the theme before constructing a Framed.
    explicit Framed(std::function<BackupResult()> read)
    {
        auto* row = new QHBoxLayout(&surface);
        row->addWidget(outside, 0, Qt::AlignTop);
        surface.resize(1300, 800);
        surface.setPalette(Theme::instance().current().palette);
        surface.setAutoFillBackground(true);
        surface.show();
        surface.activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(&surface)); }();
        // Opened by the mouse: the focus stays on the control outside.
        outside->setFocus(Qt::MouseFocusReason);
        screen = new ReportScreen(QStringLiteral("/backup"), QStringLiteral("iPhone"), [] {}, test::loaderOf(std::move(read)),
                                  &surface);
        // Attached before the screen is shown, so a load that ends early is still counted.
        QSignalSpy loaded(screen, &ReportScreen::loaded);
        row->addWidget(screen, 1);
        screen->show();
        [&] { QTRY_VERIFY(!loaded.isEmpty()); }();
    }
};

}

void TestReportDesktop::keyboardWalkShowsEveryStop()
{
    // A new Framed for each theme, built after the switch, so its surface takes the right palette.
    for (bool dark : {false, true}) {
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        Framed f(&messages);
        ReportScreen* screen = f.screen;
        QWidget* back = screen->header()->backButton();
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, Qt::Key_Shift);  // the keyboard in use
        // The walk starts from the back button, which is why that button is missing from the
        // expected controls and is added by hand to the stops compared below.
        const QList<QWidget*> stops = test::tabWalk();
        // Every control of the explorer and the one outside, each once.
        const QList<QWidget*> controls = {screen->header()->askAiButton(), screen->header()->evidenceButton(),
                                          screen->rail()->item(Category::Sms), screen->toolbar()->searchField(),
                                          screen->toolbar()->fromChip(), screen->toolbar()->toChip(),
                                          screen->kindBar()->chips().front(), screen->convoList(),
                                          screen->threadPane()->cameraButton(), screen->threadPane()->view(), f.outside};
        // A count of 0 means Tab cannot reach the control, and 2 or more that the walk passes it
        // twice; both fail.
        for (QWidget* expected : controls)
            QVERIFY2(stops.count(expected) == 1, qPrintable(expected->objectName()));
        // Each stop shows the mark: compared with its look while another control holds the focus.
        for (QWidget* w : stops + QList<QWidget*>{back}) {
            // This control holds the focus for the unfocused pictures, so it cannot be compared
            // with itself.
            if (w == f.outside)
                continue;
            // The tab reason matters: hasKeyboardFocus, checked next, tells focus from the
            // keyboard apart from focus by mouse, as used in Framed.
            w->setFocus(Qt::TabFocusReason);
            QVERIFY(hasKeyboardFocus(w));
            const QImage focused = test::look(w);
            f.outside->setFocus(Qt::TabFocusReason);
            const QImage unfocused = test::look(w);
            QVERIFY2(test::markPixels(unfocused, focused) > 20,
                     qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())));
        }
    }
}

void TestReportDesktop::focusGoesWhereTheReportOpens()
{
    Framed f(&messages);
    ReportScreen* screen = f.screen;
    // Opened: the focus is in its conversation list.
    QCOMPARE(QApplication::focusWidget(), screen->convoList());
    // Ctrl+F reaches the search from anywhere in the window.
    f.outside->setFocus(Qt::MouseFocusReason);
    // The key is sent to a control that is not inside the explorer, so a shortcut limited to the
    // explorer's own widgets would fail here.
    QTest::keyClick(f.outside, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* search = screen->toolbar()->searchField();
    QVERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("mess"));
    // The query is already in the state with no Return pressed: typing filters as it goes.
    QCOMPARE(screen->state().filters.query, QStringLiteral("mess"));

    // A day chosen in the picker: the focus goes back to the chip that opened it, and Ctrl+F still works.
    QPushButton* chip = screen->toolbar()->fromChip();
    QTest::mouseClick(chip, Qt::LeftButton);
    QCOMPARE(f.host.depth(), 1);
    auto* panel = f.surface.findChild<DayPickerPanel*>();
    QVERIFY(panel);
    panel->calendar()->setSelectedDate(QDate(2024, 3, 2));
    QTest::mouseClick(panel->chooseButton(), Qt::LeftButton);
    // Closing may need some turns of the event loop, so the depth is polled. Focus is read only
    // afterwards, once the dialog no longer holds it.
    QTRY_COMPARE(f.host.depth(), 0);
    QVERIFY(screen->state().filters.from.has_value());
    QCOMPARE(QApplication::focusWidget(), chip);
    QTest::keyClick(chip, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(search->hasFocus());
    // Cancelled by Escape from the keyboard: the same.
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Return);
    QCOMPARE(f.host.depth(), 1);
    // Sent to whatever has the focus, which is inside the picker by now, as a real key press would
    // be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(f.host.depth(), 0);
    QCOMPARE(QApplication::focusWidget(), chip);
    // Opened from the keyboard, the chip must get back the visible mark and not just the focus.
    QVERIFY(hasKeyboardFocus(chip));
    // No shortcut reaches behind a dialog.
    QTest::keyClick(chip, Qt::Key_Return);
    // The picker is still open after the Return above. Ctrl+F must neither move the focus to the
    // search field behind it nor close it, so the depth stays at 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!search->hasFocus());
    QCOMPARE(f.host.depth(), 1);
}

void TestReportDesktop::ctrlCCopiesTheFocusedMessage()
{
    Framed f([] {
        // Dated 21 March, one day after the last record of messages(), so it becomes the newest of
        // "+1". Its 30004 characters end in " end", which shows that the copy takes the whole text
        // and not the shortened one on screen.
        BackupResult r = messages();
        // The newest message of the conversation, longer than a bubble shows.
        r.sms.push_back(sms("2024-03-21 09:00:00", "+1", QString(30000, QLatin1Char('y')) + QStringLiteral(" end")));
        return r;
    });
    ThreadView* view = f.screen->threadPane()->view();
    view->setFocus(Qt::TabFocusReason);
    // Emptied first, so that text left from elsewhere cannot pass for a copy.
    QGuiApplication::clipboard()->clear();
    // The thread starts on its last row, whose index is the row count less one. The -1 stands for
    // a screen that shows no conversation.
    const qsizetype newest = f.screen->state().isMessaging() ? qsizetype(view->content().rows->size()) - 1 : -1;
    QCOMPARE(view->currentMessage(), newest);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(30000, QLatin1Char('y')) + QStringLiteral(" end"));
    // Up goes to the message before; a message with only an attachment copies nothing.
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->currentMessage(), newest - 1);
    // A known text makes "copies nothing" visible: had the key copied anything, even an empty
    // string, "kept" would be gone.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // From the file message, three steps up pass the photo and the voice message and land on
    // "message 59", the last one with plain text.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("message 59"));
}

void TestReportDesktop::themeSwitchRepaintsTheChrome()
{
    auto screen = open();
    // Applied to a screen already built in light, since a widget that keeps colours from its
    // construction would look right if it were created in dark.
    Theme::instance().apply(Brightness::Dark);
    // Lets the queued restyling and layout run before the picture is taken.
    QCoreApplication::processEvents();
    const AppColors& dark = AppColors::dark();
    const QImage image = grab(screen.get());
    QVERIFY(image.save(outPath(QStringLiteral("report_dark_switch.png"))));
    QWidget* s = screen.get();
    // Each is drawn in the dark theme's colour after the switch.
    QVERIFY(countNear(image, rectIn(screen->header()->backButton(), s), dark.textPrimary) > 10);
    QVERIFY(countNear(image, rectIn(screen->toolbar()->countLabel(), s), dark.textSecondary) > 10);
    QLineEdit* search = screen->toolbar()->searchField();
    // The first 34 logical pixels of the field hold the icon. Leaving out the rest keeps the
    // placeholder text from adding pixels of its own.
    const QRect searchIcon(rectIn(search, s).topLeft(), QSize(34, search->height()));
    QVERIFY(countNear(image, searchIcon, dark.textTertiary, 12) > 10);
    // No pixel of the light tone may remain, which catches an icon drawn once and kept. The
    // tolerance is 12 here, not the default 24, to keep the two tertiary tones apart.
    QCOMPARE(countNear(image, searchIcon, AppColors::light().textTertiary, 12), 0);
    QVERIFY(countNear(image, rectIn(screen->threadPane()->cameraButton(), s), dark.textSecondary) > 10);
    // And back again.
    Theme::instance().apply(Brightness::Light);
    QCoreApplication::processEvents();
    const QImage light = grab(screen.get());
    QVERIFY(countNear(light, rectIn(screen->header()->backButton(), s), AppColors::light().textPrimary) > 10);
}

void TestReportDesktop::scrollBarsFollowTheTheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestReportDesktop::scrollBarsFollowTheTheme()
{
    QFETCH(bool, dark);
    Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
    // At 500 pixels high the 63 messages overflow the thread, so its scroll bar has something to
    // scroll.
    auto screen = open(&messages, QSize(1000, 500));
    ConvoListView* list = screen->convoList();
    QScrollBar* bar = screen->threadPane()->view()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // At value 0 the handle is at the top of the bar, so a point 12 pixels below the top falls on
    // the handle and one 12 pixels above the bottom on the groove.
    bar->setValue(0);
    QCoreApplication::processEvents();
    const QImage image = grab(screen.get());
    QVERIFY(image.save(outPath(QStringLiteral("report_scrollbars_%1.png").arg(dark ? "dark" : "light"))));
    const QRect r = rectIn(bar, screen.get());
    const QColor handle = image.pixelColor((QPoint(r.center().x(), r.top() + 12)) * 2);
    const QColor groove = image.pixelColor((QPoint(r.center().x(), r.bottom() - 12)) * 2);
    // The handle stands clearly apart from its groove; in the light theme it is the darker one.
    QVERIFY2(qAbs(handle.lightness() - groove.lightness()) > 40,
             qPrintable(handle.name() + QLatin1Char(' ') + groove.name()));
    if (!dark)
        QVERIFY(handle.lightness() < groove.lightness());
    Q_UNUSED(list);
}

void TestReportDesktop::disabledButtonsStayLegible_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestReportDesktop::disabledButtonsStayLegible()
{
    QFETCH(bool, dark);
    Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
    auto screen = open(&messages, QSize(700, 600));
    // No message contains "zzz", and with nothing shown there is nothing to ask about, so the
    // button becomes disabled.
    screen->update([](ReportScreenState& s) { s.typeQuery(QStringLiteral("zzz")); });
    QPushButton* ask = screen->header()->askAiButton();
    QVERIFY(!ask->isEnabled());
    QVERIFY2(screen->header()->isCompact(), qPrintable(QString::number(screen->header()->width())));  // the icon alone
    const QImage image = grab(screen.get());
    // Six pixels are cut from each side to leave out the border, whose contrast would otherwise
    // count as that of the icon.
    const QRect inner = rectIn(ask, screen.get()).adjusted(6, 6, -6, -6);
    const QColor fill = Theme::instance().colors().field;
    QVERIFY2(strongestContrast(image, inner, fill) > 50, qPrintable(QString::number(strongestContrast(image, inner, fill))));
}

void TestReportDesktop::keyboardOpensConversations()
{
    auto screen = open(&messages, QSize(1200, 800), true);
    ConvoListView* list = screen->convoList();
    const auto convos = screen->state().convos();
    QCOMPARE(int(convos.size()), 3);
    // Taking the focus must not change the open conversation; only the arrow keys below do.
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(screen->state().openConvo()->key, convos[0]->key);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(screen->state().openConvo()->key, convos[1]->key);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(screen->state().openConvo()->key, convos[2]->key);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(screen->state().openConvo()->key, convos[1]->key);
    // Return and Space open the current row, as a click does.
    screen->update([&](ReportScreenState& s) { s.chooseConvo(convos[0]->key); });
    // Model rows follow the order of convos(), so row 2 stands for convos[2]. The step before puts
    // the state back on convos[0], so there is a change to see.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(screen->state().openConvo()->key, convos[2]->key);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(screen->state().openConvo()->key, convos[0]->key);
}

void TestReportDesktop::focusIsVisible_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("dark");
    // Two themes by five targets make ten rows, named like "chip dark". A new target also needs a
    // branch in the test, where an unknown name falls through to the conversation list.
    for (bool dark : {false, true})
        for (const char* what : {"button", "chip", "kind", "rail", "list"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(what, dark ? "dark" : "light"))) << what << dark;
}

void TestReportDesktop::focusIsVisible()
{
    QFETCH(QString, what);
    QFETCH(bool, dark);
    Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
    auto screen = open(&messages, QSize(1200, 800), true);
    QWidget* target = what == QLatin1String("button") ? static_cast<QWidget*>(screen->header()->evidenceButton())
                      : what == QLatin1String("chip") ? screen->toolbar()->fromChip()
                      : what == QLatin1String("kind") ? screen->kindBar()->chips().front()
                      : what == QLatin1String("rail") ? static_cast<QWidget*>(screen->rail()->item(Category::Sms))
                                                      : screen->convoList();
    QVERIFY(target->focusPolicy() & Qt::TabFocus);
    // The search field takes the focus first, so the first picture shows the target without its
    // mark and another widget as the focused one.
    screen->toolbar()->searchField()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QRect area = rectIn(target, screen.get());
    // The crop starts at the target's corner, so countNear can later use a local rect from (0, 0).
    // It also keeps the search field's own loss of focus out of the comparison.
    const QImage before = grab(screen.get()).copy(QRect(area.topLeft() * 2, area.size() * 2));
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    QCoreApplication::processEvents();
    const QImage after = grab(screen.get()).copy(QRect(area.topLeft() * 2, area.size() * 2));
    QVERIFY(before != after);
    // The mark is drawn in the accent colour or, on an accent fill, in white.
    const QRect local(QPoint(0, 0), area.size());
    // Counts are compared as gains, because a target may already hold these colours: 40 accent
    // pixels before and 75 after give 35, above the 20 required. The text colour is counted too,
    // for marks drawn in neither accent nor white.
    const int accent = countNear(after, local, QColor::fromRgba(kAccentRgb), 30) - countNear(before, local, QColor::fromRgba(kAccentRgb), 30);
    const int white = countNear(after, local, Qt::white, 30) - countNear(before, local, Qt::white, 30);
    const int ink = countNear(after, local, Theme::instance().colors().textPrimary, 30) -
                    countNear(before, local, Theme::instance().colors().textPrimary, 30);
    QVERIFY2(accent > 20 || white > 20 || ink > 20, qPrintable(QStringLiteral("%1 %2 %3").arg(accent).arg(white).arg(ink)));
}

void TestReportDesktop::tabOrderFollowsTheLayout()
{
    auto screen = open(&messages, QSize(1200, 800), true);
    const QList<QWidget*> order = {screen->header()->backButton(), screen->header()->askAiButton(),
                                   screen->rail()->item(Category::Sms), screen->toolbar()->searchField(),
                                   screen->toolbar()->fromChip(), screen->kindBar()->chips().front(),
                                   screen->convoList(), screen->threadPane()->view()};
    QList<QWidget*> chain;
    QWidget* w = screen->header()->backButton();
    // nextInFocusChain also passes widgets that Tab would skip, so only those in the expected list
    // are kept. The chain is a ring: the walk ends on coming back to the back button, and the
    // guard of 200 stops it should that never happen.
    for (int guard = 0; guard < 200 && w; ++guard) {
        if (order.contains(w) && !chain.contains(w))
            chain << w;
        w = w->nextInFocusChain();
        if (w == screen->header()->backButton())
            break;
    }
    // Compares order and presence at once: a control absent from the ring makes the list shorter
    // and fails too.
    QCOMPARE(chain, order);
}

void TestReportDesktop::searchAndThreadKeys()
{
    auto screen = open(&messages, QSize(1200, 800), true);
    QLineEdit* search = screen->toolbar()->searchField();
    screen->convoList()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->convoList(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("mess"));
    QCOMPARE(screen->state().filters.query, QStringLiteral("mess"));
    // Escape must clear both the filter in the state and the text in the field; if one were left,
    // the list and the field would disagree.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(screen->state().filters.query, QString());
    QCOMPARE(search->text(), QString());

    ThreadView* view = screen->threadPane()->view();
    view->setFocus(Qt::TabFocusReason);
    // A thread opens at its newest message, at the bottom, so End has nothing to prove until Home
    // has moved away.
    QCOMPARE(view->distanceFromBottom(), 0.0);
    QTest::keyClick(view, Qt::Key_Home);
    QVERIFY(view->distanceFromBottom() > 0);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->distanceFromBottom(), 0.0);
}

void TestReportDesktop::kindBarKeepsChipsWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // The widths differ by language: the longer German and French labels are tried in a narrow
    // window, the English ones in a wide one.
    QTest::newRow("de 800") << "de" << 800;
    QTest::newRow("fr 800") << "fr" << 800;
    QTest::newRow("en 1200") << "en" << 1200;
}

void TestReportDesktop::kindBarKeepsChipsWhole()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    useLanguage(language.toLatin1().constData());
    auto screen = open(&bulky, QSize(width, 600));
    KindBar* bar = screen->kindBar();
    QCOMPARE(int(bar->chips().size()), 6);
    // A visible bar would take height from the row and cut the chips, so scrolling is left to the
    // wheel and the fades show that there is more.
    QVERIFY(!bar->horizontalScrollBar()->isVisible());
    for (QPushButton* chip : bar->chips()) {
        const QRect r(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size());
        // bottom() is the last row inside the rect, so it must be strictly less than the
        // viewport's height: in a viewport 40 high, 39 still fits.
        QVERIFY2(r.bottom() < bar->viewport()->height(), qPrintable(chip->text()));
        QVERIFY(chip->width() >= chip->sizeHint().width());
    }
    const QImage image = grab(screen.get());
    QVERIFY(image.save(outPath(QStringLiteral("report_kinds_%1_%2.png").arg(language).arg(width))));
    // The row scrolls sideways with the wheel when it does not fit; a cut edge fades.
    QScrollBar* h = bar->horizontalScrollBar();
    auto* fadeLeft = bar->findChild<QWidget*>(QStringLiteral("kindFadeLeft"));
    auto* fadeRight = bar->findChild<QWidget*>(QStringLiteral("kindFadeRight"));
    QVERIFY(fadeLeft && fadeRight);
    QVERIFY(!fadeLeft->isVisible());
    // Whether the chips fit depends on the fonts, so both outcomes are accepted as long as the
    // right fade agrees with the scroll range. The wheel checks below run only when there is
    // something to scroll.
    QCOMPARE(fadeRight->isVisible(), h->maximum() > 0);
    if (h->maximum() > 0) {
        QCOMPARE(fadeRight->geometry().right(), bar->viewport()->geometry().right());
        // One notch of an ordinary vertical wheel, with an angle of -120 and no horizontal part:
        // the bar has to turn it into a sideways move.
        QWheelEvent wheel(QPointF(50, 20), bar->mapToGlobal(QPointF(50, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar->viewport(), &wheel);
        QVERIFY(h->value() > 0);
        QVERIFY(fadeLeft->isVisible());
        // At the far end nothing is cut on the right, so that fade must go.
        h->setValue(h->maximum());
        QVERIFY(!fadeRight->isVisible());
    }
}

void TestReportDesktop::headerKeepsTheDeviceName_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // Four languages by three widths, twelve rows, to cover headers that show labelled actions as
    // well as those reduced to icons.
    for (const char* lang : {"fr", "es", "de", "en"})
        for (int width : {800, 900, 1100})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(lang).arg(width))) << lang << width;
}

void TestReportDesktop::headerKeepsTheDeviceName()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    useLanguage(language.toLatin1().constData());
    auto screen = open(&messages, QSize(width, 600));
    ReportHeader* h = screen->header();
    // The layout follows the switch to icons on its next pass.
    QTRY_COMPARE(h->titleLabel()->shownText(), QStringLiteral("iPhone de Camille"));
    // Labelled actions fit beside it; otherwise they are icons.
    for (QPushButton* b : {h->askAiButton(), h->evidenceButton(), h->csvButton(), h->pdfButton(), h->mediaButton()})
        QTRY_VERIFY(b->width() >= b->sizeHint().width());
    if (language == QLatin1String("fr") && width == 900)
        QVERIFY(grab(screen.get()).save(outPath(QStringLiteral("report_header_fr_900.png"))));
}

void TestReportDesktop::railKeepsLongLabels()
{
    useLanguage("de");
    // The inner box of a rail entry: the full rail width less 8 pixels on either side.
    const QRectF box(8, 2, ReportRail::kWide - 16, 38);
    // Both states are tried, as the layout takes the current entry as a parameter and may measure
    // it differently.
    for (bool current : {false, true}) {
        const RailItem::Layout l = RailItem::layout(box, categoryLabel(Category::Sms), fmtCount(120021), current);
        // An unchanged text means that nothing was shortened. With a long label and a count of
        // 120021, the two must then share the box without touching, stacked if need be.
        QCOMPARE(l.labelText, categoryLabel(Category::Sms));
        QVERIFY(!l.label.intersects(l.count));
        QVERIFY(box.contains(l.count));
    }
    // A short one keeps its count on the same line.
    const RailItem::Layout shortOne = RailItem::layout(box, QStringLiteral("Safari"), fmtCount(12), false);
    QVERIFY(!shortOne.stacked);
    QCOMPARE(shortOne.label.top(), shortOne.count.top());
}

void TestReportDesktop::titleCentredWithoutSubtitle()
{
    // The reader throws instead of returning, which leads the screen to its error body. With no
    // device read there is no subtitle, the case where the title could sit too high.
    auto screen = open([]() -> BackupResult { throw std::runtime_error("broken"); });
    QCOMPARE(screen->bodyName(), QStringLiteral("error"));
    ReportHeader* h = screen->header();
    QVERIFY(h->subtitleLabel()->isHidden());
    const qreal title = rectIn(h->titleLabel(), h).center().y();
    const qreal back = rectIn(h->backButton(), h).center().y();
    // One pixel of slack, because centres of odd and even heights round differently.
    QVERIFY2(qAbs(title - back) <= 1, qPrintable(QStringLiteral("%1 %2").arg(title).arg(back)));
}

void TestReportDesktop::noteBodyKeepsItsLines()
{
    ItemCard card;
    card.title = QStringLiteral("Liste");
    card.body = QStringLiteral("Pain");
    // The height of a single line serves as the unit, so the test does not depend on the font in
    // use.
    const qreal one = ItemCardDelegate::layout(card, QRectF(0, 0, 600, 400)).body.height();
    // Mixes both line endings: "\r\n" must count as one break, giving three lines. Counted as two
    // it would give four, and ignored only two.
    card.body = QStringLiteral("Pain\nLait\r\nŒufs");
    QCOMPARE(ItemCardDelegate::layout(card, QRectF(0, 0, 600, 400)).body.height(), 3 * one);
}

void TestReportDesktop::dayPicker_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    // Six languages in light and one row in dark make seven. The button widths depend on the
    // language, so dark is tried once, for the colours.
    for (const char* lang : {"de", "en", "es", "fr", "it", "pt"})
        QTest::newRow(lang) << lang << false;
    QTest::newRow("de dark") << "de" << true;
}

void TestReportDesktop::dayPicker()
{
    QFETCH(QString, language);
    QFETCH(bool, dark);
    useLanguage(language.toLatin1().constData());
    Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
    QWidget surface;
    surface.resize(900, 700);
    OverlayHost host(&surface);
    surface.show();
    // Empty until the picker calls back, so the final comparison also fails if the callback never
    // ran.
    std::optional<QDate> picked;
    openDayPicker(&surface, l10n::tr().reportFromEmpty(), QDate(2024, 3, 4), [&](QDate d) { picked = d; });
    auto* panel = surface.findChild<DayPickerPanel*>();
    QVERIFY(panel);
    QCoreApplication::processEvents();
    QCalendarWidget* calendar = panel->calendar();
    QCOMPARE(calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    // QCalendarWidget paints weekend days red by default; Sunday stands for the theme having
    // replaced that.
    QCOMPARE(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), Theme::instance().colors().textPrimary);
    // The range is part of what the picker promises: a date outside it cannot be chosen.
    QCOMPARE(calendar->minimumDate(), QDate(2007, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
    for (QPushButton* b : {panel->todayButton(), panel->cancelButton(), panel->chooseButton()}) {
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        QVERIFY(b->isVisible());
    }
    if (language == QLatin1String("de"))
        QVERIFY(grab(&surface).save(outPath(QStringLiteral("day_picker_%1.png").arg(dark ? "dark" : "light"))));
    // Today only selects the date in the calendar; the panel stays usable, and the next lines pick
    // another day. The callback must then carry 9 March, the date selected when the choice was
    // confirmed, and not today's or the initial 4 March.
    QTest::mouseClick(panel->todayButton(), Qt::LeftButton);
    QCOMPARE(calendar->selectedDate(), QDate::currentDate());
    calendar->setSelectedDate(QDate(2024, 3, 9));
    QTest::mouseClick(panel->chooseButton(), Qt::LeftButton);
    QCOMPARE(picked, std::optional<QDate>(QDate(2024, 3, 9)));
    QTRY_COMPARE(host.depth(), 0);
}

// Supplies main() with a QApplication, which widgets need. As the Q_OBJECT class is defined in
// this source file, its moc output has to be included after it.
QTEST_MAIN(TestReportDesktop)
#include "tst_report_desktop.moc"
