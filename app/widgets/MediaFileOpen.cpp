/*
 * Starts opening a file through a future and turns a failure into a log entry and a message for
 * the person.
 */
#include "widgets/MediaFileOpen.h"

#include "errors/Error.h"
#include "l10n/Catalog.h"
#include "media/MediaFiles.h"
#include "platform/Log.h"
#include "widgets/FailureShown.h"

#include <QPointer>
#include <QWidget>

namespace tw {

void openMediaFile(QWidget* from, const QString& path, const QString& ext)
{
    auto failed = [surface = QPointer<QWidget>(from)] {
        const std::exception_ptr error = std::current_exception();
        Failure failure = Failure::caught(lcMedia(), "opening a file", error);
        // Only the application's own errors have a text for the person.
        if (!Failure::is<Error>(error))
            failure.text = l10n::tr().reportFileFailed();
        showFailure(surface, failure);
        // The handler must return the future's own result type, though nothing reads this string.
        return QString();
    };
    QFuture<QString> opened = media::MediaFiles::open(path, ext);
    // With the widget as context, the handler runs in its thread and is not called once the widget
    // is destroyed.
    if (from)
        opened.onFailed(from, failed);
    else
        opened.onFailed(failed);
}

}
