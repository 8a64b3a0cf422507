#include "screens/MediaExport.h"

#include "platform/UiContext.h"
#include "l10n/Catalog.h"
#include "media/AttachmentNames.h"
#include "media/AudioController.h"
#include "media/FileCopy.h"
#include "media/SafeFileName.h"
#include "platform/DesktopLauncher.h"
#include "screens/ReportScreen.h"
#include "widgets/MediaExportDialog.h"
#include "screens/report/ThreadMediaFiles.h"
#include "explorer/MediaExportItems.h"
#include "explorer/RecordDate.h"
#include "screens/report/ReportTexts.h"
#include "crypto/BackupCrypto.h"
#include "crypto/DecryptedCache.h"
#include "errors/Error.h"
#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <memory>

namespace tw {

using namespace report;

namespace {

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QString();
    }
}

// Copies on a worker; gives the error's text, empty on success.
QFuture<QString> copyOnWorker(const QString& source, const QString& target, std::optional<QDateTime> when)
{
    return QtConcurrent::run([source, target, when] {
        try {
            media::copyFileTo(source, target, when);
            return QString();
        } catch (...) {
            const QString text = errorText(std::current_exception());
            return text.isEmpty() ? QStringLiteral("?") : text;
        }
    });
}

class MediaExportRun : public QObject {
public:
    MediaExportRun(ReportScreen& screen, std::vector<MediaExportItem> items, QString root, bool all)
        : QObject(&screen)
        , _screen(&screen)
        , _data(screen.state().data)
        , _items(std::move(items))
        , _root(std::move(root))
        , _all(all)
    {
    }

    void start()
    {
        if (OverlayHost* host = OverlayHost::of(_screen)) {
            _dialog = new MediaExportDialog(qsizetype(_items.size()));
            QObject::connect(_dialog, &MediaExportDialog::stopRequested, this, [this] { _stop = true; });
            OverlayOptions options;
            options.barrierDismissible = false;
            options.escapeDismissible = false;
            _overlay = host->open(_dialog, options);
        }
        next();
    }

private:
    void next()
    {
        if (_stop || _processed >= _items.size()) {
            finish();
            return;
        }
        const MediaExportItem& item = _items[_processed];
        const QString folder = _all ? QDir(_root).filePath(media::safeName(item.convoTitle)) : _root;
        const std::optional<QDateTime> when = recordDateTime(item.row->datetime());
        const QString name = _names.claim(folder, media::mediaFileName(when, item.row->isSent(), item.item()));
        const QString target = QDir(folder).filePath(name);
        if (!DecryptedCache::isInside(target, _root) || QFileInfo(target).absolutePath() != QDir(folder).absolutePath()
            || !QDir().mkpath(folder)) {
            done(false);
            return;
        }
        QPointer<MediaExportRun> self(this);
        BackupCrypto::materialize(item.item().path).then(uiContext(), [self, target, when](QFuture<QString> f) {
            if (!self)
                return;
            QString readable;
            try {
                readable = f.result();
            } catch (...) {
                self->done(false);
                return;
            }
            copyOnWorker(readable, target, when).then(uiContext(), [self](const QString& error) {
                if (self)
                    self->done(error.isEmpty());
            });
        });
    }

    void done(bool ok)
    {
        (ok ? _exported : _failed) += 1;
        ++_processed;
        if (_dialog)
            _dialog->setProcessed(qsizetype(_processed));
        // From the event loop: the stop button is seen between two items, and no chain of ready
        // copies grows the stack.
        QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
    }

    void finish()
    {
        if (_overlay)
            _overlay->close();
        const auto& t = l10n::tr();
        QStringList parts{t.reportMediaExported(qint64(_exported))};
        if (_failed > 0)
            parts << t.reportMediaFailed(qint64(_failed));
        if (_stop)
            parts << t.reportMediaStopped();
        if (SnackBarHost* snacks = _screen ? SnackBarHost::of(_screen) : nullptr) {
            std::optional<SnackBarAction> action;
            if (_exported > 0) {
                const QString root = _root;
                action = SnackBarAction{t.commonShowInFolder(), [root] { platform::DesktopLauncher::current().openFolder(root); }};
            }
            snacks->show(parts.join(QStringLiteral(" · ")), action);
        }
        deleteLater();
    }

