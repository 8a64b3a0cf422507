#pragma once

#include "assistant/AiAnswer.h"
#include "evidence/EvidenceDates.h"
#include "evidence/EvidenceExcerpt.h"
#include "evidence/EvidencePeriod.h"
#include "evidence/EvidenceSource.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace tw::evidence {

enum class EvidenceStep { Setup, Running, Review, Building, Done };

// The goal field holds at most this many characters.
inline constexpr qsizetype kGoalMaxLength = 1500;

// The evidence builder's state without its widgets: the offered sources, the choices of the setup,
// the prepared excerpt, the items under review and where the build stands. Every change of the
// choices discards the excerpt, so the next run prepares it again; a run without changes sends
// the same excerpt with the same numbers.
class EvidenceState {
public:
    EvidenceState(std::vector<EvidenceSource> sources, const QStringList& preselected);
    EvidenceState(const EvidenceState&) = delete;
    EvidenceState& operator=(const EvidenceState&) = delete;

    const std::vector<EvidenceSource>& sources() const { return _sources; }

    // Chosen sources: the preselected ones in offered order, then the ticked ones in ticking order.
    const std::vector<const EvidenceSource*>& chosen() const { return _chosen; }
    bool isChosen(const EvidenceSource* source) const;
    void setChosen(const EvidenceSource* source, bool chosen);
    // The chosen sources in offered order, then the others whose lower-cased title or key contains
    // the lower-cased search (not trimmed).
    std::vector<const EvidenceSource*> listed(const QString& search) const;

    const QStringList& chosenThemes() const { return _themes; }
    void setTheme(const QString& theme, bool chosen);

    const QString& goal() const { return _goal; }
    // Keeps the first kGoalMaxLength characters.
    void setGoal(const QString& goal);

    const EvidencePeriod& period() const { return _period; }
    void setFrom(const QDate& day);
    void setTo(const QDate& day);
    void clearPeriod();
    // The day a date picker opens on: the bound it edits, else the period's end, else its start, else
    // the newest message of the chosen sources (of all sources when none is chosen), else today.
    QDate pickerDay(bool from) const;

    // Messages of the chosen sources inside the period.
    qsizetype messageCount() const;
    // A source is chosen and there is a goal or a theme.
    bool ready() const;
    // The trimmed goal, or the themes sentence (`fromThemes` of the joined themes) when it is empty.
    QString goalText(const std::function<QString(const QString&)>& fromThemes) const;
    bool whatsappOnly() const;
    // The distinct titles of the chosen sources, in their order, joined by ", ".
    QString titlesText() const;

    // The owner's card in the loaded backup, masked as "Moi"; discards the excerpt.
    void setOwner(KnownPersonRef owner)
    {
        _owner = std::move(owner);
        discardExcerpt();
    }

    bool hasExcerpt() const { return _excerpt.has_value(); }
    const EvidenceExcerpt& excerpt();
    void discardExcerpt() { _excerpt.reset(); }
    const EvidencePick* pick(int number) const;

    // Takes the server's items (see acceptedItems); the search starts empty.
    void acceptItems(std::vector<assistant::EvidenceItem> items);
    std::vector<assistant::EvidenceItem>& items() { return _items; }
    const std::vector<assistant::EvidenceItem>& items() const { return _items; }
    // Indices of the items that every word of the folded search is found in.
    std::vector<size_t> shownItems(const QString& search, const QString& me, const EvidenceDates& dates) const;
    qsizetype keptCount() const;
    std::vector<assistant::EvidenceItem> keptItems() const;

    // The author as the review, the PDF and the list show it: `me` for a sent message, else the
    // record's name, else the conversation's title.
    static QString author(const EvidencePick& pick, const QString& me);

    EvidenceStep step = EvidenceStep::Setup;
    std::optional<assistant::AiAnswer> error;
    QString progress;
    std::optional<QString> savedPath;
    QString reviewSearch;

private:
    std::vector<EvidenceSource> _sources;
    std::vector<const EvidenceSource*> _chosen;
    QStringList _themes;
    QString _goal;
    EvidencePeriod _period;
    KnownPersonRef _owner;
    std::optional<EvidenceExcerpt> _excerpt;
    std::vector<assistant::EvidenceItem> _items;
};

}
