// The home screen's layout in every language at the window sizes people and the screenshot mode
// use: nothing cut, nothing wider than the page, rows and edges that line up.
#include "l10n/Catalog.h"
#include "l10n/LocaleController.h"
#include "platform/Desktop.h"
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "services/ProcessServices.h"
#include "screens/home/BackupPage.h"
#include "screens/home/CategoriesStrip.h"
#include "screens/home/HeroCard.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/LibraryPage.h"
#include "screens/home/NavItem.h"
#include "screens/home/OptionsCard.h"
#include "screens/home/Sidebar.h"
#include "screens/settings/SettingsScreen.h"
#include "telemetry/Telemetry.h"
#include "theme/Theme.h"
#include "widgets/ElidedLabel.h"
#include "widgets/OverlayHost.h"
#include "widgets/PageHeader.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;
using device::DeviceMap;
using device::DeviceScan;

namespace {

const QString kUdid = QStringLiteral("00008150-DEMO0000000000AA");

// Keeps the tests off the real desktop: no browser opens and the clipboard stays untouched. Folder
// picking answers at once, inside the call, with no folder.
class QuietDesktop : public Desktop {
public:
    bool openUrl(const QUrl&) override { return false; }
    void copyText(const QString&) override {}
    void pickFolder(const QString&, const QString&, std::function<void(std::optional<QString>)> done) override
    {
        done(std::nullopt);
    }
};

BackupListEntry backup(const QString& udid, const QString& name, bool encrypted)
{
    BackupListEntry b;
    b.udid = udid;
    b.path = QStringLiteral("/home/someone/Quenbry/backup/") + udid;
    b.deviceName = name;
    b.ios = QStringLiteral("17.4.1");
    b.date = QStringLiteral("2024-11-02T10:00:00Z");
    b.size = 64'300'000'000LL;
    b.encrypted = encrypted;
    return b;
}

// Some scenes differ in what the scan returns (EncryptingDevice, Problem), some in what is done
// after the first show (Device, Library, Settings); EncryptionDialog needs both.
enum class Scene { Device, EncryptingDevice, Library, Settings, Problem, EncryptionDialog };

// The home screen on a surface of the given size, in the scene asked for.
struct Home {
    QWidget surface;
    OverlayHost* overlays = new OverlayHost(&surface);
    QuietDesktop desktop;
    HomeScreen* home = nullptr;

    // Set the language before building a Home: the scan's texts are copied from the current
    // catalog here and would keep the old language.
    Home(QSize size, Scene scene)
    {
        DeviceScan scan;
        if (scene == Scene::Problem) {
            scan.problemTitle = l10n::tr().homeSnapshotPairProblem();
            scan.problemDetail = l10n::tr().homeSnapshotPairDetail();
            scan.pairUdid = QStringLiteral("demo");
        } else {
            DeviceMap d;
            d.name = l10n::tr().homeDemoDeviceName();
            d.ios = QStringLiteral("26.5.1");
            d.udid = kUdid;
            d.storage = device::DeviceStorage{256'000'000'000LL, 187'000'000'000LL, std::nullopt};
            if (scene == Scene::EncryptingDevice || scene == Scene::EncryptionDialog)
                d.encrypts = true;
            scan.devices = {d};
        }
        HomeScreenDeps deps;
        // The scan is captured by value because the callback outlives this constructor's locals,
        // and its future is already finished, so no test waits for a device.
        deps.state.scan = [scan] { return QtFuture::makeReadyFuture(scan); };
        // Both entries carry the same name, with an accent and an ampersand, which Qt's buttons
        // take for a shortcut mark.
        deps.state.listBackups = [](const QString&) {
            return std::vector<BackupListEntry>{backup(kUdid, QStringLiteral("iPhone de Zoé & Ana"), false),
                                                backup(QStringLiteral("00008110-001A2B3C4D5E6F70"),
                                                       QStringLiteral("iPhone de Zoé & Ana"), true)};
        };
        deps.state.desktop = &desktop;
        deps.isUnlocked = [](const QString&) { return false; };
        deps.makeReportScreen = [](const BackupListEntry&) -> QWidget* { return nullptr; };
        surface.setFixedSize(1920, 1080);
        surface.setPalette(Theme::instance().current().palette);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new HomeScreen(std::move(deps), SnapshotSettings(), &surface);
        layout->addWidget(home);
        // Widgets created later lie on top of their siblings, so the home screen, made after the
        // overlay host, has to go to the bottom or it would cover the dialogs.
        home->lower();
        surface.show();
        settle();
        if (scene == Scene::Device)
            home->state().setEncryptionRequested(true);
        if (scene == Scene::Library)
            home->state().go(Page::Library);
        if (scene == Scene::Settings)
            home->state().go(Page::Settings);
        if (scene == Scene::EncryptionDialog)
            home->openEncryptionDialog();
        settle();
        // Shown first at a large size, as a window that the user then makes smaller.
        surface.setFixedSize(size);
        settle();
    }

