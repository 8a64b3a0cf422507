#pragma once

#include "assistant/AiAnswer.h"
#include "assistant/AiHistoryEntry.h"
#include "assistant/AiPayload.h"
#include "assistant/AssistantService.h"
#include "screens/assistant/AnswerMarkup.h"
#include "screens/assistant/ConsentDialog.h"
#include "screens/assistant/ShowInThread.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tw {
class OverlayHost;
}

namespace tw::assistant {

class TurnColumn;
class TurnView;

// What the assistant dialog works on; fixed while it is open.
struct AssistantInputs {
    QString backupPath;
    QString kind;  // "sms" or "whatsapp"
    QString convoKey;
    QString convoTitle;
    AiPayload payload;
    int total = 0;  // messages given to the preparation
    bool isWhatsApp = false;
    QString filtersText;
    ShowInThread showInThread;
    std::optional<QString> autoAsk;
    // Run on the history's thread before the history is read, and before a saved answer's file
    // replaces the old one (tests hold the read or the save there).
    std::function<void()> beforeHistoryRead;
    std::function<void()> beforeHistoryWrite;
};

// One question and its answer; `entry` is set for a turn rebuilt from the history.
struct Turn {
    QString question;
    std::optional<AiAnswer> answer;
    std::optional<AiHistoryEntry> entry;
};

// Questions about one conversation: the earlier answers of that conversation from the history, the
// ready-made questions, the question field, and each answer with its citations, stored in the
// history. Closing it abandons a question still waiting: its answer is neither shown nor stored.
// The history is read and written off the window's thread, in the order asked (HistoryQueue); its
// turns go in front of those asked meanwhile when they arrive. An answer's cited messages are found
// on a worker too. A turn from the history is a stand-in height in the list until it comes near
// the view. A save under way when the dialog closes still ends.
class AssistantDialog : public QWidget {
    Q_OBJECT
public:
    static AssistantDialog* open(OverlayHost* host, AssistantInputs inputs);
    ~AssistantDialog() override;

    const AssistantInputs& inputs() const { return _in; }
    const std::vector<Turn>& turns() const { return _turns; }
    bool busy() const { return _busy; }
    // Trims the question and sends it; does nothing when it is blank or a question waits.
    void ask(const QString& question);
    // The scope stored with each answer: the rows sent, then the filters when there are some.
    QString scope() const;

    QPlainTextEdit* input() const { return _input; }
    QPushButton* askButton() const { return _askButton; }
    QPushButton* historyButton() const { return _historyButton; }
    QToolButton* closeButton() const { return _close; }
    const std::vector<QPushButton*>& chips() const { return _chips; }
    QWidget* welcome() const { return _welcome; }
    // One per turn; null for a turn from the history not built (away from the view).
    const std::vector<TurnView*>& turnViews() const { return _views; }
    // The history has arrived and no turn near the view waits to be built.
    bool settled() const { return !_historyPending && !_buildQueued; }
    // An answer of this dialog is being saved to the history.
    bool saving() const { return _saving > 0; }

signals:
    void answered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The conversation's turns from the history, oldest first, with the heights they are estimated at.
    struct Earlier {
        std::vector<Turn> turns;
        std::vector<int> heights;
    };
    static Earlier readEarlier(const QString& backupPath, const QString& kind, const QString& convoKey,
                               const std::function<void()>& beforeRead);

    explicit AssistantDialog(AssistantInputs inputs);
    void loadHistory();
    void showEarlier(Earlier earlier);
    // Finds the cited messages of an answer on a worker, then shows it.
    void replied(const AiAnswer& reply);
    void answer(const AiAnswer& answer, const CitedMessages& cited);
    void save(const QString& question, const AiAnswer& answer, const CitedMessages& cited);
    void rebuildWelcome();
    void setBusy(bool busy);
    void showCitation(const CitedMessages& cited, int number);
    void toBottom();
    // Builds the deferred turns near the shown part of the list, once events settle.
    void buildNearbyLater();
    void buildNearby();
    // Tab goes through the dialog as it shows, the turns' controls between the header and the
    // ready-made questions; a turn reached by Tab scrolls into view.
    void orderTabs();
    void orderTabsLater();
    QWidget* header();
    QWidget* questionRow();
    TurnView* addWaitingTurnView(const QString& question);
    // Makes the view of a turn from the history, at the width of the list.
    TurnView* storedTurnView(std::size_t index, int width);

    AssistantInputs _in;
    std::vector<Turn> _turns;
    std::vector<TurnView*> _views;
    std::vector<int> _heights;  // the stand-in height of each turn from the history
    std::vector<QString> _storedIds;  // answers stored from this dialog, which the history may hold too
    std::size_t _waiting = 0;  // the turn waiting for its answer while busy
    bool _historyPending = false;
    bool _busy = false;
    bool _askedHere = false;
    bool _pinned = false;  // keep the end of the list in view
    bool _buildQueued = false;
    bool _awaitingPass = false;  // the last build found the list not laid out
    bool _orderQueued = false;
    int _shift = 0;  // height gained by turns built above the view, not yet scrolled over
    int _saving = 0;
    AiCall _call;

    QScrollArea* _scroll;
    QPropertyAnimation* _scrolling = nullptr;
    QWidget* _list;
    TurnColumn* _listLayout;
    QWidget* _welcome = nullptr;
    QPlainTextEdit* _input = nullptr;
    QPushButton* _askButton = nullptr;
    QPushButton* _historyButton = nullptr;
    QToolButton* _close = nullptr;
    std::vector<QPushButton*> _chips;
};

// Opens the assistant on a conversation's shown messages (never empty) once the consent step agrees;
// the screen's context closing meanwhile stops it.
void showAssistant(QWidget* context, const EnsureConsent& ensure, const std::optional<QString>& autoAsk, const QString& backupPath,
                   const QString& kind, const QString& convoKey, const QString& partnerKey,
                   const QString& filtersText, const std::vector<ExcerptMessage>& messages,
                   ShowInThread showInThread, const QString& convoTitle, bool isWhatsApp,
                   const std::vector<ExcerptMessage>& participants = {}, const KnownPersonRef& owner = {});

}