    QPointer<ReportScreen> _screen;
    std::shared_ptr<const PreparedBackup> _data;  // keeps the rows alive
    std::vector<MediaExportItem> _items;
    QString _root;
    bool _all;
    media::UniqueNames _names;
    size_t _processed = 0;
    size_t _exported = 0;
    size_t _failed = 0;
    bool _stop = false;
    QPointer<MediaExportDialog> _dialog;
    QPointer<Overlay> _overlay;
};

void snack(ReportScreen* screen, const QString& text, std::optional<SnackBarAction> action = std::nullopt)
{
    if (SnackBarHost* snacks = screen ? SnackBarHost::of(screen) : nullptr)
        snacks->show(text, std::move(action));
}

}

void exportMedia(ReportScreen& screen, bool all)
{
    ReportScreenState& state = screen.state();
    if (!state.data)
        return;
    std::vector<MediaExportItem> items = mediaToExport(state.model, state.filters, state.openKey, all);
    const auto& t = l10n::tr();
    if (items.empty()) {
        snack(&screen, t.reportNoMediaToExport());
        return;
    }
    const QString category = categoryLabel(state.filters.category);
    QString folderName;
    if (all) {
        folderName = t.reportMediaFolderAll(category);
    } else {
        const Convo* open = state.openConvo();
        folderName = t.reportMediaFolderConvo(category, open ? open->title : QString());
    }
    folderName = media::safeName(folderName);
    QPointer<ReportScreen> alive(&screen);
    auto shared = std::make_shared<std::vector<MediaExportItem>>(std::move(items));
    FileDialogs::current().pickFolder(&screen, t.reportMediaExportHere(), [alive, shared, folderName, all](std::optional<QString> picked) {
        if (!picked || !alive)
            return;
        const QString root = media::uniqueFolderPath(*picked, folderName);
        if (!QDir().mkpath(root)) {
            snack(alive, l10n::tr().reportMediaExported(0) + QStringLiteral(" · ") + l10n::tr().reportMediaFailed(qint64(shared->size())));
            return;
        }
        (new MediaExportRun(*alive, std::move(*shared), root, all))->start();
    });
}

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
        BackupCrypto::materialize(source).then(uiContext(), [alive, path, when](QFuture<QString> f) {
            if (!alive)
                return;
            QString readable;
            try {
                readable = f.result();
            } catch (...) {
                snack(alive, l10n::tr().reportSaveFailed(errorText(std::current_exception())));
                return;
            }
            copyOnWorker(readable, path, when).then(uiContext(), [alive, path](const QString& error) {
                if (!alive)
                    return;
                if (!error.isEmpty()) {
                    snack(alive, l10n::tr().reportSaveFailed(error));
                    return;
                }
                snack(alive, l10n::tr().reportSaved(QFileInfo(path).fileName()),
                      SnackBarAction{l10n::tr().commonShowInFolder(), [path] { platform::DesktopLauncher::current().reveal(path); }});
            });
        });
    });
}

void connectExplorerMedia(ReportScreen& screen)
{
    auto* files = new ThreadMediaFiles(&screen);
    screen.setThreadMedia(files);
    ReportScreen* s = &screen;
    QObject::connect(files, &ThreadMediaFiles::saveRequested, s,
                     [s](const MessageRow* row, const MediaItem* media) { saveAttachment(*s, *row, *media); });
    QObject::connect(s, &ReportScreen::mediaExportRequested, s, [s](bool all) { exportMedia(*s, all); });
    QObject::connect(s, &QObject::destroyed, [] { media::AudioController::instance().stop(); });
}

}