    // Delivers layout requests and then the other pending events, over several rounds, because
    // laying out one widget can post a request for another. A single round could leave nested
    // layouts with old sizes.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }
};

// Drops all white space so that wrapping does not count as a cut: "Back up" and "Back" over "up"
// both become "Backup". A difference in spaces alone goes unreported for the same reason.
QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s+")));
    return text;
}

// Every text cut, every button narrower than its label and every page wider than its view.
QStringList cuts(const QWidget* root)
{
    QStringList found;
    // isVisibleTo() leaves out labels on pages that are hidden now. An elision mark makes the
    // shown text differ from the full one and so counts as a cut.
    for (const ElidedLabel* label : root->findChildren<ElidedLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        if (squeezed(label->shownText()) != squeezed(label->text()))
            found << QStringLiteral("label \"%1\" shows \"%2\"").arg(label->text(), label->shownText());
    }
    // The lines are joined with nothing between them, since the space at a break may be gone; the
    // message puts a bar there to show where the entry wrapped.
    for (const NavItem* item : root->findChildren<NavItem*>())
        if (squeezed(item->labelLines().join(QString())) != squeezed(item->text()))
            found << QStringLiteral("entry \"%1\" shows \"%2\"").arg(item->text(), item->labelLines().join(u'|'));
    // The size hint is the width that label and padding ask for: a button with a hint of 96 that
    // gets 80 is reported.
    for (const QPushButton* button : root->findChildren<QPushButton*>())
        if (button->isVisibleTo(root) && !button->text().isEmpty() && button->width() < button->sizeHint().width())
            found << QStringLiteral("button \"%1\" is %2 of %3 wide")
                         .arg(button->text())
                         .arg(button->width())
                         .arg(button->sizeHint().width());
    // Content wider than the viewport would need sideways scrolling: 812 in a view of 800 is
    // reported, 800 in 800 is not.
    for (const QScrollArea* area : root->findChildren<QScrollArea*>())
        if (area->isVisibleTo(root) && area->widget() && area->widget()->width() > area->viewport()->width())
            found << QStringLiteral("page %1 is %2 wide in a view of %3")
                         .arg(area->parentWidget()->objectName())
                         .arg(area->widget()->width())
                         .arg(area->viewport()->width());
    return found;
}

void useLanguage(const QString& code)
{
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(code)));
}

}

// addColumn() and QFETCH carry values in QVariant, which needs these types declared, and the macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Scene)
Q_DECLARE_METATYPE(tw::Brightness)

class TestHomeLayout : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;

