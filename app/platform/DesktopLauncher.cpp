/*
 * Opens URLs, folders and files through explorer or Qt's desktop services, and on systems other
 * than Windows asks the file manager over D-Bus to select a file. Callers go through current(),
 * which gives the launcher set by setCurrent() or else a single system launcher created on first
 * use. When D-Bus cannot serve, reveal() falls back to openFolder().
 */
#include "platform/DesktopLauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

namespace tw::platform {

namespace {

class SystemLauncher final : public DesktopLauncher {
public:
    void openUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }

    void openFolder(const QString& folder) override
    {
#ifdef Q_OS_WIN
        QProcess::startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(folder)});
#else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
    }

    void reveal(const QString& file) override
    {
#ifdef Q_OS_WIN
        // The switch and the path are separate arguments, so quoting a path with blanks does not
        // enclose the switch as well.
        QProcess::startDetached(QStringLiteral("explorer"),
                                {QStringLiteral("/select,"), QDir::toNativeSeparators(file)});
#else
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openFolder(QFileInfo(file).absolutePath());
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        // The call is asynchronous, so the interface does not wait. No answer within 3000 ms
        // counts as an error and opens the folder instead.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000));
        const QString folder = QFileInfo(file).absolutePath();
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, folder](QDBusPendingCallWatcher* w) {
            if (w->isError())
                openFolder(folder);
            // The watcher has no parent, so its own handler must dispose of it, later because it
            // is still emitting the signal.
            w->deleteLater();
        });
#endif
    }
};

DesktopLauncher* replaced = nullptr;

}

DesktopLauncher& DesktopLauncher::current()
{
    static SystemLauncher system;
    return replaced ? *replaced : system;
}

void DesktopLauncher::setCurrent(DesktopLauncher* launcher)
{
    replaced = launcher;
}

}
