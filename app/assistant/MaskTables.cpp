#include "assistant/MaskTables.h"

#include <QHash>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace tw::assistant {

namespace {

// Name pieces per pattern: keeps every compiled pattern well inside the engine's size limit.
constexpr int kPiecesPerPattern = 200;

const QString kNumberPlaceholder = QStringLiteral("[numéro]");
const QString kAddressPlaceholder = QStringLiteral("[adresse]");

// The joiner every hyphen, dash and apostrophe folds to.
constexpr char16_t kJoiner = u'-';

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The code point at `i`; a surrogate pair moves `i` onto its low half.
char32_t codePointAt(QStringView text, qsizetype& i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ++i;
        return QChar::surrogateToUcs4(text[i - 1], text[i]);
    }
    return text[i].unicode();
}

bool isJoiner(char32_t c)
{
    switch (c) {
    case u'-': case u'\'': case 0x02BC: case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014:
    case 0x2015: case 0x2018: case 0x2019: case 0x2212: case 0xFE63: case 0xFF07: case 0xFF0D:
        return true;
    default:
        return false;
    }
}

// The ASCII digit of a decimal digit of any script, else 0.
char16_t asciiDigit(char32_t c)
{
    if (c >= u'0' && c <= u'9')
        return char16_t(c);
    if (c >= 0x80 && QChar::category(c) == QChar::Number_DecimalDigit) {
        const int v = QChar::digitValue(c);
        if (v >= 0 && v <= 9)
            return char16_t(u'0' + v);
    }
    return 0;
}

QString digitsOf(QStringView text)
{
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const char16_t d = asciiDigit(codePointAt(text, i)))
            digits += QChar(d);
    }
    return digits;
}

// The text with every decimal digit of any script as its ASCII digit, and for each of its units the
// position in `text` it comes from (a digit outside the Basic Multilingual Plane, two units there,
// becomes one).
struct DigitText {
    QString text;
    std::vector<qsizetype> origin;

    // The span of `text` that the units [start, end) come from.
    std::pair<qsizetype, qsizetype> source(qsizetype start, qsizetype end, qsizetype textSize) const
    {
        return {origin[std::size_t(start)], end < qsizetype(origin.size()) ? origin[std::size_t(end)] : textSize};
    }
};

DigitText asciiDigits(const QString& text)
{
    DigitText out;
    out.text.reserve(text.size());
    out.origin.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        if (const char16_t d = asciiDigit(codePointAt(text, i))) {
            out.text += QChar(d);
            out.origin.push_back(at);
            continue;
        }
        for (qsizetype k = at; k <= i; ++k) {
            out.text += text[k];
            out.origin.push_back(k);
        }
    }
    return out;
}

QString icuFoldCase(const QString& s)
{
    QString out(s.size() * 3 + 4, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), U_FOLD_CASE_DEFAULT,
                                    &status);
    if (U_FAILURE(status))
        return s.toCaseFolded();
    out.truncate(n);
    return out;
}

// The folded form of one code point outside ASCII.
const QString& foldedCodePoint(char32_t c)
{
    thread_local QHash<char32_t, QString> cache;
    auto it = cache.constFind(c);
    if (it != cache.constEnd())
        return *it;
    const QString decomposed =
        icuFoldCase(QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD)).normalized(QString::NormalizationForm_KD);
    QString out;
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char32_t d = codePointAt(decomposed, i);
        if (QChar::isMark(d))
            continue;
        if (isJoiner(d))
            out += QChar(kJoiner);
        else if (const char16_t digit = asciiDigit(d))
            out += QChar(digit);
        else
            out += QChar::fromUcs4(d);
    }
    return *cache.insert(c, out);
}

// The folded text and, for each of its units, the index in `text` of the code point it came from.
struct FoldedText {
    QString text;
    std::vector<qint32> origin;
};

FoldedText foldWithOrigin(QStringView text)
{
    FoldedText f;
    f.text.reserve(text.size());
    f.origin.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qint32 at = qint32(i);
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += 32;
            else if (c == u'\'')
                c = kJoiner;
            f.text += QChar(char16_t(c));
            f.origin.push_back(at);
            continue;
        }
        const QString& folded = foldedCodePoint(codePointAt(text, i));
        f.text += folded;
        f.origin.insert(f.origin.end(), std::size_t(folded.size()), at);
    }
    return f;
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

QString stripEdges(const QString& piece)
{
    qsizetype start = 0;
    qsizetype end = piece.size();
    while (start < end && !keepsStart(piece.at(start)))
        ++start;
    while (end > start && !keepsEnd(piece.at(end - 1)))
        --end;
    return piece.mid(start, end - start);
}

// At least three characters and not digits only.
bool isNamePiece(const QString& piece)
{
    return piece.toUcs4().size() >= 3
        && !std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isDigit(); });
}

