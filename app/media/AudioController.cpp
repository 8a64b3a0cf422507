/*
 * Opens recordings outside the window: toggle waits for a playable copy, then launches or reveals
 * it on the UI thread and passes on its path.
 */
#include "media/AudioController.h"

#include "platform/UiContext.h"
#include "media/MediaFiles.h"
#include "platform/DesktopLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace tw::media {

AudioController& AudioController::instance()
{
    // The application object becomes the parent, so it must exist before the first call.
    static AudioController* controller = new AudioController(QCoreApplication::instance());
    return *controller;
}

QFuture<QString> AudioController::toggle(const QString& path, const QString& ext)
{
    return thenOnUi(MediaFiles::playable(path, ext), this, [](AudioController&, const QString& copy) {
        platform::DesktopLauncher& launcher = platform::DesktopLauncher::current();
        // Decided by the suffix of the copy itself, in lower case, not by the ext passed in.
        if (MediaFiles::mustReveal(QFileInfo(copy).suffix().toLower()))
            launcher.reveal(copy);
        else
            launcher.openUrl(QUrl::fromLocalFile(copy));
        return copy;
    });
}

void AudioController::stop()
{
    emit changed();
}

}
