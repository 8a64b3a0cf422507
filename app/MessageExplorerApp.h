#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTranslator;

namespace tw {

class OverlayHost;
class SnackBarHost;
class SystemTheme;

// The application root inside the host's window: it applies the theme (following the system, or dark
// with ZQ_DARK=1) and the interface language, and holds the capture surface with the home screen and
// the overlays. The home screen is keyed by the effective locale: a language change that changes it
// builds a fresh home screen; one that keeps it leaves the home screen as it is.
class MessageExplorerApp : public QWidget {
    Q_OBJECT
public:
    using HomeFactory = std::function<QWidget*()>;

    explicit MessageExplorerApp(std::unique_ptr<SystemTheme> systemTheme, HomeFactory home = {},
                                QWidget* parent = nullptr);
    ~MessageExplorerApp() override;

    // The widget that the screenshot mode renders; it covers everything the window shows.
    QWidget* surface() const { return _surface; }
    QWidget* home() const { return _home; }
    // The effective locale's language code the home screen was built for.
    const QString& homeKey() const { return _homeKey; }
    OverlayHost* overlays() const { return _overlays; }
    SnackBarHost* snackBars() const { return _snackBars; }

    static constexpr int kThemeTransitionMs = 200;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void applyLocale();
    void applyTheme(bool animated);
    void placeSurface();

    std::unique_ptr<SystemTheme> _systemTheme;
    HomeFactory _homeFactory;
    QWidget* _surface;
    OverlayHost* _overlays;
    SnackBarHost* _snackBars;
    QPointer<QWidget> _home;
    QString _homeKey;
    QTranslator* _qtTranslator = nullptr;
};

// The home screen until its own screen exists: an empty page.
QWidget* createPlaceholderHome();

}
