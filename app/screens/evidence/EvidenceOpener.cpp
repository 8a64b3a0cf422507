/*
 * Puts the assistant's consent in front of the evidence builder, then creates the builder and
 * connects it to the explorer screen. A request passes from attach to open and, at once or through
 * the consent callback, to showBuilder, which gathers the sources, the callbacks and the overlay.
 * The consent answer can arrive late, so the screen and the run are held weakly until then.
 * Captures keep relying on the screen after the builder has opened, and yield no image once it is
 * gone or shows another backup.
 */
#include "screens/evidence/EvidenceOpener.h"

#include "assistant/AssistantService.h"
#include "evidence/EvidenceSource.h"
#include "l10n/Catalog.h"
#include "platform/DesktopLauncher.h"
#include "platform/SnapshotRun.h"
#include "screens/ReportScreen.h"
#include "screens/capture/ThreadCapture.h"
#include "screens/evidence/EvidenceBuilder.h"
#include "screens/evidence/EvidenceHooks.h"
#include "widgets/DayPickerPanel.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"

#include <QPointer>

namespace tw {

namespace {

// The sources' keys that start ticked: the open conversation's, and in the screenshot mode those
// whose title holds the run's conversation text.
QStringList preselected(ReportScreenState& state, const std::vector<evidence::EvidenceSource>& sources,
                        const SnapshotSettings& zq)
{
    std::optional<QString> openTitle;
    if (state.isMessaging())
        if (const report::Convo* open = state.openConvo())
            openTitle = open->title;
    // Stays empty unless the mode is on and both settings are present, so in ordinary use only the
    // open conversation's title decides what is ticked.
    std::optional<QString> titlePart;
    if (zq.modeOn() && zq.snapshotEvidence() && zq.snapshotConvo())
        titlePart = zq.snapshotConvo();
    return evidence::preselection(sources, openTitle, titlePart);
}

// Captures a message in the explorer's conversation view while the screen shows the same backup.
EvidenceBuilder::Capture captureIn(ReportScreen* screen)
{
    QPointer<ReportScreen> guard(screen);
    // The rows live in the loaded backup, which the builder keeps alive.
    std::shared_ptr<const report::PreparedBackup> data = screen->state().data;
    return [guard, data](const evidence::EvidenceSource& source, const report::MessageRow* row,
                         EvidenceBuilder::CaptureDone done) {
        // Comparing the shared pointers detects a reload: `row` belongs to the old backup and must
        // not be looked up in a view of another. The request is still answered, with no image.
        if (!guard || guard->state().data != data) {
            done(std::nullopt);
            return;
        }
        guard->capture()->captureMessage(source.whatsapp() ? Category::Whatsapp : Category::Sms, source.key, row,
                                         std::move(done));
    };
}

void showBuilder(ReportScreen* screen, SnapshotRun* run, const std::function<void(EvidenceBuilder*)>& opened)
{
    // Without an overlay host or a loaded backup nothing is created, and `opened` is not called.
    OverlayHost* host = OverlayHost::of(screen);
    ReportScreenState& state = screen->state();
    if (!host || !state.data)
        return;
    std::vector<evidence::EvidenceSource> sources = evidence::evidenceSources(state.model);
    const SnapshotSettings zq = run ? run->settings() : SnapshotSettings();
    const QStringList ticked = preselected(state, sources, zq);
    auto reveal = [](const QString& path) { platform::DesktopLauncher::current().reveal(path); };
    // The date picker opens over the builder.
    auto holder = std::make_shared<QPointer<EvidenceBuilder>>();
    // The constructor wants this callback before the builder exists, so it reads a shared holder
    // that is filled right after construction. The holder is a weak pointer: it keeps no builder
    // alive and reads as null once the builder is destroyed.
    auto pickDay = [holder](bool, QDate initial, std::function<void(QDate)> picked) {
        if (*holder)
            openDayPicker(*holder, l10n::tr().evidencePeriod(), initial, std::move(picked));
    };
    auto* builder = new EvidenceBuilder(std::move(sources), ticked, captureIn(screen), std::move(reveal),
                                        std::move(pickDay));
    *holder = builder;
    builder->state().setOwner(state.data->result.owner);

    // The overlay exists only after this call, so the builder learns of it, and its close request
    // is connected, afterwards. The hooks follow, and `opened` comes last, when the builder is on
    // show and its immediate settings are applied.
    Overlay* overlay = host->open(builder, EvidenceBuilder::overlayOptions());
    builder->setOverlay(overlay);
    QObject::connect(builder, &EvidenceBuilder::closeRequested, overlay, [overlay] { overlay->close(); });
    if (run && zq.modeOn() && zq.snapshotEvidence())
        applyEvidenceHooks(builder, *run);
    if (opened)
        opened(builder);
}

}

void EvidenceOpener::attach(ReportScreen* screen, EnsureConsent ensure, SnapshotRun* run)
{
    // The screen can be captured as a plain pointer because it is both sender and context, so the
    // connection ends with it. The run has no such tie and is held weakly.
    QObject::connect(screen, &ReportScreen::evidenceRequested, screen,
                     [screen, ensure = std::move(ensure), run = QPointer<SnapshotRun>(run)] { open(screen, ensure, run); });
}

// `opened` runs only if a builder was really shown. A refusal, a destroyed screen or an unloaded
// backup ends the request silently.
void EvidenceOpener::open(ReportScreen* screen, const EnsureConsent& ensure, SnapshotRun* run,
                          std::function<void(EvidenceBuilder*)> opened)
{
    QPointer<ReportScreen> guard(screen);
    auto then = [guard, run = QPointer<SnapshotRun>(run), opened = std::move(opened)](bool agreed) {
        if (agreed && guard)
            showBuilder(guard, run, opened);
    };
    // A run in screenshot mode, or consent already given, goes ahead without a question. Otherwise
    // `ensure` must ask, and when there is none nothing opens.
    if ((run && run->modeOn()) || assistant::AssistantService::hasConsent()) {
        then(true);
        return;
    }
    if (ensure)
        ensure(screen, std::move(then));
}

}
