/*
 * Follows the dark-mode choice in the Windows registry by reading it at construction and again
 * every two seconds on a timer. setDark drops a reading equal to the last, so listeners hear only
 * of changes.
 */
#include "platform/SystemTheme.h"

#ifdef Q_OS_WIN

#include <QSettings>
#include <QTimer>

namespace tw {

namespace {

const QString kPersonalize =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

// AppsUseLightTheme: 0 asks for dark applications; an unreadable value counts as light.
bool registryPrefersDark()
{
    QSettings settings(kPersonalize, QSettings::NativeFormat);
    const QVariant value = settings.value(QStringLiteral("AppsUseLightTheme"));
    // The validity test matters: a missing value would also convert to 0 and pass for dark.
    return value.isValid() && value.toInt() == 0;
}

class RegistrySystemTheme final : public SystemTheme {
public:
    RegistrySystemTheme()
        : SystemTheme(registryPrefersDark())
    {
        _poll.setInterval(2000);
        QObject::connect(&_poll, &QTimer::timeout, this, [this] { setDark(registryPrefersDark()); });
        _poll.start();
    }

private:
    QTimer _poll;
};

}

std::unique_ptr<SystemTheme> SystemTheme::create()
{
    return std::make_unique<RegistrySystemTheme>();
}

}

#endif
