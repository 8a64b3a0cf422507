#include "screens/photos/PhotoExport.h"

#include "platform/UiContext.h"
#include "crypto/BackupCrypto.h"
#include "crypto/DecryptedCache.h"
#include "errors/Error.h"
#include "explorer/RecordDate.h"
#include "l10n/Catalog.h"
#include "media/FileCopy.h"
#include "media/SafeFileName.h"
#include "photos/PhotoExportNames.h"
#include "photos/PhotoItems.h"
#include "platform/DesktopLauncher.h"
#include "widgets/MediaExportDialog.h"
#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

namespace tw::photos {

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
        return QStringLiteral("?");
    }
}

// Materializes and copies on a worker; gives the error's text, empty on success.
QFuture<QString> copyOut(QObject* context, const QString& path, const QString& target, std::optional<QDateTime> when)
{
    return BackupCrypto::materialize(path).then(uiContext(), [guard = QPointer<QObject>(context), target, when](QFuture<QString> f) {
        if (!guard)
            return QtFuture::makeReadyFuture(QString());
        QString readable;
        try {
            readable = f.result();
        } catch (...) {
            return QtFuture::makeReadyFuture(errorText(std::current_exception()));
        }
        return QtConcurrent::run([readable, target, when] {
            try {
                media::copyFileTo(readable, target, when);
                return QString();
            } catch (...) {
                return errorText(std::current_exception());
            }
        });
    }).unwrap();
}

void snack(QWidget* anchor, const QString& text, std::optional<SnackBarAction> action = std::nullopt)
{
    if (SnackBarHost* snacks = anchor ? SnackBarHost::of(anchor) : nullptr)
        snacks->show(text, std::move(action));
}

QWidget* surfaceOf(QWidget* library)
{
    OverlayHost* host = OverlayHost::of(library);
    return host ? host->surface() : library;
}

class FolderExport : public QObject {
public:
    // Lives on the surface, so that it ends (and closes its dialog) even when the library goes first.
    FolderExport(const PhotoExportContext& context, std::vector<const PhotoRecord*> present, qint64 absent, QString root)
        : QObject(surfaceOf(context.library))
        , _library(context.library)
        , _surface(surfaceOf(context.library))
        , _context(context)
        , _present(std::move(present))
        , _absent(absent)
        , _root(std::move(root))
    {
    }

    void start()
    {
        if (OverlayHost* host = OverlayHost::of(_surface)) {
            const auto& t = l10n::tr();
            _dialog = new report::MediaExportDialog(qsizetype(_present.size()), t.photosExportTitle(), t.photosStop(),
                                                    [](qint64 done, qint64 all) { return l10n::tr().photosExportProgress(done, all); });
            _dialog->setObjectName(QStringLiteral("photoExportDialog"));
            QObject::connect(_dialog, &report::MediaExportDialog::stopRequested, this, [this] { _stop = true; });
            OverlayOptions options;
            options.barrierDismissible = false;
            options.escapeDismissible = false;
            _overlay = host->open(_dialog, options);
        }
        if (!QDir().mkpath(_root)) {
            // Nothing can be written: every record failed.
            _failed = _present.size();
            finish();
            return;
        }
        next();
    }

private:
    void next()
    {
        if (_stop || _processed >= _present.size()) {
            finish();
            return;
        }
        const PhotoRecord& r = *_present[_processed];
        const QString name = _names.claim(_root, exportFileName(r.filename));
        const QString target = QDir(_root).filePath(name);
        // The name is one safe component; the check keeps any write inside the export folder.
        if (!DecryptedCache::isInside(target, _root) || QFileInfo(target).absolutePath() != QDir(_root).absolutePath()) {
            done(false);
            return;
        }
        copyOut(this, r.path, target, report::recordDateTime(r.datetime))
            .then(uiContext(), [self = QPointer<FolderExport>(this)](const QString& error) {
                if (self)
                    self->done(error.isEmpty());
            });
    }

    void done(bool ok)
    {
        (ok ? _exported : _failed) += 1;
        ++_processed;
        if (_dialog)
            _dialog->setProcessed(qsizetype(_processed));
        // Through the event loop: Stop is seen between two records.
        QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
    }

    void finish()
    {
        if (_overlay)
            _overlay->close();
        const auto& t = l10n::tr();
        QStringList parts{t.photosExportDone(qint64(_exported))};
        if (_absent > 0)
            parts << t.photosExportAbsent(_absent);
        if (_failed > 0)
            parts << t.photosExportFailed(qint64(_failed));
        const QString root = _root;
        snack(_surface, parts.join(QStringLiteral(" · ")),
              SnackBarAction{t.photosShow(), [root] { platform::DesktopLauncher::current().openFolder(root); }});
        if (_library && _context.folderEnded)
            _context.folderEnded();
        deleteLater();
    }

    QPointer<QWidget> _library;
    QPointer<QWidget> _surface;
    PhotoExportContext _context;
    std::vector<const PhotoRecord*> _present;
    qint64 _absent;
    QString _root;
    media::UniqueNames _names;
    size_t _processed = 0;
    size_t _exported = 0;
    size_t _failed = 0;
    bool _stop = false;
    QPointer<report::MediaExportDialog> _dialog;
    QPointer<Overlay> _overlay;
};

void saveOne(const PhotoExportContext& context, const PhotoRecord& r)
{
    QPointer<QWidget> library(context.library);
    const QString source = r.path;
    const std::optional<QDateTime> when = report::recordDateTime(r.datetime);
    auto keep = context.keep;
    FileDialogs::current().saveFile(library, exportFileName(r.filename), l10n::tr().photosSave(),
                                    [library, source, when, keep](std::optional<QString> target) {
        if (!target || !library)
            return;
        const QString path = *target;
        copyOut(library, source, path, when).then(uiContext(), [library, path, keep](const QString& error) {
            if (!library)
                return;
            if (!error.isEmpty()) {
                snack(library, l10n::tr().reportSaveFailed(error));
                return;
            }
            snack(library, l10n::tr().photosSaved(QFileInfo(path).fileName()));
        });
    });
}

}

void exportPhotos(const PhotoExportContext& context, const std::vector<const PhotoRecord*>& records, bool single)
{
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
    const qint64 absent = qint64(records.size() - present.size());
    const QString folderName = exportFolderName(t.photosExportFolder(context.deviceName));
    QPointer<QWidget> library(context.library);
    auto shared = std::make_shared<std::vector<const PhotoRecord*>>(std::move(present));
    FileDialogs::current().pickFolder(context.library, t.photosExportHere(),
                                      [library, context, shared, absent, folderName](std::optional<QString> picked) {
        if (!picked || !library)
            return;
        const QString root = media::uniqueFolderPath(*picked, folderName);
        (new FolderExport(context, std::move(*shared), absent, root))->start();
    });
}

}
