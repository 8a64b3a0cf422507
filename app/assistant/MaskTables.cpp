#include "assistant/MaskTables.h"

#include <QHash>

#include <algorithm>

namespace tw::assistant {

namespace {

// Name pieces per pattern: keeps every compiled pattern well inside the engine's size limit.
constexpr int kPiecesPerPattern = 200;

const QString kNumberPlaceholder = QStringLiteral("[numéro]");

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString digitsOf(QStringView text)
{
    QString digits;
    for (QChar c : text)
        if (isDigit(c))
            digits += c;
    return digits;
}

// A piece's edges: letters and digits at both ends, combining marks also at the end.
bool keepsStart(QChar c)
{
    return c.isLetterOrNumber();
}

bool keepsEnd(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

struct Span {
    qsizetype start;
    qsizetype end;
    QString replacement;
};

// Spans kept so far, sorted and without overlaps; each pass adds the matches that touch none of them.
class Spans {
public:
    bool free(qsizetype start, qsizetype end) const
    {
        auto it = std::lower_bound(_kept.begin(), _kept.end(), end,
                                   [](const Span& s, qsizetype value) { return s.start < value; });
        return it == _kept.begin() || std::prev(it)->end <= start;
    }
    void add(Span span) { _fresh.push_back(std::move(span)); }
    // Ends a pass.
    void commit()
    {
        _kept.insert(_kept.end(), std::make_move_iterator(_fresh.begin()), std::make_move_iterator(_fresh.end()));
        _fresh.clear();
        std::sort(_kept.begin(), _kept.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    }
    const std::vector<Span>& kept() const { return _kept; }

private:
    std::vector<Span> _kept;
    std::vector<Span> _fresh;
};

}

struct MaskTables::Matcher {
    struct NamePattern {
        QRegularExpression re;
        QStringList aliases;  // by capture group, from 1
    };
    std::vector<NamePattern> names;
    QList<QPair<QString, QString>> suffixes;  // digits → alias, table order
};

MaskTables::MaskTables() = default;
MaskTables::~MaskTables() = default;

QStringList MaskTables::namePieces(const QString& displayName)
{
    static const QRegularExpression split(QStringLiteral("[\\s()+]+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QStringList pieces;
    for (QString piece : displayName.normalized(QString::NormalizationForm_C).split(split, Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && !keepsStart(piece.at(start)))
            ++start;
        while (end > start && !keepsEnd(piece.at(end - 1)))
            --end;
        piece = piece.mid(start, end - start);
        if (piece.toUcs4().size() < 3)
            continue;
        if (std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isDigit(); }))
            continue;
        pieces.append(piece);
    }
    return pieces;
}

QString MaskTables::numberSuffix(const QString& key)
{
    const QString digits = digitsOf(key);
    if (digits.size() < 6)
        return {};
    return digits.right(9);
}

void MaskTables::setToken(const QString& token, const QString& alias)
{
    for (auto& [existing, value] : _tokens) {
        if (existing == token) {
            value = alias;
            return;
        }
    }
    _tokens.append({token, alias});
}

QString MaskTables::alias(const QString& key, const QString& displayName)
{
    for (const auto& [existing, value] : _persons)
        if (existing == key)
            return value;
    const qsizetype count = _persons.size();
    const QString alias = count < 26 ? QStringLiteral("Personne ") + QChar(char16_t(u'A' + count))
                                     : QStringLiteral("Personne A%1").arg(count - 25);
    _aliases.append({alias, displayName});
    for (const QString& piece : namePieces(displayName))
        setToken(piece, alias);
    const QString suffix = numberSuffix(key);
    if (!suffix.isEmpty())
        setToken(suffix, alias);
    _persons.append({key, alias});
    _matcher.reset();
    return alias;
}

const MaskTables::Matcher& MaskTables::matcher() const
{
    if (_matcher)
        return *_matcher;
    auto m = std::make_unique<Matcher>();
    QList<QPair<QString, QString>> pieces;
    for (const auto& token : _tokens) {
        if (std::all_of(token.first.cbegin(), token.first.cend(), isDigit))
            m->suffixes.append(token);
        else
            pieces.append(token);
    }
    // Longest first, so that "Marie-Claire" is replaced before "Marie"; ties keep the table order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    for (qsizetype from = 0; from < pieces.size(); from += kPiecesPerPattern) {
        Matcher::NamePattern pattern;
        QStringList alternatives;
        for (qsizetype i = from; i < std::min(pieces.size(), from + kPiecesPerPattern); ++i) {
            alternatives.append(QStringLiteral("(") + QRegularExpression::escape(pieces[i].first) + QStringLiteral(")"));
            pattern.aliases.append(pieces[i].second);
        }
        // Whole words by Unicode letters, marks, digits and "_".
        pattern.re = QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}_])(?:") + alternatives.join(u'|')
                                            + QStringLiteral(")(?![\\p{L}\\p{M}\\p{N}_])"),
                                        options);
        pattern.re.optimize();
        m->names.push_back(std::move(pattern));
    }
    _matcher = std::move(m);
    return *_matcher;
}

QString MaskTables::mask(const QString& original) const
{
    // The separators of phone numbers: ASCII blanks, points and hyphens as typed, and the no-break
    // and thin spaces, Unicode dashes, slashes, "(0)" and line breaks that a run of nine or more
    // digits may also hold.
    static const QRegularExpression plainNumber(QStringLiteral("\\+?[0-9][0-9 .\\-]{7,}[0-9]"));
    static const QRegularExpression wideNumber(
        QStringLiteral("\\+?[0-9](?:[0-9 .\\-/\\t\\r\\n\\x{00A0}\\x{202F}\\x{2009}\\x{2010}-\\x{2015}]|\\(0\\))*[0-9]"));

    const QString text = original.normalized(QString::NormalizationForm_C);
    const Matcher& m = matcher();

    auto numberReplacement = [&m](QStringView match) {
        const QString digits = digitsOf(match);
        for (const auto& [suffix, alias] : m.suffixes)
            if (digits.endsWith(suffix))
                return alias;
        return kNumberPlaceholder;
    };

    Spans spans;
    for (auto it = wideNumber.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (digitsOf(match.capturedView()).size() >= 9)
            spans.add({match.capturedStart(), match.capturedEnd(), numberReplacement(match.capturedView())});
    }
    spans.commit();
    for (auto it = plainNumber.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (spans.free(match.capturedStart(), match.capturedEnd()))
            spans.add({match.capturedStart(), match.capturedEnd(), numberReplacement(match.capturedView())});
    }
    spans.commit();
    for (const auto& pattern : m.names) {
        for (auto it = pattern.re.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            if (!spans.free(match.capturedStart(), match.capturedEnd()))
                continue;
            int group = 1;
            while (group <= pattern.aliases.size() && match.capturedStart(group) < 0)
                ++group;
            spans.add({match.capturedStart(), match.capturedEnd(), pattern.aliases.value(group - 1)});
        }
        spans.commit();
    }
    if (spans.kept().empty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const Span& s : spans.kept()) {
        out += QStringView(text).mid(at, s.start - at);
        out += s.replacement;
        at = s.end;
    }
    out += QStringView(text).mid(at);
    return out;
}

}
