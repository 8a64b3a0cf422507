/*
 * Takes the open conversation from capture to file: `captureThread` renders the pane, proposes a
 * name and opens the save dialog, and `save` writes the bytes and shows the outcome in a snack
 * bar. The capture and the dialog both answer through callbacks, so what is needed later is copied
 * into them.
 */
#include "screens/capture/ThreadCaptureSave.h"

#include "errors/Failure.h"
#include "l10n/Catalog.h"
#include "media/SafeFileName.h"
#include "platform/Log.h"
#include "platform/ReplacingFile.h"
#include "report/ReportScreenState.h"
#include "screens/capture/CaptureSource.h"
#include "screens/capture/ThreadCapture.h"
#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace tw {

ThreadCaptureSave::ThreadCaptureSave(CaptureSource* screen, ThreadCapture* capture)
    : QObject(screen->sourceWidget())
    , _screen(screen)
    , _capture(capture)
    , _reveal(standardReveal())
{
}

QString ThreadCaptureSave::suggestedName(const QString& title, const std::optional<QDate>& day)
{
    const auto& t = l10n::tr();
    QString name = day ? t.reportCaptureFileNameDay(title, day->toString(QStringLiteral("yyyy-MM-dd")))
                       : t.reportCaptureFileName(title);
    // A title part such as "A/B: plans" becomes "A-B- plans". The extension is added after the
    // shortening below, so it cannot be cut off.
    for (QChar& c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    // Then the rule of every exported name: no control characters, no device name, at most 80 units.
    return media::safeName(name) + QStringLiteral(".png");
}

QString ThreadCaptureSave::withPngExtension(const QString& path)
{
    return path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".png");
}

// Does nothing when no conversation is open, and ends silently when the render gives no image.
void ThreadCaptureSave::captureThread()
{
    const report::Convo* open = _screen->state().isMessaging() ? _screen->state().openConvo() : nullptr;
    if (!open)
        return;
    // Copied, because the conversation may no longer be there when the image arrives.
    const QString title = open->title;
    _capture->threadPng([this, title](std::optional<QByteArray> png) {
        if (!png)
            return;
        const QString name = suggestedName(title, _screen->state().stickyDay);
        // The dialog's answer may come after this object is gone; the guarded pointer then reads
        // as null and nothing is saved.
        QPointer<ThreadCaptureSave> self(this);
        FileDialogs::current().saveFile(
            _screen->sourceWidget(), name, l10n::tr().commonSave(),
            [self, png = *png](std::optional<QString> chosen) {
                if (self && chosen)
                    self->save(png, withPngExtension(*chosen));
            },
            FileDialogs::FileType{l10n::tr().reportPngType(), QStringLiteral("png")});
    });
}

// The failure text is made before the snack bar host is looked up, so the failure is handled there
// even when there is no bar to show it.
void ThreadCaptureSave::save(const QByteArray& png, const QString& path)
{
    QString error;
    const bool written = writeReplacing(path, png, &error);
    const QString failure = written ? QString() : Failure::failedWrite(lcReport(), "saving a screenshot", path, error).text;
    SnackBarHost* bars = SnackBarHost::of(_screen->sourceWidget());
    if (!bars)
        return;
    const auto& t = l10n::tr();
    if (!written) {
        bars->show(t.reportSaveFailed(failure));
        return;
    }
    // The action holds its own copies of the path and the reveal function, so it does not depend
    // on this object when it is pressed.
    bars->show(t.reportCaptureSaved(QFileInfo(path).fileName()),
               SnackBarAction{t.commonShowInFolder(), [reveal = _reveal, path] { reveal(path); }});
}

ThreadCaptureSave::Reveal ThreadCaptureSave::standardReveal()
{
    // Opens the containing folder, not the file: for "/a/b/shot.png" that is "/a/b".
    return [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())); };
}

}
