/*
 * Copies attachments out of a loaded backup, either as a batch into a folder or singly to a chosen
 * file, and tells the result in a snack bar. attachReportMedia ties a screen's signals to the two
 * copy functions. Both work out names and times first and then hand over to a dialog that answers
 * later, so their callbacks hold the screen through a QPointer.
 */
#include "screens/MediaExport.h"

#include "platform/UiContext.h"
#include "exports/FolderExport.h"
#include "l10n/Catalog.h"
#include "media/AttachmentNames.h"
#include "media/AudioController.h"
#include "media/SafeFileName.h"
#include "platform/DesktopLauncher.h"
#include "screens/ReportScreen.h"
#include "screens/report/FolderExportView.h"
#include "screens/report/ThreadMediaFiles.h"
#include "report/MediaExportItems.h"
#include "report/RecordDate.h"
#include "screens/report/ReportTexts.h"
#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

#include <QFileInfo>
#include <QPointer>

namespace tw {

using namespace report;

namespace {

// Drops the message when there is no anchor or no host above it, so callers need not check first.
void snack(QWidget* anchor, const QString& text, std::optional<SnackBarAction> action = std::nullopt)
{
    if (SnackBarHost* snacks = anchor ? SnackBarHost::of(anchor) : nullptr)
        snacks->show(text, std::move(action));
}

}

void exportMedia(ReportScreen& screen, bool all)
{
    ReportScreenState& state = screen.state();
    if (!state.data)
        return;
    const std::vector<MediaExportItem> media = mediaToExport(state.model, state.filters, state.openKey, all);
    const auto& t = l10n::tr();
    if (media.empty()) {
        snack(&screen, t.reportNoMediaToExport());
        return;
    }
    std::vector<exports::FolderExportItem> items;
    items.reserve(media.size());
    // An entry is source path, subfolder, file name and time. With `all` the subfolder is the
    // conversation title made fit for a file name; for a single conversation it is empty. `when`
    // may hold no time and is passed on as it is.
    for (const MediaExportItem& m : media) {
        const std::optional<QDateTime> when = recordDateTime(m.row->datetime());
        items.push_back({m.item().path, all ? media::safeName(m.convoTitle) : QString(),
                         media::mediaFileName(when, m.row->isSent(), m.item()), when});
    }
    const QString category = categoryLabel(state.filters.category);
    QString folderName;
    if (all) {
        folderName = t.reportMediaFolderAll(category);
    } else {
        const Convo* open = state.openConvo();
        folderName = t.reportMediaFolderConvo(category, open ? open->title : QString());
    }
    const FolderExportTexts texts{t.reportMediaExportHere(), t.reportMediaExportTitle(), t.reportMediaStop(),
                                  [](qint64 done, qint64 total) { return l10n::tr().reportMediaProgress(done, total); },
                                  QStringLiteral("mediaExportDialog")};
    QPointer<ReportScreen> alive(&screen);
    exportToFolder(&screen, texts, media::safeName(folderName), std::move(items),
                   [alive](QWidget*, const exports::FolderExportOutcome& outcome) {
        if (!alive)
            return;
        const auto& t = l10n::tr();
        // Keeps the parts that apply: 12 copied, 2 failed and a stop give the copied count, the
        // failed count, the first failure's reason if there is one, and the stopped note, in that
        // order.
        QStringList parts{t.reportMediaExported(qint64(outcome.exported))};
        if (outcome.failed > 0)
            parts << t.reportMediaFailed(qint64(outcome.failed));
        if (!outcome.firstFailure.isEmpty())
            parts << t.reportSaveFailed(outcome.firstFailure);
        if (outcome.stopped)
            parts << t.reportMediaStopped();
        std::optional<SnackBarAction> action;
        // The folder button appears only when something was copied. The root is copied because
        // `outcome` is a reference that need not outlive this call, while the button may be
        // pressed later.
        if (outcome.exported > 0) {
            const QString root = outcome.root;
            action = SnackBarAction{t.commonShowInFolder(), [root] { platform::DesktopLauncher::current().openFolder(root); }};
        }
        snack(alive, parts.join(QStringLiteral(" · ")), action);
    });
}

// Takes the suggested name, path and time before the dialog opens, so the callback never touches
// `row` or `media`, which may be gone once the user answers.
void saveAttachment(ReportScreen& screen, const MessageRow& row, const MediaItem& media)
{
    const std::optional<QDateTime> when = recordDateTime(row.datetime());
    const QString suggested = media::mediaFileName(when, row.isSent(), media);
    const QString source = media.path;
    QPointer<ReportScreen> alive(&screen);
    FileDialogs::current().saveFile(&screen, suggested, l10n::tr().commonSave(), [alive, source, when](std::optional<QString> target) {
        if (!target || !alive)
            return;
        const QString path = *target;
        // The copy answers with an error text; an empty one means success.
        thenOnUi(exports::copyOutOfBackup(source, path, when), alive.data(), [path](ReportScreen& screen, const QString& error) {
            if (!error.isEmpty()) {
                snack(&screen, l10n::tr().reportSaveFailed(error));
                return;
            }
            snack(&screen, l10n::tr().reportSaved(QFileInfo(path).fileName()),
                  SnackBarAction{l10n::tr().commonShowInFolder(), [path] { platform::DesktopLauncher::current().reveal(path); }});
        });
    });
}

void attachReportMedia(ReportScreen& screen, std::shared_ptr<report::ThreadMediaMemory> memory)
{
    auto* files = new ThreadMediaFiles(std::move(memory), &screen);
    screen.setThreadMedia(files);
    ReportScreen* s = &screen;
    QObject::connect(files, &ThreadMediaFiles::saveRequested, s,
                     [s](const MessageRow* row, const MediaItem* media) { saveAttachment(*s, *row, *media); });
    QObject::connect(s, &ReportScreen::mediaExportRequested, s, [s](bool all) { exportMedia(*s, all); });
    // No context object and no captures here: `destroyed` comes from the QObject destructor, when
    // the ReportScreen part no longer exists.
    QObject::connect(s, &QObject::destroyed, [] { media::AudioController::instance().stop(); });
}

}