private slots:
    void initTestCase()
    {
        // A fixed style keeps paddings and size hints independent of the desktop the tests run on.
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("prefs.ini")), .serverBase = QString()});
    }

    // Runs after each data row, also after a failed one, so a row that stopped early cannot leave
    // its language to the next.
    void cleanup() { useLanguage(QStringLiteral("en")); }

    void nothingIsCut_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Scene>("scene");
        const QList<std::pair<const char*, Scene>> scenes = {
            {"backup page", Scene::Device},          {"device encrypts", Scene::EncryptingDevice},
            {"library", Scene::Library},             {"settings", Scene::Settings},
            {"pair problem", Scene::Problem},        {"encryption dialog", Scene::EncryptionDialog},
        };
        for (const char* language : {"de", "en", "es", "fr", "it", "pt"})
            for (const QSize size : {QSize(800, 600), QSize(900, 600), QSize(1280, 800)})
                for (const auto& [name, scene] : scenes)
                    QTest::addRow("%s %dx%d %s", language, size.width(), size.height(), name)
                        << QString::fromLatin1(language) << size << scene;
    }

    void nothingIsCut()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(Scene, scene);
        useLanguage(language);
        Home h(size, scene);
        // The variable is a plain prefix for the row's name: "out/" gives "out/de 800x600
        // library.png". Saving comes before the check, so a failing row has its picture too.
        if (qEnvironmentVariableIsSet("TW_LAYOUT_PNG"))
            h.surface.grab().save(QString::fromLocal8Bit(qgetenv("TW_LAYOUT_PNG")) + QTest::currentDataTag() + ".png");
        const QStringList found = cuts(&h.surface);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
    }

    void theCategoryTilesLineUp_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char* language : {"de", "fr"})
            for (const QSize size : {QSize(900, 600), QSize(1280, 800), QSize(1920, 1080)})
                QTest::addRow("%s %dx%d", language, size.width(), size.height()) << QString::fromLatin1(language) << size;
    }

    void theCategoryTilesLineUp()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        useLanguage(language);
        Home h(size, Scene::EncryptingDevice);
        BackupPage* page = h.home->backupPage();
        auto* strip = page->findChild<CategoriesStrip*>();
        QVERIFY(strip);
        // Edges are compared in the page's coordinates, because widgets with different parents
        // have x values that do not compare.
        const auto right = [page](const QWidget* w) { return w->mapTo(page, QPoint(w->width(), 0)).x(); };
        // The strip and its last column end where the cards above end.
        QCOMPARE(right(strip), right(page->heroCard()));
        QMap<int, QList<QWidget*>> lines;
        for (QWidget* tile : strip->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^category-"))))
            lines[tile->y()] << tile;
        // Eight tiles divided by the columns, rounded up: 3 columns give (8 + 2) / 3 = 3 lines, 4
        // give 11 / 4 = 2. A new category changes the 8.
        QCOMPARE(lines.size(), (8 + strip->columns() - 1) / strip->columns());
        for (const QList<QWidget*>& line : std::as_const(lines)) {
            int widest = 0;
            for (QWidget* tile : line) {
                QCOMPARE(tile->height(), line.first()->height());
                widest = std::max(widest, right(tile));
            }
            // A last line that is not full ends earlier and is exempt: with 3 columns the eight
            // tiles stand as 3, 3 and 2.
            if (line.size() == strip->columns())
                QCOMPARE(widest, right(page->heroCard()));
        }
    }

    void thePageTitleStaysPutWithOrWithoutAScrollBar()
    {
        useLanguage(QStringLiteral("en"));
        const auto titleAt = [](Home& h, QWidget* page) {
            auto* header = page->findChild<PageHeader*>();
            return header->titleLabel()->mapTo(&h.surface, QPoint(0, 0));
        };
        // One scene overflows its view and one fits. The two visibility checks below guard this
        // premise: with the same scroll bar state on both, equal title positions would prove
        // nothing.
        Home backup(QSize(1280, 800), Scene::Device);
        Home library(QSize(1280, 800), Scene::Library);
        QVERIFY(backup.home->backupPage()->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        QVERIFY(!library.home->libraryPage()->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        QCOMPARE(titleAt(backup, backup.home->backupPage()), titleAt(library, library.home->libraryPage()));
    }

    void theLanguageRow_data()
    {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void theLanguageRow()
    {
        QFETCH(Brightness, brightness);
        Theme::instance().apply(brightness);
        useLanguage(QStringLiteral("fr"));
        Home h(QSize(1280, 800), Scene::Settings);
        QComboBox* picker = h.home->settingsScreen()->languagePicker();
        ElidedLabel* title = nullptr;
        for (ElidedLabel* label : h.home->settingsScreen()->findChildren<ElidedLabel*>())
            if (label->text() == l10n::tr().settingsLanguageTitle())
                title = label;
        QVERIFY(title);
        // The label paints its line from its top, so the line's middle is half its one-line height down.
        const int titleMiddle = title->mapTo(&h.surface, QPoint(0, title->sizeHint().height() / 2)).y();
        const int pickerMiddle = picker->mapTo(&h.surface, QPoint(0, picker->height() / 2)).y();
        // Halving whole heights drops a half pixel: 17 gives 8. One pixel of difference is
        // therefore allowed.
        QVERIFY2(qAbs(titleMiddle - pickerMiddle) <= 1,
                 qPrintable(QStringLiteral("title at %1, drop-down at %2").arg(titleMiddle).arg(pickerMiddle)));
        // The drop-down is a field-coloured box, not the stock control.
        const QImage image = picker->grab().toImage();
        const QColor inside = image.pixelColor(QPoint(5, image.height() / 2) * image.devicePixelRatio());
        const QColor field = Theme::instance().colors().field;
        // The light theme is put back before the last check, since a failed check returns at once;
        // the expected colour is read earlier, while the tested theme is still in force.
        Theme::instance().apply(Brightness::Light);
        QVERIFY2(qAbs(inside.red() - field.red()) <= 2 && qAbs(inside.green() - field.green()) <= 2
                     && qAbs(inside.blue() - field.blue()) <= 2,
                 qPrintable(inside.name()));
    }

    void aButtonGlyphKeepsItsDistanceFromTheLabel()
    {
        useLanguage(QStringLiteral("fr"));
        Home h(QSize(1280, 800), Scene::Device);
        QPushButton* read = h.home->backupPage()->readButton();
        QVERIFY(read->isVisible());
        // Columns of the button's inside that hold ink: the glyph, a gap, then the label.
        const QImage image = read->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A grabbed image counts device pixels, so lengths in layout pixels are multiplied by the
        // ratio, and the gap is divided by it at the end.
        const qreal ratio = image.devicePixelRatio();
        // Four pixels in from the left edge, at half height, has to be bare fill: ink is whatever
        // differs enough from this colour.
        const QColor background = image.pixelColor(int(4 * ratio), image.height() / 2);
        QList<bool> ink;
        // The outer 3 pixels on each side are left out, or the border would count as ink.
        for (int x = int(3 * ratio); x < image.width() - int(3 * ratio); ++x) {
            bool any = false;
            for (int y = int(3 * ratio); y < image.height() - int(3 * ratio) && !any; ++y) {
                const QColor p = image.pixelColor(x, y);
                // The three channel differences are added up. A faint edge of 30 in each makes 90
                // and is still background; 31, 30 and 30 make 91 and are ink.
                any = qAbs(p.red() - background.red()) + qAbs(p.green() - background.green())
                          + qAbs(p.blue() - background.blue()) > 90;
            }
            ink << any;
        }
        const qsizetype glyphStart = ink.indexOf(true);
        QVERIFY(glyphStart >= 0);
        // The first empty column ends the glyph, so the glyph has to be one unbroken run of inked
        // columns. A search without a hit gives -1, which fails the check below.
        const qsizetype gapStart = ink.indexOf(false, glyphStart);
        const qsizetype labelStart = ink.indexOf(true, gapStart);
        QVERIFY(gapStart > 0 && labelStart > 0);
        // At a ratio of 2, twelve empty columns are the smallest gap that passes: 12 / 2 = 6.
        QVERIFY2((labelStart - gapStart) / ratio >= 6, qPrintable(QString::number((labelStart - gapStart) / ratio)));
    }
};

QTEST_MAIN(TestHomeLayout)
#include "tst_home_layout.moc"
