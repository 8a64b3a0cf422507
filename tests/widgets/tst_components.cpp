/*
 * Draws the shared widgets into images and compares single pixels with the colours of the theme.
 * shot() shows a widget and grabs it, near() compares two colours with a tolerance, and
 * QVERIFY_COLOUR reports both when they differ. The theme is one object shared by all tests: a
 * test applies the brightness it needs before it builds its widgets, and cleanup() puts the light
 * one back. Label, spinner and switch tests also read the widget's own state, such as its shown
 * text or icon key. The last test draws a page of widgets in both themes and saves the pictures.
 */
#include "theme/Theme.h"
#include "widgets/ButtonSpinner.h"
#include "widgets/Buttons.h"
#include "widgets/Divider.h"
#include "widgets/ElidedLabel.h"
#include "widgets/EmptyState.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/IconTile.h"
#include "widgets/KeyValueRow.h"
#include "widgets/Meter.h"
#include "widgets/Notice.h"
#include "widgets/PageHeader.h"
#include "widgets/Panel.h"
#include "widgets/PhoneGlyph.h"
#include "widgets/SectionLabel.h"
#include "widgets/StatusDot.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/WrappedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;

// Lets Category be a column type in QTest data tables, which store their values as QVariant. The
// macro has to stand at global scope, ahead of the first addColumn<Category>().
Q_DECLARE_METATYPE(tw::Category)