bool hasJoiner(const QString& piece)
{
    return std::any_of(piece.cbegin(), piece.cend(), [](QChar c) { return isJoiner(c.unicode()); });
}

const QRegularExpression& emailPattern()
{
    static const QRegularExpression re(
        QStringLiteral("[\\p{L}\\p{N}._%+\\-]+@[\\p{L}\\p{N}\\-]+(?:\\.[\\p{L}\\p{N}\\-]+)+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool isEmail(const QString& text)
{
    const auto m = emailPattern().match(text);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == text.size();
}

// The pieces of a display name and the e-mail addresses it holds.
struct SplitName {
    QStringList pieces;
    QStringList emails;
};

void addPiece(QStringList& pieces, const QString& piece)
{
    if (isNamePiece(piece) && !pieces.contains(piece))
        pieces.append(piece);
}

SplitName splitName(const QString& displayName)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s()+]+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression localSeparators(QStringLiteral("[._+\\-]+"));
    static const QRegularExpression joiners(
        QStringLiteral("[-'\\x{02BC}\\x{2010}-\\x{2015}\\x{2018}\\x{2019}\\x{2212}\\x{FE63}\\x{FF07}\\x{FF0D}]+"));
    SplitName out;
    const QString nfc = displayName.normalized(QString::NormalizationForm_C);
    // An address holds "+": take the addresses before splitting at it.
    QStringList words;
    for (const QString& word : nfc.split(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption),
                                         Qt::SkipEmptyParts)) {
        const QString stripped = stripEdges(word);
        if (isEmail(stripped)) {
            out.emails.append(stripped);
            for (const QString& part : stripped.left(stripped.indexOf(u'@')).split(localSeparators, Qt::SkipEmptyParts))
                addPiece(out.pieces, part);
        } else {
            words.append(word);
        }
    }
    for (const QString& raw : words.join(u' ').split(blanks, Qt::SkipEmptyParts)) {
        const QString piece = stripEdges(raw);
        if (!isNamePiece(piece))
            continue;
        addPiece(out.pieces, piece);
        if (hasJoiner(piece))
            for (const QString& part : piece.split(joiners, Qt::SkipEmptyParts))
                addPiece(out.pieces, stripEdges(part));
    }
    return out;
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

// A folded piece as a pattern: each joiner may also be blanks or nothing.
QString piecePattern(const QString& folded)
{
    QStringList parts;
    for (const QString& part : folded.split(QChar(kJoiner), Qt::SkipEmptyParts))
        parts.append(QRegularExpression::escape(part));
    return parts.join(QStringLiteral("(?:\\s*-\\s*|\\s+)?"));
}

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

QString MaskTables::fold(QStringView text)
{
    return foldWithOrigin(text).text;
}

QStringList MaskTables::namePieces(const QString& displayName)
{
    return splitName(displayName).pieces;
}

QString MaskTables::numberSuffix(const QString& key)
{
    const QString digits = digitsOf(key);
    if (digits.size() < 6)
        return {};
    return digits.right(9);
}

void MaskTables::setToken(const QString& token, const QString& alias, Set how)
{
    if (token.isEmpty())
        return;
    for (auto& [existing, value] : _tokens) {
        if (existing == token) {
            if (how == Set::Replace)
                value = alias;
            return;
        }
    }
    _tokens.append({token, alias});
    _matcher.reset();
}

void MaskTables::addAddress(const QString& address, const QString& alias, Set how)
{
    const QString trimmed = stripEdges(address.trimmed());
    if (isEmail(trimmed)) {
        const QString folded = fold(trimmed);
        if (std::none_of(_addresses.cbegin(), _addresses.cend(), [&](const auto& a) { return a.first == folded; }))
            _addresses.append({folded, alias});
        addName(trimmed, alias, how);
        return;
    }
    const QString suffix = numberSuffix(address);
    if (!suffix.isEmpty())
        setToken(suffix, alias, how);
}

void MaskTables::addName(const QString& name, const QString& alias, Set how)
{
    const SplitName split = splitName(name);
    for (const QString& piece : split.pieces)
        setToken(fold(piece), alias, how);
    for (const QString& email : split.emails) {
        const QString folded = fold(email);
        if (std::none_of(_addresses.cbegin(), _addresses.cend(), [&](const auto& a) { return a.first == folded; }))
            _addresses.append({folded, alias});
    }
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
    addName(displayName, alias, Set::Replace);
    if (key != displayName && isEmail(stripEdges(key.trimmed())))
        addAddress(key, alias, Set::KeepExisting);
    const QString suffix = numberSuffix(key);
    if (!suffix.isEmpty())
        setToken(suffix, alias, Set::Replace);
    _persons.append({key, alias});
    _matcher.reset();
    return alias;
}

void MaskTables::addKnown(const QString& alias, const QStringList& names, const QStringList& addresses)
{
    for (const QString& name : names)
        addName(name, alias, Set::KeepExisting);
    for (const QString& address : addresses)
        addAddress(address, alias, Set::KeepExisting);
}

const MaskTables::Matcher& MaskTables::matcher() const
{
    if (_matcher)
        return *_matcher;
    auto m = std::make_unique<Matcher>();
    QList<QPair<QString, QString>> pieces;
    for (const auto& token : _tokens) {
        if (std::all_of(token.first.cbegin(), token.first.cend(), isAsciiDigit))
            m->suffixes.append(token);
        else
            pieces.append(token);
    }
    // Longest first, so that "Marie-Claire" is replaced before "Marie"; ties keep the table order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (qsizetype from = 0; from < pieces.size(); from += kPiecesPerPattern) {
        Matcher::NamePattern pattern;
        QStringList alternatives;
        for (qsizetype i = from; i < std::min(pieces.size(), from + kPiecesPerPattern); ++i) {
            alternatives.append(QStringLiteral("(") + piecePattern(pieces[i].first) + QStringLiteral(")"));
            pattern.aliases.append(pieces[i].second);
        }
        // Whole words of the folded text, where marks are gone.
        pattern.re = QRegularExpression(QStringLiteral("(?<![\\p{L}\\p{N}])(?:") + alternatives.join(u'|')
                                            + QStringLiteral(")(?![\\p{L}\\p{N}])"),
                                        QRegularExpression::UseUnicodePropertiesOption);
        pattern.re.optimize();
        m->names.push_back(std::move(pattern));
    }
    _matcher = std::move(m);
    return *_matcher;
}

