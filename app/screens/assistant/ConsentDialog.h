#pragma once

#include "screens/assistant/ChoiceDialog.h"

#include <QPointer>

namespace tw::assistant {

// What is sent and kept, shown once before the first question: cancel or agree.
class ConsentDialog : public ChoiceDialog {
    Q_OBJECT
public:
    static ConsentDialog* open(OverlayHost* host, std::function<void(bool)> done);

private:
    ConsentDialog();
};

// Calls done(true) when the assistant may send: at once when consent was given before; otherwise
// after the user agrees in the consent dialog, which saves it. False when the user does not agree or
// `context` is gone.
void ensureAiConsent(QWidget* context, std::function<void(bool)> done);

// The consent step before the assistant sends.
using EnsureConsent = std::function<void(QWidget* context, std::function<void(bool)> done)>;
// ensureAiConsent; in the screenshot mode, consent at once (the preference is neither read nor written).
EnsureConsent consentStep(bool snapshotRun);

}
