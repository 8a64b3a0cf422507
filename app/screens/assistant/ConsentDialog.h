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

// Calls done(true) when the assistant may send: at once in the screenshot mode (the preference is
// neither read nor written) or when consent was given before; otherwise after the user agrees in
// the consent dialog, which saves it. False when the user does not agree or `context` is gone.
void ensureAiConsent(QWidget* context, std::function<void(bool)> done);

}