QString MaskTables::mask(const QString& original) const
{
    // The separators of phone numbers: ASCII blanks, points and hyphens as typed, and the no-break
    // and thin spaces, Unicode dashes, slashes, bracketed area codes and line breaks that a run of
    // nine or more digits may also hold.
    static const QRegularExpression plainNumber(QStringLiteral("\\+?[0-9][0-9 .\\-]{7,}[0-9]"));
    static const QString separator =
        QStringLiteral("[ .\\-/\\t\\r\\n\\x{00A0}\\x{202F}\\x{2007}\\x{2009}\\x{2010}-\\x{2015}\\x{2212}]");
    static const QString areaCode = QStringLiteral("\\(\\s?[0-9]{1,5}\\s?\\)");
    static const QRegularExpression wideNumber(QStringLiteral("\\+?(?:") + areaCode + QStringLiteral("|[0-9])(?:")
                                               + separator + QStringLiteral("|[0-9]|") + areaCode
                                               + QStringLiteral(")*[0-9]"));

    const QString text = original.normalized(QString::NormalizationForm_C);
    const Matcher& m = matcher();
    Spans spans;

    for (auto it = emailPattern().globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString folded = fold(match.capturedView());
        QString replacement = kAddressPlaceholder;
        for (const auto& [address, alias] : _addresses)
            if (address == folded)
                replacement = alias;
        spans.add({match.capturedStart(), match.capturedEnd(), replacement});
    }
    spans.commit();

    auto numberReplacement = [&m](QStringView match) {
        const QString digits = digitsOf(match);
        for (const auto& [suffix, alias] : m.suffixes)
            if (digits.endsWith(suffix))
                return alias;
        return kNumberPlaceholder;
    };
    const DigitText digitText = asciiDigits(text);
    for (auto it = wideNumber.globalMatch(digitText.text); it.hasNext();) {
        const auto match = it.next();
        const auto [start, end] = digitText.source(match.capturedStart(), match.capturedEnd(), text.size());
        if (digitsOf(match.capturedView()).size() >= 9 && spans.free(start, end))
            spans.add({start, end, numberReplacement(match.capturedView())});
    }
    spans.commit();
    for (auto it = plainNumber.globalMatch(digitText.text); it.hasNext();) {
        const auto match = it.next();
        const auto [start, end] = digitText.source(match.capturedStart(), match.capturedEnd(), text.size());
        if (spans.free(start, end))
            spans.add({start, end, numberReplacement(match.capturedView())});
    }
    spans.commit();

    if (!m.names.empty()) {
        const FoldedText folded = foldWithOrigin(text);
        const qsizetype n = folded.text.size();
        for (const auto& pattern : m.names) {
            for (auto it = pattern.re.globalMatch(folded.text); it.hasNext();) {
                const auto match = it.next();
                qsizetype fe = match.capturedEnd();
                while (fe < n && fe > 0 && folded.origin[std::size_t(fe)] == folded.origin[std::size_t(fe - 1)])
                    ++fe;
                const qsizetype start = folded.origin[std::size_t(match.capturedStart())];
                const qsizetype end = fe < n ? folded.origin[std::size_t(fe)] : text.size();
                if (!spans.free(start, end))
                    continue;
                int group = 1;
                while (group <= pattern.aliases.size() && match.capturedStart(group) < 0)
                    ++group;
                spans.add({start, end, pattern.aliases.value(group - 1)});
            }
            spans.commit();
        }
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
