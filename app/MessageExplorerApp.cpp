/*
 * Builds the root widget: a surface that carries overlays, snack bars and screens, with the
 * navigator choosing the screen. Theme, locale and the wiring of report screens are set up before
 * the first screen is made. Later changes arrive by signal: the system theme restyles the surface
 * in place, while a new language code makes the navigator rebuild its screens.
 */
#include "MessageExplorerApp.h"

#include "ReportWiring.h"
#include "SnapshotReport.h"
#include "SnapshotMode.h"
#include "theme/Theme.h"
#include "l10n/LocaleController.h"
#include "l10n/QtTranslations.h"
#include "platform/SnapshotRun.h"
#include "platform/SystemTheme.h"
#include "screens/report/ThreadMediaFiles.h"
#include "widgets/CrossFade.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QApplication>
#include <QTranslator>

#include <optional>

namespace tw {

// The order of the members matters: the overlays need the surface, the snack bars need the
// overlays, and the navigator needs all three. A null run is replaced by a default one, so the
// methods here use _run without a check.
MessageExplorerApp::MessageExplorerApp(std::unique_ptr<SystemTheme> systemTheme, HomeFactory home,
                                       std::optional<ReportStart> start, std::unique_ptr<SnapshotRun> run,
                                       QWidget* parent)
    : QWidget(parent)
    , _run(run ? std::move(run) : std::make_unique<SnapshotRun>())
    , _systemTheme(std::move(systemTheme))
    , _surface(new QWidget(this))
    , _overlays(new OverlayHost(_surface))
    , _snackBars(new SnackBarHost(_overlays))
    , _snapshotOutputs(std::make_unique<SnapshotReportOutputs>())
    , _mediaMemory(std::make_shared<report::ThreadMediaMemory>())
    , _navigator(new AppNavigator(_surface, _overlays, _snackBars,
                                  std::move(home), this))
{
    setWindowTitle(QStringLiteral("Tallywick"));
    _surface->setObjectName(QStringLiteral("captureSurface"));
    _surface->setAutoFillBackground(true);

    trackKeyboardFocus();
    applyTheme(false);
    if (_systemTheme)
        connect(_systemTheme.get(), &SystemTheme::changed, this, [this] { applyTheme(true); });

    // Queued: the language may be chosen from a widget that the rebuild deletes.
    connect(&l10n::LocaleController::instance(), &l10n::LocaleController::valueChanged, this,
            &MessageExplorerApp::rebuild, Qt::QueuedConnection);
    // The owner of every explorer connects its actions.
    connect(_navigator, &AppNavigator::reportScreenOpened, this,
            [this](ReportScreen* screen) {
                // Connected before the start screen opens below; otherwise that first screen would
                // stay unwired.
                attachReport(*screen, {_run.get(), _snapshotOutputs.get(), _mediaMemory});
            });
    // The catalog is in place before any screen is built, and the code is kept for rebuild() to
    // compare with.
    _homeKey = applyLocale();
    if (start)
        _navigator->openReportScreen(start->backupPath, start->deviceName);
    else
        _navigator->showHome();
    placeSurface();
}

MessageExplorerApp::~MessageExplorerApp()
{
    // The screens go before the run they were handed.
    delete _surface;
    // Left to QWidget's destructor, the surface would be deleted only after the members, _run
    // among them, were gone.
    _surface = nullptr;
    if (_qtTranslator)
        QCoreApplication::removeTranslator(_qtTranslator);
}

// Installs the catalog, the default locale and the Qt translator, and returns the language code.
// Two locales that share a code look the same to rebuild(), so a switch between them keeps the
// screens.
QString MessageExplorerApp::applyLocale()
{
    const QLocale locale = l10n::LocaleController::instance().locale();
    const l10n::AppLocalizations catalog = l10n::lookupAppLocalizations(locale);
    l10n::setTr(catalog);
    l10n::installCatalog(this, catalog);
    QLocale::setDefault(locale);

    const QString code = l10n::languageCode(locale);
    auto* translator = new l10n::QtTranslations(this);
    if (translator->loadFor(code)) {
        // The old translator leaves the application before its successor is installed, so the two
        // are never active together.
        if (_qtTranslator) {
            QCoreApplication::removeTranslator(_qtTranslator);
            _qtTranslator->deleteLater();
        }
        _qtTranslator = translator;
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
    return code;
}

void MessageExplorerApp::rebuild()
{
    const QString key = applyLocale();
    // The catalog and default locale have been refreshed even here; only the rebuild is skipped.
    if (key == _homeKey)
        return;
    _homeKey = key;
    _navigator->rebuildScreens();
}

void MessageExplorerApp::setSnapshotOutputs(std::unique_ptr<SnapshotReportOutputs> outputs)
{
    // Null becomes the default outputs, so the pointer handed to report screens is never null.
    _snapshotOutputs = outputs ? std::move(outputs) : std::make_unique<SnapshotReportOutputs>();
}

void MessageExplorerApp::takeSnapshot()
{
    tw::takeSnapshot(*_run, _surface);
}

void MessageExplorerApp::applyTheme(bool animated)
{
    // The snapshot setting wins: with it on, a system change to light still gives dark here, and
    // the animated call returns below without a change.
    const bool dark = _run->settings().snapshotDark() || (_systemTheme && _systemTheme->isDark());
    const Brightness brightness = dark ? Brightness::Dark : Brightness::Light;
    Theme& theme = Theme::instance();
    // The constructor's call passes false and so goes on to set the palette even if the theme
    // already has this brightness.
    if (theme.isDark() == dark && animated)
        return;

    std::optional<CrossFade> fade;
    // The old look laid over the new one and faded out.
    if (animated && _surface->isVisible())
        fade.emplace(_surface, _surface, _surface->rect());
    // Applied between making the fade and starting it, since the fade needs the surface while it
    // still has its old look.
    theme.apply(brightness);
    _surface->setPalette(theme.current().palette);
    if (fade)
        fade->start(kThemeTransitionMs);
}

void MessageExplorerApp::placeSurface()
{
    if (const auto& size = _run->settings().snapshotSize()) {
        // Laid out at exactly that size from the top-left corner, whatever the window's size.
        _surface->setFixedSize(size->toSize());
        _surface->move(0, 0);
    } else {
        _surface->setGeometry(rect());
    }
}

void MessageExplorerApp::resizeEvent(QResizeEvent* event)
{
    // No layout manages the surface here, so each resize has to set its geometry by hand.
    QWidget::resizeEvent(event);
    placeSurface();
}

}
