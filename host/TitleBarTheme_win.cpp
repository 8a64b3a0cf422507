/*
 * Reads the user's app theme from the registry and hands it to the window manager as the title
 * bar's dark mode attribute. This happens once at the call, then again from a native event filter
 * whenever the window receives a settings or colour change. The application object must exist
 * first, since the filter is installed on it.
 */
#include "HostPlatform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <dwmapi.h>
#include <windows.h>

namespace tw::host {

namespace {

constexpr DWORD kImmersiveDarkMode = 20;

void applySystemTheme(HWND hwnd)
{
    QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid())
        return;
    // The setting says "light", so it is inverted: 0 gives TRUE, 1 gives FALSE.
    const BOOL dark = value.toInt() == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(hwnd, kImmersiveDarkMode, &dark, sizeof dark);
}

class ThemeMessages final : public QAbstractNativeEventFilter {
public:
    explicit ThemeMessages(QWidget& window) : _window(&window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "windows_generic_MSG" || !_window)
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const HWND hwnd = reinterpret_cast<HWND>(_window->winId());
        if (msg->hwnd != hwnd)
            return false;
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED || msg->message == WM_SETTINGCHANGE)
            applySystemTheme(hwnd);
        // Returning false leaves the message to Qt's normal handling.
        return false;
    }

private:
    // Becomes null when the window is destroyed, which the filter checks before calling winId.
    QPointer<QWidget> _window;
};

}

void followSystemTitleBarTheme(QWidget& window)
{
    applySystemTheme(reinterpret_cast<HWND>(window.winId()));
    static ThemeMessages* filter = nullptr;
    if (!filter) {
        filter = new ThemeMessages(window);
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
}

}
