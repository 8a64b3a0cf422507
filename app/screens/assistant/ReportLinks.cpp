/*
 * Connects the explorer screen with the assistant and the answer history. A request signal from
 * the screen leads to openAssistant or openAiHistory, which gather what the dialog needs from the
 * screen's state. Both pass along a callback that leads back through showInThread into that state,
 * so a dialog needs to know nothing of the screen.
 */
#include "screens/assistant/ReportLinks.h"

#include "assistant/ExcerptMessage.h"
#include "l10n/Catalog.h"
#include "screens/ReportScreen.h"
#include "screens/assistant/AssistantDialog.h"
#include "screens/assistant/HistoryDialog.h"
#include "widgets/Formatters.h"
#include "widgets/OverlayHost.h"

#include <QPointer>

namespace tw::assistant {

namespace {

QString day(const QDate& date)
{
    return fmtDayShort(QDateTime(date, QTime(0, 0)));
}

// The callback may be kept by a dialog that outlives the screen. The QPointer turns null when the
// screen is destroyed, and the call then does nothing.
ShowInThread showInThreadOf(ReportScreen* screen)
{
    QPointer<ReportScreen> guard(screen);
    return [guard](const QString& category, const QString& key, const std::optional<QDate>& day) {
        if (guard)
            ReportLinks::showInThread(guard, category, key, day);
    };
}

}

void ReportLinks::attach(ReportScreen* screen, EnsureConsent ensure)
{
    // The screen is also the context object, so the connection ends with it and the captured
    // pointer cannot dangle. Attach a screen once: a second call would add a second handler for
    // each signal.
    QObject::connect(screen, &ReportScreen::assistantRequested, screen,
                     [screen, ensure = std::move(ensure)](const QString& autoAsk) { openAssistant(screen, autoAsk, ensure); });
    QObject::connect(screen, &ReportScreen::aiHistoryRequested, screen, [screen] { openAiHistory(screen); });
}

// The date parts exclude each other: both ends on the same date give one day, different ends a
// range, and a single end "from" or "until". Kind and search text are then added independently.
QString ReportLinks::aiFilters(const report::ReportFilters& f)
{
    const l10n::AppLocalizations& t = l10n::tr();
    QStringList parts;
    if (f.from && f.to)
        parts << (*f.from == *f.to ? t.reportFilterDay(day(*f.from)) : t.reportFilterRange(day(*f.from), day(*f.to)));
    else if (f.from)
        parts << t.reportFilterFrom(day(*f.from));
    else if (f.to)
        parts << t.reportFilterUntil(day(*f.to));
    if (f.kindFilter != QLatin1String("all"))
        parts << t.reportFilterKind(f.kindFilter);
    if (!f.query.isEmpty())
        parts << t.reportFilterSearch(f.query);
    return parts.join(QStringLiteral(" · "));
}

void ReportLinks::openAssistant(ReportScreen* screen, const QString& autoAsk, const EnsureConsent& ensure)
{
    ReportScreenState& s = screen->state();
    if (!s.data || !s.isMessaging())
        return;
    const report::Convo* open = s.openConvo();
    if (!open)
        return;
    std::vector<ExcerptMessage> messages;
    // These are indexes into the rows of the whole set, not positions within the conversation,
    // hence the lookup through open->set. The loop further down uses open->row(i), which takes
    // positions.
    const auto rows = s.model.threadRows(*open, s.filters.query);
    for (qint32 r : *rows) {
        const report::MessageRow& row = open->set->rows[std::size_t(r)];
        messages.push_back(row.sms() ? ExcerptMessage::of(*row.sms()) : ExcerptMessage::of(*row.whatsapp()));
    }
    if (messages.empty())
        return;
    // The people of the whole conversation, also of the messages the filters hide.
    std::vector<ExcerptMessage> participants;
    participants.reserve(std::size_t(open->size()));
    for (qsizetype i = 0; i < open->size(); ++i) {
        const report::MessageRow& row = open->row(i);
        participants.push_back(row.sms() ? ExcerptMessage::of(*row.sms()) : ExcerptMessage::of(*row.whatsapp()));
        // Only the text is dropped, so messages hidden by the filters add their people but not
        // their words.
        participants.back().text.clear();
    }
    const QString category = categoryKey(s.filters.category);
    showAssistant(screen, ensure, autoAsk.isEmpty() ? std::nullopt : std::optional<QString>(autoAsk), screen->backupPath(),
                  category, open->key, open->key, aiFilters(s.filters), messages, showInThreadOf(screen), open->title,
                  s.filters.category == Category::Whatsapp, participants, s.data->result.owner);
}

void ReportLinks::openAiHistory(ReportScreen* screen)
{
    // Without an overlay host there is nowhere to show the dialog, and the request is dropped.
    if (OverlayHost* host = OverlayHost::of(screen))
        HistoryDialog::open(host, screen->backupPath(), showInThreadOf(screen));
}

void ReportLinks::showInThread(ReportScreen* screen, const QString& category, const QString& key,
                                 const std::optional<QDate>& day)
{
    // The change goes through update() rather than straight into state(), and runs inside the
    // screen's own update step.
    screen->update([&](ReportScreenState& s) { s.showInThread(categoryOf(category), key, day); });
}

}