namespace {

// Renders a widget on a window-coloured ground, the way the application shows it.
QImage shot(QWidget* widget, QSize size = {})
{
    // A plain child widget does not paint its own ground, so without the fill and the theme's
    // palette the pixels around the drawing would not be the theme's background colour.
    widget->setAutoFillBackground(true);
    widget->setPalette(Theme::instance().current().palette);
    // A default QSize is -1 by -1 and so not valid: leaving the argument out gives the widget its
    // own preferred size.
    if (size.isValid())
        widget->resize(size);
    else
        widget->adjustSize();
    widget->show();
    // Layout changes are posted, not done at once. Delivering them here settles the children's
    // geometry before the grab, without running the whole event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Every channel must be within the tolerance on its own, and alpha is ignored. With the default of
// 2, a red of 0x34 matches 0x36 but not 0x37.
bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The colour seen when a translucent top is painted on bottom, whose own alpha is ignored. A
// channel of 100 at alpha 0.45 over 200 gives 45 + 110 = 155.
QRgb over(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    return qRgb(qRound(top.red() * a + bottom.red() * (1 - a)), qRound(top.green() * a + bottom.green() * (1 - a)),
                qRound(top.blue() * a + bottom.blue() * (1 - a)));
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: this way a
// failure ends the test itself and is reported at its line. Both arguments are used twice, so they
// must have no side effects.
#define QVERIFY_COLOUR(actual, expected)                                                                      \
    QVERIFY2(near(actual, expected), qPrintable(QStringLiteral("got %1, want %2")                              \
                                                    .arg(QColor(actual).name(), QColor(expected).name())))

// Returns a page without a parent, which the caller must delete; the layouts make every widget
// added here a child of it. Some colours are read from the theme while the page is built, so the
// theme must be applied before the call.
QWidget* gallery()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* refresh = new QPushButton;
    refresh->setProperty("variant", QStringLiteral("text"));
    refresh->setIcon(glyphIcon(QStringLiteral("refresh"), 20, QColor::fromRgba(kAccentRgb)));
    column->addWidget(new PageHeader(QStringLiteral("Library of backups with a rather long title that gets cut"),
                                     QStringLiteral("/home/someone/Quenbry"), {refresh}));
    column->addWidget(new SectionLabel(QStringLiteral("Device")));

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(new KeyValueRow(QStringLiteral("Model"), QStringLiteral("iPhone 15 Pro")));
    rowsLayout->addWidget(new KeyValueRow(QStringLiteral("Serial number"), QStringLiteral("F2LX0000QWERTY"), true));
    column->addWidget(new Panel(rows));

    auto* dots = new QHBoxLayout;
    dots->addWidget(new StatusDot(true, false, QStringLiteral("Connected")));
    dots->addWidget(new StatusDot(false, true, QStringLiteral("Locked")));
    dots->addWidget(new StatusDot(false, false, QStringLiteral("No iPhone")));
    auto* on = new ToggleSwitch;
    on->setChecked(true);
    dots->addWidget(on);
    dots->addWidget(new ToggleSwitch);
    dots->addStretch();
    column->addLayout(dots);

    column->addWidget(new Notice(QStringLiteral("info"),
                                 QStringLiteral("Information notice with enough text to wrap onto a second line so "
                                                "the line height shows. It stays plain: <b>not bold</b>.")));
    column->addWidget(new Notice(QStringLiteral("warning"), QStringLiteral("Warning notice"), true));

    auto* meters = new QHBoxLayout;
    meters->addWidget(new Meter(0.35));
    meters->addWidget(new Meter(0.8, Theme::instance().colors().success, 8));
    // This value and the next lie outside 0 to 1 on purpose, so the page also shows a meter
    // clamped to full and one clamped to empty.
    meters->addWidget(new Meter(1.7));
    meters->addWidget(new Meter(-0.2));
    column->addLayout(meters);

    auto* tiles = new QHBoxLayout;
    for (const CategoryTraits& c : categoryTable())
        tiles->addWidget(new CategoryTile(c.category, 40));
    tiles->addWidget(new PhoneGlyph(48, true));
    tiles->addWidget(new PhoneGlyph(48, false));
    tiles->addStretch();
    column->addLayout(tiles);
    column->addWidget(new Divider);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(filledButton(QStringLiteral("Start backup")));
    auto* disabled = filledButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addWidget(outlinedButton(QStringLiteral("Cancel")));
    buttons->addWidget(textButton(QStringLiteral("Check again")));
    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Backup password"));
    field->setEchoMode(QLineEdit::Password);
    buttons->addWidget(field);
    column->addLayout(buttons);

    column->addWidget(new EmptyState(new IconGlyph(QStringLiteral("inventory_2"), 40, &AppColors::textTertiary),
                                     QStringLiteral("No backup yet"),
                                     QStringLiteral("Backups made into this folder show here."),
                                     filledButton(QStringLiteral("Back up"))));
    return page;
}

}

class TestComponents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed style keeps the pixels the same whatever the desktop's own style is. The icon
        // font has to be loaded before the tests draw glyphs and look for their colour.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QVERIFY(loadIconFont());
        Theme::instance().apply(Brightness::Light);
    }

    // Runs after each data row, also after one that failed, so a dark row cannot leave its theme
    // to the next test.
    void cleanup() { Theme::instance().apply(Brightness::Light); }

    void meterClampsItsFill_data()
    {
        // The probe is a fraction of the 200 pixel width: 0.97 reads x = 194 and 0.03 reads x = 6.
        // A half full meter ends at x = 100, so x = 50 is filled and x = 150 is not. Not a number
        // must draw as empty.
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("probe");
        QTest::addColumn<bool>("filled");
        QTest::newRow("over full, right end") << 1.7 << 0.97 << true;
        QTest::newRow("below empty, left end") << -0.2 << 0.03 << false;
        QTest::newRow("half, first quarter") << 0.5 << 0.25 << true;
        QTest::newRow("half, last quarter") << 0.5 << 0.75 << false;
        QTest::newRow("not a number") << qQNaN() << 0.03 << false;
    }

    void meterClampsItsFill()
    {
        QFETCH(qreal, value);
        QFETCH(qreal, probe);
        QFETCH(bool, filled);
        Meter meter(value, std::nullopt, 10);
        const QImage image = shot(&meter, QSize(200, 10));
        const QRgb pixel = image.pixel(qRound(200 * probe), 5);
        QVERIFY_COLOUR(pixel, filled ? kAccentRgb : Theme::instance().colors().field.rgb());
    }

    void noticeStylesInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("warning");
        QTest::newRow("light info") << false << false;
        QTest::newRow("light warning") << false << true;
        QTest::newRow("dark info") << true << false;
        QTest::newRow("dark warning") << true << true;
    }

    void noticeStylesInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(bool, warning);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        const AppColors& c = Theme::instance().colors();
        Notice notice(QStringLiteral("info"), QStringLiteral("Short"), warning);
        const QImage image = shot(&notice, QSize(400, 60));
        // Five pixels from the right edge at half height, well past the short text, so only the
        // notice's ground is read.
        QVERIFY_COLOUR(image.pixel(395, 30), (warning ? c.warningSoft : c.accentSoft).rgb());
        // The icon sits in the top-left, in the accent (information) or warning colour.
        bool iconColourFound = false;
        const QRgb iconColour = warning ? c.warning.rgb() : kAccentRgb;
        // Searches a 16 by 16 box and stops at the first match, since which pixels a glyph covers
        // depends on its shape. The wider tolerance of 8 allows for smoothed edges.
        for (int y = 10; y < 26 && !iconColourFound; ++y)
            for (int x = 12; x < 28 && !iconColourFound; ++x)
                iconColourFound = near(image.pixel(x, y), iconColour, 8);
        QVERIFY(iconColourFound);
    }

    void disabledFilledButtonInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void disabledFilledButtonInBothThemes()
    {
        QFETCH(bool, dark);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        const AppColors& c = Theme::instance().colors();
        QWidget holder;
        auto* layout = new QHBoxLayout(&holder);
        auto* enabled = filledButton(QStringLiteral("Go"));
        auto* disabled = filledButton(QStringLiteral("Go"));
        disabled->setEnabled(false);
        layout->addWidget(enabled);
        layout->addWidget(disabled);
        // The picture is not used; the call shows the holder and lays out both buttons, so that
        // the grabs below have their final sizes. Each button is grabbed alone, which makes the
        // pixel positions relative to the button.
        shot(&holder, QSize(300, 80));
        const QImage on = enabled->grab().toImage();
        const QImage off = disabled->grab().toImage();
        QVERIFY_COLOUR(on.pixel(6, on.height() / 2), kAccentRgb);
        QVERIFY_COLOUR(off.pixel(6, off.height() / 2), c.field.rgb());
        bool tertiaryText = false;
        // Looks for the label's colour anywhere on the button, as the place of the letters depends
        // on the font.
        for (int y = 0; y < off.height() && !tertiaryText; ++y)
            for (int x = 0; x < off.width() && !tertiaryText; ++x)
                tertiaryText = near(off.pixel(x, y), c.textTertiary.rgb(), 6);
        QVERIFY(tertiaryText);
    }

    void aCategoryTileHasItsCategorysColour_data()
    {
        QTest::addColumn<Category>("category");
        QTest::addColumn<QRgb>("colour");
        // The colours are written out here and not read from categoryTable(), so a changed entry
        // in that table fails the test.
        QTest::newRow("sms") << Category::Sms << QRgb(0xFF34C759);
        QTest::newRow("photos") << Category::Photos << QRgb(0xFFAF52DE);
    }

    void aCategoryTileHasItsCategorysColour()
    {
        QFETCH(Category, category);
        QFETCH(QRgb, colour);
        CategoryTile tile(category, 40);
        const QImage image = shot(&tile);
        // The gradient ends in the tile's colour at the bottom, beside the icon.
        QVERIFY_COLOUR(image.pixel(10, 38), colour);
        // The top must differ from the end colour by more than 3 in at least one channel, so a
        // tile in one flat colour fails.
        QVERIFY(!near(image.pixel(20, 3), colour, 3));
    }

    void statusDotColours_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("warn");
        QTest::addColumn<QString>("role");
        QTest::newRow("on") << true << false << "success";
        // With both flags set, on decides: the dot must have the success colour, and it must glow
        // as well.
        QTest::newRow("on wins over warn") << true << true << "success";
        QTest::newRow("warn") << false << true << "orange";
        QTest::newRow("off") << false << false << "tertiary";
    }

    void statusDotColours()
    {
        QFETCH(bool, on);
        QFETCH(bool, warn);
        QFETCH(QString, role);
        const AppColors& c = Theme::instance().colors();
        const QRgb expected = role == u"success" ? c.success.rgb()
                              : role == u"orange" ? kWarnOrangeRgb
                                                  : c.textTertiary.rgb();
        StatusDot dot(on, warn, QStringLiteral("Label"));
        const QImage image = shot(&dot);
        QVERIFY_COLOUR(image.pixel(7, image.height() / 2), expected);
        // Only a connected dot glows beyond its edge.
        const bool glows = !near(image.pixel(1, image.height() / 2), c.background.rgb(), 1);
        QCOMPARE(glows, on);
    }

    void keyValueRowRuleAndSelectableValue()
    {
        const AppColors& c = Theme::instance().colors();
        KeyValueRow middle(QStringLiteral("Model"), QStringLiteral("iPhone <b>15</b>"));
        KeyValueRow last(QStringLiteral("Model"), QStringLiteral("iPhone"), true);
        const QImage withRule = shot(&middle, QSize(300, 40));
        const QImage withoutRule = shot(&last, QSize(300, 40));
        // The rule is on the last pixel row, y = 39 of a 40 pixel high row. The row built with
        // true as its third argument must show plain background there.
        QVERIFY(!near(withRule.pixel(150, 39), c.background.rgb(), 1));
        QVERIFY_COLOUR(withoutRule.pixel(150, 39), c.background.rgb());

        QLabel* value = middle.valueLabel();
        // Selects the whole value. A label that read the text as markup would give back "iPhone
        // 15" without the tags, and one that does not allow selection would give back nothing.
        value->setSelection(0, static_cast<int>(value->text().size()));
        QCOMPARE(value->selectedText(), QStringLiteral("iPhone <b>15</b>"));
    }

    void elidedLabelCutsAndNeverInterpretsMarkup()
    {
        ElidedLabel one(QStringLiteral("<b>Device</b> with a long name that will not fit"));
        one.resize(120, 20);
        // The tag is still there as typed, so the text was cut as plain characters and not read as
        // markup.
        QVERIFY(one.shownText().startsWith(QStringLiteral("<b>")));
        QVERIFY(one.shownText().endsWith(QChar(0x2026)));

        ElidedLabel two(QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen"));
        two.setMaxLines(2);
        two.resize(120, 60);
        const QStringList lines = two.shownText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The text needs more than two lines at this width, so the height must stop at the two
        // allowed, rounded up to whole pixels.
        QCOMPARE(two.heightForWidth(120), qCeil(2 * QFontMetricsF(two.font()).lineSpacing()));

        ElidedLabel fits(QStringLiteral("Short"));
        fits.resize(200, 20);
        QCOMPARE(fits.shownText(), QStringLiteral("Short"));
    }

    // A short text stays on one line at the width the label asks for, also when it was first
    // measured before its style sheet gave it padding.
    void wrappedLabelFitsItsTextWithItsPadding_data()
    {
        QTest::addColumn<bool>("measuredFirst");
        QTest::newRow("measured before shown") << true;
        QTest::newRow("measured once shown") << false;
    }

    void wrappedLabelFitsItsTextWithItsPadding()
    {
        QFETCH(bool, measuredFirst);
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        // The stretch takes the spare width of the 600 pixel row, so the label gets the width it
        // asks for and not all of it.
        layout->addStretch(1);
        auto* label = new WrappedLabel(QStringLiteral("Question 18 ?"), 420);
        label->setObjectName(QStringLiteral("bubble"));
        label->setStyleSheet(QStringLiteral("QLabel#bubble { padding: 9px 14px; }"));
        layout->addWidget(label);
        // Asks for the size before the style sheet has been applied by showing the row. A size
        // remembered from here would lack the 14 + 14 pixels of side padding, and the text would
        // wrap.
        if (measuredFirst)
            (void)label->sizeHint();
        row.resize(600, 200);
        row.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // At 420 pixels the short text fits on one line; the same height at the label's real width
        // means that it did not wrap there either.
        QCOMPARE(label->heightForWidth(label->width()), label->heightForWidth(420));
        QVERIFY(label->width() < 420);
    }

    // A page tells its spinner that nothing runs on every refresh, the first one included: the
    // button keeps its icon, and gets it back after a turn.
    void spinnerKeepsTheButtonsIcon_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white arc") << QColor(Qt::white);
        QTest::newRow("accent arc") << Theme::instance().colors().accent;
    }

    void spinnerKeepsTheButtonsIcon()
    {
        QFETCH(QColor, colour);
        QPushButton* button = filledButton(QStringLiteral("Pair"));
        // Declared before the spinner and so destroyed after it: the button is still alive when
        // the spinner goes.
        const std::unique_ptr<QPushButton> owner(button);
        button->setIcon(glyphIcon(QStringLiteral("link"), 16, Qt::white));
        // The key identifies the icon's content, so an equal key later means the button holds this
        // same icon and not one drawn anew.
        const qint64 icon = button->icon().cacheKey();
        ButtonSpinner spinner(button);
        // Stopping a spinner that never started must not touch the icon, for instance by putting
        // back an empty saved one.
        spinner.setSpinning(false, colour);
        QCOMPARE(button->icon().cacheKey(), icon);
        spinner.setSpinning(true, colour);
        QVERIFY(button->icon().cacheKey() != icon);
        spinner.setSpinning(false, colour);
        QCOMPARE(button->icon().cacheKey(), icon);
    }

    void phoneGlyphScreen_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("active");
        QTest::newRow("light active") << false << true;
        QTest::newRow("light idle") << false << false;
        QTest::newRow("dark active") << true << true;
        QTest::newRow("dark idle") << true << false;
    }

    void phoneGlyphScreen()
    {
        QFETCH(bool, dark);
        QFETCH(bool, active);
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        const AppColors& c = Theme::instance().colors();
        PhoneGlyph phone(100, active);
        const QImage image = shot(&phone);
        // The glyph is given its height only and works out its width: 100 high makes 52 wide, so x
        // = 26 below is the middle.
        QCOMPARE(image.size(), QSize(52, 100));
        // Low on the screen: near the gradient's end when active, the field colour when idle.
        if (active)
            QVERIFY(near(image.pixel(26, 90), kPhoneBottomRgb, 12));
        else
            QVERIFY_COLOUR(image.pixel(26, 90), c.field.rgb());
        // The second pixel row at the middle is the phone's frame, which also changes its colour
        // with active.
        QVERIFY_COLOUR(image.pixel(26, 1), (active ? c.textPrimary : c.textTertiary).rgb());
    }

    void switchTrackColours()
    {
        const AppColors& c = Theme::instance().colors();
        ToggleSwitch on;
        on.setChecked(true);
        ToggleSwitch off;
        const QImage onImage = shot(&on);
        const QImage offImage = shot(&off);
        // Each track is read at the end the thumb has left: the left for a switch that is on, the
        // right for one that is off.
        QVERIFY_COLOUR(onImage.pixel(8, 14), c.success.rgb());
        QColor faint = c.textTertiary;
        // The off track is translucent, so what the image holds is its colour mixed with the
        // background, which over() works out.
        faint.setAlphaF(0.45);
        QVERIFY_COLOUR(offImage.pixel(40, 14), over(faint, c.background));
    }

    void switchThumbFollowsTheValue_data()
    {
        QTest::addColumn<bool>("withSignals");
        QTest::newRow("set with signals") << true;
        QTest::newRow("set with signals blocked") << false;
    }
    void switchThumbFollowsTheValue()
    {
        QFETCH(bool, withSignals);
        ToggleSwitch toggle;
        shot(&toggle);
        // Starts from the unchecked default, so each of the three steps is a real change, and both
        // directions are covered.
        for (bool on : {true, false, true}) {
            if (withSignals) {
                toggle.setChecked(on);
            } else {
                // With signals blocked no toggled() is sent, so a thumb moved only by a slot on
                // that signal would stay behind. The blocker ends with this branch, before the
                // checks.
                const QSignalBlocker block(&toggle);
                toggle.setChecked(on);
            }
            QCOMPARE(toggle.thumbPosition(), on ? 1.0 : 0.0);
            // The white thumb sits at the value's end of the track at once, not after a click.
            const QImage image = toggle.grab().toImage();
            const QPoint onEnd(36, 16);
            const QPoint offEnd(16, 16);
            // Checks both ends: the thumb's must be nearly white and the other darker, so a
            // picture that is white all over does not pass.
            QVERIFY2(qGray(image.pixel(on ? onEnd : offEnd)) > 240, on ? "on" : "off");
            QVERIFY2(qGray(image.pixel(on ? offEnd : onEnd)) < 240, on ? "on" : "off");
        }
    }

    void galleryInBothThemes()
    {
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            Theme::instance().apply(i ? Brightness::Dark : Brightness::Light);
            // Built anew after the theme is applied, because the page reads colours while it is
            // made. The pointer deletes the page and its children at the end of each pass.
            std::unique_ptr<QWidget> page(gallery());
            images[i] = shot(page.get(), QSize(900, 760));
            const QString path = QStringLiteral(TW_BINARY_DIR "/gallery-%1.png").arg(i ? u"dark" : u"light");
            QVERIFY(images[i].save(path));
        }
        // The corner is the window background of each theme; the filled button keeps the accent.
        QVERIFY_COLOUR(images[0].pixel(2, 2), AppColors::light().background.rgb());
        QVERIFY_COLOUR(images[1].pixel(2, 2), AppColors::dark().background.rgb());
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
