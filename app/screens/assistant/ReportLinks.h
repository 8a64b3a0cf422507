#pragma once

#include "report/ReportFilters.h"
#include "screens/assistant/ConsentDialog.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tw {

class ReportScreen;

namespace assistant {

// The explorer's side of the assistant and the answer history: the header's "Ask AI" and the
// screenshot hooks open the real dialogs on the open conversation, and their citations and
// entries show places back in the explorer's thread.
class ReportLinks {
public:
    // Connects the screen's assistantRequested and aiHistoryRequested signals; the assistant opens
    // after the consent step.
    static void attach(ReportScreen* screen, EnsureConsent ensure = &ensureAiConsent);

    // Opens the assistant on the messages the thread shows under the filters; nothing without an
    // open conversation or when no message is shown. An empty autoAsk asks nothing.
    static void openAssistant(ReportScreen* screen, const QString& autoAsk, const EnsureConsent& ensure);
    static void openAiHistory(ReportScreen* screen);
    // The active filters in words, joined with " · "; empty when none is active.
    static QString aiFilters(const report::ReportFilters& filters);
    static void showInThread(ReportScreen* screen, const QString& category, const QString& key,
                             const std::optional<QDate>& day);
};

}

}
