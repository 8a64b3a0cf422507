/*
 * Asks for agreement before the assistant sends anything and passes the result on as a single
 * boolean. Consent already given answers at once; otherwise a dialog is opened and its outcome is
 * saved before the caller hears of it. Callers receive the step as a function, so a snapshot run
 * can swap in one that agrees without a dialog.
 */
#include "screens/assistant/ConsentDialog.h"

#include "assistant/AssistantService.h"
#include "l10n/Catalog.h"
#include "widgets/FailureShown.h"
#include "widgets/DialogParts.h"
#include "theme/Theme.h"
#include "widgets/IconGlyph.h"
#include "widgets/OverlayHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw::assistant {

namespace {
constexpr int kColumn = 460;
}

ConsentDialog* ConsentDialog::open(OverlayHost* host, std::function<void(bool)> done)
{
    auto* dialog = new ConsentDialog;
    dialog->present(host, std::move(done));
    return dialog;
}

// The base class takes 48 off the width it is given, so 460 + 48 leaves a text column of 460.
ConsentDialog::ConsentDialog()
    : ChoiceDialog(l10n::tr().assistantTitle(), l10n::tr().assistantCancel(), l10n::tr().assistantAccept(),
                   kColumn + 48)
{
    setObjectName(QStringLiteral("consentDialog"));
    const l10n::AppLocalizations& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    body()->addWidget(plainLabel(t.assistantConsentIntro(), appFont(14), c.textPrimary));
    const std::pair<const char*, QString> lines[] = {
        {"visibility_off", t.assistantConsentMasked()},
        {"delete_outline", t.assistantConsentNoRetention()},
        {"history", t.assistantConsentHistory()},
        {"checklist", t.assistantConsentVerify()},
    };
    for (const auto& [icon, text] : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconGlyph(QString::fromLatin1(icon), 20, &AppColors::accent), 0, Qt::AlignTop);
        row->addWidget(plainLabel(text, appFont(13.5), c.textSecondary), 1);
        body()->addLayout(row);
    }
}

void ensureAiConsent(QWidget* context, std::function<void(bool)> done)
{
    if (AssistantService::hasConsent()) {
        done(true);
        return;
    }
    // Without a context, or without a host for it, the question cannot be shown, and that counts
    // as a refusal.
    OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
    if (!host) {
        done(false);
        return;
    }
    QPointer<QWidget> guard(context);
    ConsentDialog::open(host, [guard, done = std::move(done)](bool agreed) {
        // Unsaved, the consent holds for this run and is asked for again at the next.
        if (agreed && !AssistantService::giveConsent() && guard)
            showFailure(guard, preferenceNotSaved());
        // The caller goes on only if the screen still exists: agreeing after it has closed saves
        // the consent but reports false.
        done(agreed && guard);
    });
}

EnsureConsent consentStep(bool snapshotRun)
{
    if (snapshotRun)
        return [](QWidget*, std::function<void(bool)> done) { done(true); };
    return &ensureAiConsent;
}

}
