// Opening a copy in the default application (MediaFiles::open, MediaFiles::mustReveal).

#include "media/MediaFiles.h"

#include "platform/DesktopLauncher.h"
#include "platform/UiContext.h"

#include "media/MediaTypes.h"

#include <QUrl>

namespace tw::media {

bool MediaFiles::mustReveal(const QString& ext)
{
    // An extension that cacheExtension empties, such as "c++", is revealed too, while a file with
    // no extension at all still goes to openUrl.
    return isLaunchBlocked(ext) || (!ext.isEmpty() && cacheExtension(ext).isEmpty());
}

QFuture<QString> MediaFiles::open(const QString& path, const QString& ext)
{
    // Worked out here and captured by value, since ext is a reference that may be gone when the
    // callback runs.
    const bool reveal = mustReveal(ext);
    return whenDoneOnUi(withExt(path, ext), [reveal](const QString& copy) {
        platform::DesktopLauncher& launcher = platform::DesktopLauncher::current();
        if (reveal)
            launcher.reveal(copy);
        else
            launcher.openUrl(QUrl::fromLocalFile(copy));
        return copy;
    });
}

}
