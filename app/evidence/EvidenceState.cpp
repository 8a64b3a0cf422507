/*
 * Keeps the choices of the setup and derives from them the excerpt, the counts and the items under
 * review. The excerpt is built by the first call of excerpt() and then reused until a change of
 * the choices drops it. Item numbers are resolved through it, so pick() finds nothing until it has
 * been built. Dropping it leaves the accepted items in place, which is why the code that reads
 * them copes with a number that no longer resolves.
 */
#include "evidence/EvidenceState.h"

#include "evidence/EvidenceItems.h"
#include "evidence/EvidenceText.h"
#include "report/PickerDay.h"
#include "report/RecordDate.h"

#include <QRegularExpression>

#include <algorithm>

namespace tw::evidence {

EvidenceState::EvidenceState(std::vector<EvidenceSource> sources, const QStringList& preselected)
    : _sources(std::move(sources))
{
    // The stored pointers stay valid because _sources is not changed after construction and the
    // class cannot be copied.
    for (const EvidenceSource& s : _sources)
        if (preselected.contains(s.preselectionKey()))
            _chosen.push_back(&s);
}

bool EvidenceState::isChosen(const EvidenceSource* source) const
{
    return std::find(_chosen.begin(), _chosen.end(), source) != _chosen.end();
}

void EvidenceState::setChosen(const EvidenceSource* source, bool chosen)
{
    // Besides sparing the excerpt when nothing changes, this keeps a source from being added twice
    // and ensures that the erase below finds its element.
    if (chosen == isChosen(source))
        return;
    if (chosen)
        _chosen.push_back(source);
    else
        _chosen.erase(std::find(_chosen.begin(), _chosen.end(), source));
    discardExcerpt();
}

std::vector<const EvidenceSource*> EvidenceState::listed(const QString& search) const
{
    const QString q = search.toLower();
    std::vector<const EvidenceSource*> shown;
    // Chosen sources are listed whatever the search, so a tick never disappears from view while
    // typing.
    for (const EvidenceSource& s : _sources)
        if (isChosen(&s))
            shown.push_back(&s);
    for (const EvidenceSource& s : _sources)
        if (!isChosen(&s) && (q.isEmpty() || s.title.toLower().contains(q) || s.key.toLower().contains(q)))
            shown.push_back(&s);
    return shown;
}

void EvidenceState::setTheme(const QString& theme, bool chosen)
{
    if (chosen == _themes.contains(theme))
        return;
    if (chosen)
        _themes.append(theme);
    else
        _themes.removeAll(theme);
    discardExcerpt();
}

void EvidenceState::setGoal(const QString& goal)
{
    // Cut before comparing: text typed past the limit leaves the kept goal equal, and the excerpt
    // survives.
    const QString kept = goal.left(kGoalMaxLength);
    if (kept == _goal)
        return;
    _goal = kept;
    discardExcerpt();
}

void EvidenceState::setFrom(const QDate& day)
{
    // The optional is filled even by an invalid QDate, so only clearPeriod() returns a bound to
    // unset.
    _period.from = day;
    discardExcerpt();
}

void EvidenceState::setTo(const QDate& day)
{
    _period.to = day;
    discardExcerpt();
}

void EvidenceState::clearPeriod()
{
    _period = {};
    discardExcerpt();
}

QDate EvidenceState::pickerDay(bool from) const
{
    // Stays kNoDate when there is no message to scan, and is passed on as such.
    qint64 newest = report::kNoDate;
    auto scan = [&newest](const EvidenceSource& source) {
        for (const report::MessageRow* row : source.messages)
            newest = std::max(newest, row->civil);
    };
    for (const EvidenceSource* source : _chosen)
        scan(*source);
    if (_chosen.empty())
        for (const EvidenceSource& source : _sources)
            scan(source);
    return report::pickerDay(from ? _period.from : _period.to, _period.from, _period.to, newest);
}

qsizetype EvidenceState::messageCount() const
{
    qsizetype n = 0;
    for (const EvidenceSource* s : _chosen) {
        // Without a bound contains() would accept each row, undated ones included, so the size
        // gives the same count without the scan.
        if (!_period.isSet()) {
            n += qsizetype(s->messages.size());
            continue;
        }
        for (const report::MessageRow* row : s->messages)
            n += _period.contains(row->civil) ? 1 : 0;
    }
    return n;
}

bool EvidenceState::ready() const
{
    return !_chosen.empty() && (!_goal.trimmed().isEmpty() || !_themes.isEmpty());
}

QString EvidenceState::goalText(const std::function<QString(const QString&)>& fromThemes) const
{
    const QString goal = _goal.trimmed();
    return goal.isEmpty() ? fromThemes(_themes.join(QStringLiteral(", "))) : goal;
}

bool EvidenceState::whatsappOnly() const
{
    // Also true when no source is chosen, since all_of holds for an empty range.
    return std::all_of(_chosen.begin(), _chosen.end(), [](const EvidenceSource* s) { return s->whatsapp(); });
}

QString EvidenceState::titlesText() const
{
    QStringList titles;
    for (const EvidenceSource* s : _chosen)
        if (!titles.contains(s->title))
            titles.append(s->title);
    return titles.join(QStringLiteral(", "));
}

const EvidenceExcerpt& EvidenceState::excerpt()
{
    // The returned reference lives until the next discardExcerpt(), which any setter of the
    // choices may call.
    if (!_excerpt)
        _excerpt = prepareEvidence(_chosen, _period, _owner);
    return *_excerpt;
}

const EvidencePick* EvidenceState::pick(int number) const
{
    if (!_excerpt)
        return nullptr;
    const auto it = _excerpt->byNumber.find(number);
    // Points into the excerpt's map, so it must not be kept across a discard.
    return it == _excerpt->byNumber.end() ? nullptr : &it->second;
}

void EvidenceState::acceptItems(std::vector<assistant::EvidenceItem> items)
{
    // The check asks the current excerpt, so that must still exist: without one, the answer is no
    // for every number.
    _items = acceptedItems(std::move(items), [this](int n) { return pick(n) != nullptr; });
    reviewSearch.clear();
}

QString EvidenceState::author(const EvidencePick& pick, const QString& me)
{
    if (pick.record->isSent())
        return me;
    const QString& name = pick.record->name();
    return name.isEmpty() ? pick.source->title : name;
}

std::vector<size_t> EvidenceState::shownItems(const QString& search, const QString& me,
                                              const EvidenceDates& dates) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = fold(search).split(blanks, Qt::SkipEmptyParts);
    std::vector<size_t> shown;
    for (size_t i = 0; i < _items.size(); ++i) {
        // An empty search lists each item, even one whose number no longer resolves; with words,
        // such an item is left out below.
        if (words.isEmpty()) {
            shown.push_back(i);
            continue;
        }
        const assistant::EvidenceItem& item = _items[i];
        const EvidencePick* p = pick(item.id);
        if (!p)
            continue;
        QStringList parts{p->record->text(), item.theme, item.why, author(*p, me), p->source->title,
                          p->source->sourceLabel()};
        if (const auto when = report::civilDateTime(p->record->civil))
            parts.append(dates.dayShort(*when) + QLatin1Char(' ') + dates.time(*when));
        // The words hold no white space, so the line feeds keep a word from matching across two
        // parts. Different words may match in different parts: "Été sms" is searched as "ete" and
        // "sms", one perhaps in the text, the other in the source label.
        const QString haystack = fold(parts.join(QLatin1Char('\n')));
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return haystack.contains(w); }))
            shown.push_back(i);
    }
    return shown;
}

qsizetype EvidenceState::keptCount() const
{
    return std::count_if(_items.begin(), _items.end(), [](const assistant::EvidenceItem& i) { return i.keep; });
}

std::vector<assistant::EvidenceItem> EvidenceState::keptItems() const
{
    // These are copies; later edits through items() do not reach them.
    std::vector<assistant::EvidenceItem> kept;
    for (const assistant::EvidenceItem& i : _items)
        if (i.keep)
            kept.push_back(i);
    return kept;
}

}
