/*
 * Holds the shared part of the theme watcher and its desktop portal version. The portal object
 * starts from the palette's lightness, asks the portal once for the colour scheme, then follows
 * its change signal. New values go through setDark, which tells listeners only about real changes.
 * Without a session bus the palette's first answer stays.
 */
#include "platform/SystemTheme.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace tw {

void SystemTheme::setDark(bool dark)
{
    if (dark == _dark)
        return;
    // Stored before the signal goes out, so a slot that calls isDark() sees the new value.
    _dark = dark;
    emit changed(dark);
}

bool paletteLooksDark()
{
    // The palette needs a QGuiApplication; with none, or only a core application, the answer is
    // "not dark".
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    // A window lightness of 40 under text of 220 counts as dark; equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

#ifndef Q_OS_WIN

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's color-scheme: 1 prefers dark, 2 prefers light, 0 has no preference.
std::optional<bool> schemeIsDark(const QVariant& value)
{
    QVariant v = value;
    // The value can arrive as a variant inside another variant, so the wrappers are taken off
    // until the number is reached.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    if (!ok || (scheme != 1 && scheme != 2))
        return std::nullopt;
    return scheme == 1;
}

class PortalSystemTheme final : public SystemTheme {
    Q_OBJECT
public:
    PortalSystemTheme()
        : SystemTheme(paletteLooksDark())
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << kNamespace << kKey;
        // A short bound: a desktop without a portal must not delay the first frame.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (const auto dark = schemeIsDark(reply.arguments().constFirst()))
                setDark(*dark);
        }
        // Connected even when the read above gave no answer, so that later changes are still
        // followed.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }

private slots:
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value)
    {
        // The signal reports changes of other settings too.
        if (ns != kNamespace || key != kKey)
            return;
        // A scheme without a preference returns to the palette's answer, as at the start.
        if (const auto dark = schemeIsDark(value.variant()))
            setDark(*dark);
        else
            setDark(paletteLooksDark());
    }
};

}

std::unique_ptr<SystemTheme> SystemTheme::create()
{
    return std::make_unique<PortalSystemTheme>();
}

#endif

}

#ifndef Q_OS_WIN
#include "SystemTheme.moc"
#endif
