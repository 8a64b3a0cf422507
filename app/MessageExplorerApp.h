#pragma once

#include "AppNavigator.h"
#include "platform/SnapshotRun.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTranslator;

namespace tw {

class OverlayHost;
class SnapshotReportOutputs;
class SnackBarHost;
class SystemTheme;

namespace report {
struct ThreadMediaMemory;
}

// The explorer to start on instead of the home screen.
struct ReportStart {
    QString backupPath;
    QString deviceName;
};

// The application root inside the host's window: it applies the theme (following the system, or dark
// with ZQ_DARK=1) and the interface language, and holds the capture surface with the overlays and the
// navigator, which owns the screens. The screens are keyed by the effective locale: a language change
// that changes it builds them again; one that keeps it leaves them as they are. It owns the
// screenshot run (a run outside the mode when none is given) and hands it to the screens.
class MessageExplorerApp : public QWidget {
    Q_OBJECT
public:
    using HomeFactory = AppNavigator::HomeFactory;

    explicit MessageExplorerApp(std::unique_ptr<SystemTheme> systemTheme, HomeFactory home = {},
                                std::optional<ReportStart> start = std::nullopt,
                                std::unique_ptr<SnapshotRun> run = nullptr, QWidget* parent = nullptr);
    ~MessageExplorerApp() override;

    // The widget that the screenshot mode renders; it covers everything the window shows.
    QWidget* surface() const { return _surface; }
    SnapshotRun& snapshotRun() const { return *_run; }
    // In the screenshot mode, the capture of the surface after ZQ_WAIT seconds, which ends the run.
    void takeSnapshot();
    AppNavigator& navigator() const { return *_navigator; }
    QWidget* home() const { return _navigator->home(); }
    // The effective locale's language code the home screen was built for.
    const QString& homeKey() const { return _homeKey; }
    OverlayHost* overlays() const { return _overlays; }
    SnackBarHost* snackBars() const { return _snackBars; }
    // The writers of the explorer's screenshot-mode outputs (ZQ_SHOT, ZQ_PDF, ZQ_BATCH) for the
    // explorers opened from now on; the default writes none, so asking for one ends the run with 1.
    void setSnapshotOutputs(std::unique_ptr<SnapshotReportOutputs> outputs);

    static constexpr int kThemeTransitionMs = 200;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QString applyLocale();
    void applyTheme(bool animated);
    void placeSurface();

    std::unique_ptr<SnapshotRun> _run;
    std::unique_ptr<SystemTheme> _systemTheme;
    QWidget* _surface;
    OverlayHost* _overlays;
    SnackBarHost* _snackBars;
    std::unique_ptr<SnapshotReportOutputs> _snapshotOutputs;
    std::shared_ptr<report::ThreadMediaMemory> _mediaMemory;
    AppNavigator* _navigator;
    QString _homeKey;
    QTranslator* _qtTranslator = nullptr;
};

}
