/*
 * Starts photo exports and reports their end in a snack bar. exportPhotos drops the records
 * without a file, then hands one to saveOne, which asks for a target and copies it, or turns all
 * of them into export items for the shared folder export. Both ways finish in callbacks long after
 * the call returned, so these capture copies and a guarded library pointer instead of the context.
 */
#include "screens/photos/PhotoExport.h"

#include "exports/FolderExport.h"
#include "report/RecordDate.h"
#include "l10n/Catalog.h"
#include "photos/PhotoExportNames.h"
#include "photos/PhotoItems.h"
#include "platform/DesktopLauncher.h"
#include "platform/UiContext.h"
#include "screens/report/FolderExportView.h"
#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

#include <QFileInfo>
#include <QPointer>

namespace tw::photos {

namespace {

// Without an anchor, or with no snack bar host for it, the message is dropped silently.
void snack(QWidget* anchor, const QString& text, std::optional<SnackBarAction> action = std::nullopt)
{
    if (SnackBarHost* snacks = anchor ? SnackBarHost::of(anchor) : nullptr)
        snacks->show(text, std::move(action));
}

void saveOne(const PhotoExportContext& context, const PhotoRecord& r)
{
    QPointer<QWidget> library(context.library);
    // Path and date are taken out of the record now, because the callbacks below run after this
    // function's references have ended.
    const QString source = r.path;
    const std::optional<QDateTime> when = report::recordDateTime(r.datetime);
    auto keep = context.keep;
    FileDialogs::current().saveFile(library, exportFileName(r.filename), l10n::tr().photosSave(),
                                    [library, source, when, keep](std::optional<QString> target) {
        // No target means that the user cancelled; a null library means that the widget was
        // destroyed while the file dialog was open.
        if (!target || !library)
            return;
        const QString path = *target;
        thenOnUi(exports::copyOutOfBackup(source, path, when), library.data(),
                 [path, keep](QWidget& library, const QString& error) {
                     if (!error.isEmpty()) {
                         snack(&library, l10n::tr().reportSaveFailed(error));
                         return;
                     }
                     snack(&library, l10n::tr().photosSaved(QFileInfo(path).fileName()));
                 });
    });
}

}

void exportPhotos(const PhotoExportContext& context, const std::vector<const PhotoRecord*>& records, bool single)
{
    // The pointers are dereferenced unchecked, so `records` must not hold null.
    std::vector<const PhotoRecord*> present;
    for (const PhotoRecord* r : records)
        if (isPresent(*r))
            present.push_back(r);
    const auto& t = l10n::tr();
    if (present.empty()) {
        snack(context.library, t.photosNoneInBackup());
        return;
    }
    if (single) {
        saveOne(context, *present.front());
        return;
    }
    std::vector<exports::FolderExportItem> items;
    items.reserve(present.size());
    for (const PhotoRecord* r : present)
        items.push_back({r->path, QString(), exportFileName(r->filename), report::recordDateTime(r->datetime)});
    // Records left out before the export starts, which its outcome cannot know of: 10 asked for
    // and 7 present give 3, told in the final message.
    const qint64 absent = qint64(records.size() - present.size());
    const report::FolderExportTexts texts{t.photosExportHere(), t.photosExportTitle(), t.photosStop(),
                                          [](qint64 done, qint64 all) { return l10n::tr().photosExportProgress(done, all); },
                                          QStringLiteral("photoExportDialog")};
    QPointer<QWidget> library(context.library);
    auto folderEnded = context.folderEnded;
    report::exportToFolder(context.library, texts, exportFolderName(t.photosExportFolder(context.deviceName)), std::move(items),
                           [library, folderEnded, absent](QWidget* surface, const exports::FolderExportOutcome& outcome) {
        // The catalog is asked again here; the outer `t` is a local reference that this later
        // callback does not capture.
        const auto& t = l10n::tr();
        QStringList parts{t.photosExportDone(qint64(outcome.exported))};
        if (absent > 0)
            parts << t.photosExportAbsent(absent);
        if (outcome.failed > 0)
            parts << t.photosExportFailed(qint64(outcome.failed));
        if (!outcome.firstFailure.isEmpty())
            parts << t.reportSaveFailed(outcome.firstFailure);
        // The action can be clicked after `outcome` is gone, so it carries its own copy of the
        // path and checks the folder only at the click.
        const QString root = outcome.root;
        // A folder the export left empty is gone: the folder picked shows instead.
        snack(surface, parts.join(QStringLiteral(" · ")), SnackBarAction{t.photosShow(), [root] {
                  platform::DesktopLauncher::current().openFolder(QFileInfo(root).isDir() ? root : QFileInfo(root).absolutePath());
              }});
        // Runs after partly failed exports too, but not once the library is destroyed, since the
        // callback may belong to it.
        if (library && folderEnded)
            folderEnded();
    });
}

}
