#include "assistant/MaskTables.h"

#include "assistant/MaskSpellings.h"

#include <QHash>

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <functional>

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

// The ASCII digit of a decimal digit of any script, or of a digit that decomposes to one (circled,
// superscript), else 0.
char16_t asciiDigit(char32_t c)
{
    if (c >= u'0' && c <= u'9')
        return char16_t(c);
    if (c < 0x80)
        return 0;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Number_DecimalDigit) {
        const int v = QChar::digitValue(c);
        if (v >= 0 && v <= 9)
            return char16_t(u'0' + v);
    } else if (category == QChar::Number_Other) {
        const QString written = QString::fromUcs4(&c, 1);
        const QString compatible = written.normalized(QString::NormalizationForm_KD);
        if (compatible.size() == 1 && compatible != written)
            return asciiDigit(compatible.front().unicode());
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

bool isIgnorable(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// A letter of the scripts written without blanks between words, or with particles and honorifics
// glued to a name: Chinese, Japanese and Korean. A name in them matches inside a run of letters.
bool isRunLetter(char32_t c)
{
    if (c < 0x2E80 || !QChar::isLetter(c))
        return false;
    for (UScriptCode script : {USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_HANGUL})
        if (uscript_hasScript(UChar32(c), script))
            return true;
    return false;
}

// An ideograph or a hangul syllable: two of them make a name.
bool isIdeographOrSyllable(char32_t c)
{
    return isRunLetter(c) && (uscript_hasScript(UChar32(c), USCRIPT_HAN) || (c >= 0xAC00 && c <= 0xD7A3));
}

// The Arabic letters written in one of two forms: Persian yeh and alef maksura as yeh, keheh as
// kaf, teh marbuta as heh; the tatweel that stretches a word is nothing.
char32_t arabicLetter(char32_t c)
{
    switch (c) {
    case U'\u06CC': case U'\u0649': return U'\u064A';
    case U'\u06A9': return U'\u0643';
    case U'\u0629': return U'\u0647';
    case U'\u0640': return 0;
    default: return c;
    }
}

// The folded form of one code point outside ASCII: nothing for a default-ignorable one (soft
// hyphen, zero-width space, joiners, BOM…); marks left out; Latin letters written plain; Arabic
// letter forms as one; a Chinese, Japanese or Korean letter composed.
const QString& foldedCodePoint(char32_t c)
{
    thread_local QHash<char32_t, QString> cache;
    auto it = cache.constFind(c);
    if (it != cache.constEnd())
        return *it;
    QString out;
    if (isRunLetter(c)) {
        // Kept composed: a hangul syllable stays one letter, a kana keeps its voicing mark.
        out = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);
    } else if (!isIgnorable(c)) {
        const QString decomposed = icuFoldCase(QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD))
                                       .normalized(QString::NormalizationForm_KD);
        for (qsizetype i = 0; i < decomposed.size(); ++i) {
            const char32_t d = arabicLetter(codePointAt(decomposed, i));
            if (!d || QChar::isMark(d) || isIgnorable(d))
                continue;
            if (isJoiner(d))
                out += QChar(kJoiner);
            else if (const char16_t digit = asciiDigit(d))
                out += QChar(digit);
            else if (const QString plain = plainLatin(d); !plain.isEmpty())
                out += plain;
            else
                out += QChar::fromUcs4(d);
        }
    }
    return *cache.insert(c, out);
}

// The letter that may follow the folded form of `c` in another spelling of the same name: ä, ö, ü
// and ø are also written ae, oe, ue and oe, å also aa.
char16_t twinOf(char32_t c)
{
    switch (c) {
    case U'\u00E4': case U'\u00C4': case U'\u00F6': case U'\u00D6': case U'\u00FC': case U'\u00DC':
    case U'\u00F8': case U'\u00D8':
        return u'e';
    case U'\u00E5': case U'\u00C5':
        return u'a';
    default:
        return 0;
    }
}

// Two folded letters that are also written as the first alone: ae, oe, ue (for ä, ö, ü) and aa
// (for å).
bool isTwinPair(QChar a, QChar b)
{
    return (b == u'e' && (a == u'a' || a == u'o' || a == u'u')) || (a == u'a' && b == u'a');
}

// The folded text and, for each of its units, the index in `text` of the code point it came from.
struct FoldedText {
    QString text;
    std::vector<qint32> origin;
    bool wide = false;  // holds a character beyond the Latin letters
};

void foldCodePoint(FoldedText& f, char32_t c, qint32 at)
{
    if (c < 0x80) {
        if (c >= u'A' && c <= u'Z')
            c += 32;
        else if (c == u'\'')
            c = kJoiner;
        f.text += QChar(char16_t(c));
        f.origin.push_back(at);
        return;
    }
    const QString& folded = foldedCodePoint(c);
    f.wide = f.wide || (!folded.isEmpty() && folded.front().unicode() >= 0x0370 && folded.front().isLetter());
    f.text += folded;
    f.origin.insert(f.origin.end(), std::size_t(folded.size()), at);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isEscape(QStringView text, qsizetype i, qsizetype end)
{
    return text[i] == u'%' && i + 2 < end && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0;
}

// The runs between blanks that read as links (holding "://", beginning with "www." or holding a
// percent escape), as [start, end) pairs.
std::vector<std::pair<qsizetype, qsizetype>> linkRuns(QStringView text)
{
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    if (!text.contains(u'%') && !text.contains(u"://") && !text.contains(u"www.", Qt::CaseInsensitive))
        return runs;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        while (start < n && text[start].isSpace())
            ++start;
        qsizetype end = start;
        bool link = text.mid(start).startsWith(u"www.", Qt::CaseInsensitive);
        while (end < n && !text[end].isSpace()) {
            link = link || isEscape(text, end, n) || (text[end] == u':' && text.mid(end).startsWith(u"://"));
            ++end;
        }
        if (link)
            runs.emplace_back(start, end);
        start = end;
    }
    return runs;
}

// Reads the percent escapes from `i` on (inside a run ending at `end`) as the UTF-8 they encode,
// giving each code point with the place of its first escape; an escape that is no part of
// well-formed UTF-8 is given as written. Returns the index after the escapes.
template <typename Emit>
qsizetype decodeEscapes(QStringView text, qsizetype i, qsizetype end, Emit give)
{
    std::vector<unsigned char> bytes;
    std::vector<qsizetype> at;
    qsizetype j = i;
    for (; j < end && isEscape(text, j, end); j += 3) {
        bytes.push_back(static_cast<unsigned char>(hexValue(text[j + 1]) * 16 + hexValue(text[j + 2])));
        at.push_back(j);
    }
    std::size_t k = 0;
    while (k < bytes.size()) {
        const unsigned char lead = bytes[k];
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && k + length <= bytes.size();
        for (std::size_t m = 1; valid && m < length; ++m) {
            valid = (bytes[k + m] & 0xC0) == 0x80;
            c = (c << 6) | (bytes[k + m] & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && c >= kLeast[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!valid) {
            for (qsizetype u = at[k]; u < at[k] + 3; ++u)
                give(char32_t(text[u].unicode()), u);
            ++k;
            continue;
        }
        give(c, at[k]);
        k += length;
    }
    return j;
}

// Gives the code points of `text` with their places, links read decoded: their percent escapes as
// the characters they encode and "+" as a blank, each at the place where it is written.
using LinkRuns = std::vector<std::pair<qsizetype, qsizetype>>;

template <typename Emit>
void decodeLinks(QStringView text, const LinkRuns& links, Emit give)
{
    auto link = links.begin();
    for (qsizetype i = 0; i < text.size(); ++i) {
        while (link != links.end() && link->second <= i)
            ++link;
        if (link != links.end() && link->first <= i) {
            if (isEscape(text, i, link->second)) {
                i = decodeEscapes(text, i, link->second, give) - 1;
                continue;
            }
            if (text[i] == u'+') {
                give(char32_t(u' '), i);
                continue;
            }
        }
        const qsizetype at = i;
        give(codePointAt(text, i), at);
    }
}

// The text, its links decoded, with every digit of any script as its ASCII digit and without
// default-ignorable characters (a zero-width space between digits), and for each of its units the
// position in `text` it comes from.
DigitText asciiDigits(const QString& text, const LinkRuns& links)
{
    // Never longer than the text: a unit for a unit, or fewer.
    DigitText out;
    out.text.resize(text.size());
    out.origin.resize(std::size_t(text.size()));
    char16_t* to = reinterpret_cast<char16_t*>(out.text.data());
    qsizetype k = 0;
    auto put = [&](char16_t u, qsizetype at) {
        to[k] = u;
        out.origin[std::size_t(k++)] = at;
    };
    auto give = [&](char32_t c, qsizetype at) {
        if (c < 0x80)
            put(char16_t(c), at);
        else if (const char16_t d = asciiDigit(c))
            put(d, at);
        else if (isIgnorable(c))
            return;
        else if (c < 0x10000)
            put(char16_t(c), at);
        else {
            put(QChar::highSurrogate(c), at);
            put(QChar::lowSurrogate(c), at);
        }
    };
    if (links.empty()) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u < 0x80) {
                put(u, i);
            } else {
                const qsizetype at = i;
                give(codePointAt(text, i), at);
            }
        }
    } else {
        decodeLinks(text, links, give);
    }
    out.text.truncate(k);
    out.origin.resize(std::size_t(k));
    return out;
}

// A word that mixes Latin letters with look-alike letters of another script ("Еmilie" with a
// Cyrillic е, "Εmilie" with a Greek Ε) is read in Latin letters; a word of one script stays as is.
void readLookalikes(FoldedText& f, QStringView text)
{
    const qsizetype n = f.text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!f.text[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool latin = false;
        bool other = false;
        for (; end < n && f.text[end].isLetter(); ++end)
            (f.text[end].unicode() < 0x80 ? latin : other) = true;
        for (qsizetype k = i; latin && other && k < end; ++k) {
            const qint32 at = f.origin[std::size_t(k)];
            const bool alone = (k == 0 || f.origin[std::size_t(k - 1)] != at) && (k + 1 == n || f.origin[std::size_t(k + 1)] != at);
            if (f.text[k].unicode() < 0x80 || !alone)
                continue;
            qsizetype j = at;
            if (const char16_t a = latinLookalike(codePointAt(text, j)))
                f.text[k] = QChar(a);
        }
        i = end;
    }
}

// Links are compared decoded: their percent escapes as the characters they encode and "+" as a
// blank, each at the place where it is written.
FoldedText foldWithOrigin(QStringView text, const LinkRuns& links)
{
    FoldedText f;
    f.text.reserve(text.size());
    f.origin.reserve(std::size_t(text.size()));
    decodeLinks(text, links, [&f](char32_t c, qsizetype at) { foldCodePoint(f, c, qint32(at)); });
    if (f.wide)
        readLookalikes(f, text);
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

// At least three characters (two ideographs or hangul syllables) and not digits only.
bool isNamePiece(const QString& piece)
{
    const QList<uint> ucs = piece.toUcs4();
    if (std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    return ucs.size() >= 3
        || (ucs.size() == 2 && std::all_of(ucs.cbegin(), ucs.cend(), [](uint c) { return isIdeographOrSyllable(c); }));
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

// An e-mail address written so that machines miss it: "[at]", "(at)", "{at}", "<at>", " at " or
// " arobase " for "@", "[dot]", "(dot)", " dot " or " point " (also bracketed) for ".". Captures the
// local part, the "@" as written and the domain.
const QRegularExpression& obfuscatedEmailPattern()
{
    static const QString at = QStringLiteral(
        "(\\s*[\\[({<]\\s*(?:at|arobase|@)\\s*[\\])}>]\\s*|\\s+(?:at|arobase)\\s+|@)");
    static const QString dot = QStringLiteral(
        "(?:\\s*[\\[({<]\\s*(?:dot|point|\\.)\\s*[\\])}>]\\s*|\\s+(?:dot|point)\\s+|\\.)");
    static const QString label = QStringLiteral("[\\p{L}\\p{N}](?:[\\p{L}\\p{N}\\-]*[\\p{L}\\p{N}])?");
    static const QRegularExpression re(
        QStringLiteral("(?<![\\p{L}\\p{N}._%+\\-])([\\p{L}\\p{N}._%+\\-]+)") + at + u'(' + label + QStringLiteral("(?:") + dot
            + label + QStringLiteral(")*") + dot + QStringLiteral("\\p{L}{2,24})(?![\\p{L}\\p{N}\\-])"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Whether a text holds any of the ways of writing "@" that the pattern above reads outside the
// addresses already found: an "@" after a character of a local part, "at" apart from letters and
// digits, "arobase".
bool mayHoldObfuscatedEmail(QStringView text, const std::function<bool(qsizetype)>& isFree)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'@') {
            if (i > 0 && (text[i - 1].isLetterOrNumber() || QStringView(u"._%+-").contains(text[i - 1])) && isFree(i))
                return true;
        } else if ((c == u'a' || c == u'A') && (i == 0 || !text[i - 1].isLetterOrNumber())) {
            if (i + 1 < n && (text[i + 1] == u't' || text[i + 1] == u'T') && (i + 2 == n || !text[i + 2].isLetterOrNumber()))
                return true;
            if (text.mid(i, 7).compare(u"arobase", Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// The address a match of the pattern above writes, with "@" and ".".
QString readAddress(const QRegularExpressionMatch& match)
{
    static const QRegularExpression dot(
        QStringLiteral("\\s*[\\[({<]\\s*(?:dot|point|\\.)\\s*[\\])}>]\\s*|\\s+(?:dot|point)\\s+"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return match.captured(1) + u'@' + match.captured(3).replace(dot, QStringLiteral("."));
}

bool isEmail(const QString& text)
{
    const auto m = emailPattern().match(text);
    return m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == text.size();
}

// The pieces of a display name and the e-mail addresses it holds. A whole piece stands between
// blanks; the parts of a joined piece and of an address's local part are parts.
struct SplitName {
    struct Piece {
        QString text;
        bool whole = true;
    };
    std::vector<Piece> pieces;
    QStringList emails;
    // Pieces a handle may write glued together ("MarieDupont"): the whole pieces, else the parts
    // of the address.
    QStringList gluable;
};

void addPiece(SplitName& out, const QString& piece, bool whole)
{
    if (isNamePiece(piece)
        && std::none_of(out.pieces.cbegin(), out.pieces.cend(), [&](const SplitName::Piece& p) { return p.text == piece; }))
        out.pieces.push_back({piece, whole});
}

QString withoutIgnorables(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = i;
        if (!isIgnorable(codePointAt(text, i)))
            out += QStringView(text).mid(at, i - at + 1);
    }
    return out;
}

SplitName splitName(const QString& displayName)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s()+]+"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression localSeparators(QStringLiteral("[._+\\-]+"));
    static const QRegularExpression joiners(
        QStringLiteral("[-'\\x{02BC}\\x{2010}-\\x{2015}\\x{2018}\\x{2019}\\x{2212}\\x{FE63}\\x{FF07}\\x{FF0D}]+"));
    SplitName out;
    const QString nfc = withoutIgnorables(displayName.normalized(QString::NormalizationForm_C));
    // An address holds "+": take the addresses before splitting at it.
    QStringList words;
    QStringList localParts;
    for (const QString& word : nfc.split(QRegularExpression(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption),
                                         Qt::SkipEmptyParts)) {
        const QString stripped = stripEdges(word);
        if (isEmail(stripped)) {
            out.emails.append(stripped);
            for (const QString& part : stripped.left(stripped.indexOf(u'@')).split(localSeparators, Qt::SkipEmptyParts)) {
                addPiece(out, part, false);
                if (isNamePiece(part))
                    localParts.append(part);
            }
        } else {
            words.append(word);
        }
    }
    QStringList wholes;
    for (const QString& raw : words.join(u' ').split(blanks, Qt::SkipEmptyParts)) {
        const QString piece = stripEdges(raw);
        if (!isNamePiece(piece))
            continue;
        addPiece(out, piece, true);
        wholes.append(piece);
        if (hasJoiner(piece))
            for (const QString& part : piece.split(joiners, Qt::SkipEmptyParts))
                addPiece(out, stripEdges(part), false);
    }
    out.gluable = wholes.isEmpty() ? localParts : wholes;
    return out;
}

// The runs of at least three single letters with one and the same separator between them (blanks,
// or a point, hyphen, underscore, star, slash or middle dot with blanks about it or not), standing
// apart from other letters and digits, as [start, end) pairs of `text`.
std::vector<std::pair<qsizetype, qsizetype>> spelledRuns(QStringView text)
{
    auto separatorAt = [text](qsizetype p) {
        qsizetype q = p;
        while (q < text.size() && text[q].isSpace())
            ++q;
        if (q < text.size() && QStringView(u".-_*/\u00B7").contains(text[q])) {
            ++q;
            while (q < text.size() && text[q].isSpace())
                ++q;
        }
        return q - p;
    };
    auto apart = [text](qsizetype p) { return p < 0 || p >= text.size() || !text[p].isLetterOrNumber(); };
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 4 < n; ++i) {
        if (!text[i].isLetter() || !apart(i - 1) || text[i + 1].isLetterOrNumber())
            continue;
        const qsizetype length = separatorAt(i + 1);
        if (length == 0 || i + 1 + length >= n || !text[i + 1 + length].isLetter())
            continue;
        const QStringView separator = text.mid(i + 1, length);
        qsizetype end = i + 1;
        int letters = 1;
        // Letter after letter while the same separator stands between them.
        for (qsizetype at = i + 1; at + length < n && text.mid(at, length) == separator && text[at + length].isLetter()
                                   && apart(at + length + 1);
             at += length + 1) {
            end = at + length + 1;
            ++letters;
        }
        if (letters >= 3 && apart(end)) {
            runs.emplace_back(i, end);
            i = end - 1;
        }
    }
    return runs;
}

enum class PieceKind { Latin, Other, Arabic, InRun };

// The kind of a folded piece by its letters.
PieceKind pieceKind(QStringView folded)
{
    if (std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() < 0x0370; }))
        return PieceKind::Latin;
    bool inRun = true;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char32_t c = codePointAt(folded, i);
        if (QChar::isLetter(c) && !isRunLetter(c))
            inRun = false;
    }
    if (inRun)
        return PieceKind::InRun;
    UErrorCode status = U_ZERO_ERROR;
    qsizetype first = 0;
    return uscript_getScript(UChar32(codePointAt(folded, first)), &status) == USCRIPT_ARABIC ? PieceKind::Arabic
                                                                                              : PieceKind::Other;
}

// A piece as a pattern of the folded text: each joiner may also be blanks or nothing, each letter
// with a second spelling (ä or ae, å or aa, …) may be written either way, and each letter may be
// repeated ("Émiliiie"), but in Chinese, Japanese and Korean.
QString piecePattern(const QString& piece)
{
    struct Unit {
        QChar letter;
        char16_t twin;
    };
    std::vector<Unit> units;
    FoldedText folded;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char32_t c = codePointAt(piece, i);
        folded.text.clear();
        folded.origin.clear();
        foldCodePoint(folded, c, 0);
        for (QChar u : std::as_const(folded.text))
            units.push_back({u, 0});
        if (!folded.text.isEmpty())
            units.back().twin = twinOf(c);
    }
    const bool stretched = pieceKind(MaskTables::fold(piece)) != PieceKind::InRun;
    auto literal = [stretched](QChar c) {
        QString out = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ? QString(c) : QRegularExpression::escape(QString(c));
        if (stretched && c.isLetter())
            out += u'+';
        return out;
    };
    QString out;
    bool joined = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const QChar c = units[i].letter;
        if (c == QChar(kJoiner)) {
            joined = !out.isEmpty();
            continue;
        }
        if (joined)
            out += QStringLiteral("(?:\\s*-\\s*|\\s+)?");
        joined = false;
        if (units[i].twin) {
            out += literal(c) + QChar(units[i].twin) + u'?';
        } else if (i + 1 < units.size() && !units[i + 1].twin && isTwinPair(c, units[i + 1].letter)) {
            out += literal(c) + units[i + 1].letter + u'?';
            ++i;
        } else {
            out += literal(c);
        }
    }
    return out;
}

// The start of the pattern of a folded piece of this kind: its first letter, which may be repeated.
QString patternHead(QStringView folded, PieceKind kind)
{
    const QChar c = folded.front();
    if (!c.isLetter())
        return {};
    QString out = c >= u'a' && c <= u'z' ? QString(c) : QRegularExpression::escape(QString(c));
    if (kind != PieceKind::InRun)
        out += u'+';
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

}

struct MaskTables::Matcher {
    struct NamePattern {
        QRegularExpression re;
        QStringList aliases;  // by capture group, from 1
        bool latin = true;    // of pieces in Latin letters only; the others need not run on Latin text
    };
    std::vector<NamePattern> names;
    QList<QPair<QString, QString>> suffixes;  // digits → alias, table order
};

MaskTables::MaskTables() = default;
MaskTables::~MaskTables() = default;

QString MaskTables::fold(QStringView text)
{
    return foldWithOrigin(text, linkRuns(text)).text;
}

QStringList MaskTables::namePieces(const QString& displayName)
{
    QStringList out;
    for (const SplitName::Piece& piece : splitName(displayName).pieces)
        out.append(piece.text);
    return out;
}

QString MaskTables::numberSuffix(const QString& key)
{
    const QString digits = digitsOf(key);
    if (digits.size() < 6)
        return {};
    return digits.right(9);
}

void MaskTables::setToken(const QString& folded, const QString& pattern, const QString& alias, Rank rank, Set how)
{
    if (folded.isEmpty())
        return;
    const auto found = _tokenIndex.constFind(folded);
    if (found != _tokenIndex.constEnd()) {
        // A whole name takes a piece from a part; a part never takes it from a whole name, nor from
        // an earlier part.
        Token& token = _tokens[*found];
        if (rank > token.rank || (rank == Rank::Whole && token.rank == Rank::Whole && how == Set::Replace)) {
            token.alias = alias;
            token.rank = rank;
            _matcher.reset();
        }
        return;
    }
    _tokenIndex.insert(folded, _tokens.size());
    _tokens.append({folded, pattern, alias, rank});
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
        setToken(suffix, {}, alias, Rank::Whole, how);
}

void MaskTables::addName(const QString& name, const QString& alias, Set how)
{
    // At most this many pieces of a name are glued to one another, in pairs.
    constexpr qsizetype kGluedPieces = 4;
    const SplitName split = splitName(name);
    for (const SplitName::Piece& piece : split.pieces)
        setToken(fold(piece.text), piecePattern(piece.text), alias, piece.whole ? Rank::Whole : Rank::Part, how);
    // A whole piece's spellings in other alphabets are whole pieces too: they go with it.
    for (const SplitName::Piece& piece : split.pieces)
        if (piece.whole)
            for (const QString& spelled : otherAlphabetSpellings(piece.text))
                setToken(fold(spelled), piecePattern(spelled), alias, Rank::Whole, how);
    const QStringList gluable = split.gluable.mid(0, kGluedPieces);
    for (const QString& first : gluable)
        for (const QString& second : gluable)
            if (first != second)
                setToken(fold(first) + fold(second), piecePattern(first) + piecePattern(second), alias, Rank::Part, how);
    for (const QString& email : split.emails) {
        const QString folded = fold(email);
        if (std::none_of(_addresses.cbegin(), _addresses.cend(), [&](const auto& a) { return a.first == folded; }))
            _addresses.append({folded, alias});
    }
}

QStringList MaskTables::identitiesOf(const QStringList& addresses)
{
    QStringList out;
    for (const QString& address : addresses) {
        const QString trimmed = stripEdges(address.trimmed());
        const QString identity = isEmail(trimmed) ? fold(trimmed) : numberSuffix(address);
        if (!identity.isEmpty() && !out.contains(identity))
            out.append(identity);
    }
    return out;
}

void MaskTables::addIdentities(const QString& alias, const QStringList& addresses)
{
    for (const QString& identity : identitiesOf(addresses))
        if (!_identities.contains(identity))
            _identities.insert(identity, alias);
}

QString MaskTables::alias(const QString& key, const QString& displayName, const QStringList& addresses)
{
    for (const auto& [existing, value] : _persons)
        if (existing == key)
            return value;
    // The same number or e-mail address is the same person, under another key.
    const QStringList identities = identitiesOf(QStringList{key} + addresses);
    QString alias;
    for (const QString& identity : identities)
        if (alias.isEmpty())
            alias = _identities.value(identity);
    if (alias.isEmpty()) {
        const qsizetype count = _aliases.size();
        alias = count < 26 ? QStringLiteral("Personne ") + QChar(char16_t(u'A' + count)) : QStringLiteral("Personne A%1").arg(count - 25);
        _aliases.append({alias, displayName});
    }
    addIdentities(alias, QStringList{key} + addresses);
    addName(displayName, alias, Set::Replace);
    if (key != displayName && isEmail(stripEdges(key.trimmed())))
        addAddress(key, alias, Set::KeepExisting);
    const QString suffix = numberSuffix(key);
    if (!suffix.isEmpty())
        setToken(suffix, {}, alias, Rank::Whole, Set::Replace);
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
    QList<const Token*> pieces;
    for (const Token& token : _tokens) {
        if (std::all_of(token.folded.cbegin(), token.folded.cend(), isAsciiDigit))
            m->suffixes.append({token.folded, token.alias});
        else
            pieces.append(&token);
    }
    // Longest first, so that "Marie-Claire" is replaced before "Marie"; ties keep the table order.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Token* a, const Token* b) { return a->folded.size() > b->folded.size(); });
    // Each kind of piece has patterns of its own: a name in Latin letters stands between non-letters,
    // so does one in another script, where an Arabic name may also take a one-letter proclitic (و ف
    // ب ل ك), and a name in Chinese, Japanese or Korean matches inside a run of letters.
    for (const PieceKind kind : {PieceKind::Latin, PieceKind::Other, PieceKind::Arabic, PieceKind::InRun}) {
        QList<const Token*> ofKind;
        for (const Token* t : std::as_const(pieces))
            if (pieceKind(t->folded) == kind)
                ofKind.append(t);
        // One pattern for the pieces [from, to) of the kind; a pattern the engine cannot compile
        // (too large) is made of halves instead.
        std::function<void(qsizetype, qsizetype)> compile = [&](qsizetype from, qsizetype to) {
            Matcher::NamePattern pattern;
            pattern.latin = kind == PieceKind::Latin;
            // Pieces that begin with the same letter share it, so that the engine tries the rest of
            // them only where that letter stands: "e+(?:(m+i+l+i+e+)|(…))". Digits may stand next to
            // a piece of letters ("zoe92"), not next to a digit of it.
            struct Group {
                QString head;                            // empty for a piece of its own
                QList<QPair<QString, QString>> members;  // capture group, alias
            };
            std::vector<Group> groups;
            for (qsizetype i = from; i < to; ++i) {
                const Token& t = *ofKind[i];
                const QString end = isAsciiDigit(t.folded.back()) ? QStringLiteral(")(?!\\p{N})") : QStringLiteral(")");
                const QString head = isAsciiDigit(t.folded.front()) ? QString() : patternHead(t.folded, kind);
                if (head.isEmpty() || !t.pattern.startsWith(head)) {
                    const QString start = isAsciiDigit(t.folded.front()) ? QStringLiteral("(?<!\\p{N})(") : QStringLiteral("(");
                    groups.push_back({QString(), {{start + t.pattern + end, t.alias}}});
                    continue;
                }
                auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.head == head; });
                if (group == groups.end())
                    group = groups.insert(groups.end(), Group{head, {}});
                group->members.append({u'(' + t.pattern.mid(head.size()) + end, t.alias});
            }
            QStringList alternatives;
            for (const Group& g : groups) {
                QStringList members;
                for (const auto& [member, alias] : g.members) {
                    members.append(member);
                    pattern.aliases.append(alias);
                }
                alternatives.append(g.head.isEmpty() ? members.front() : g.head + QStringLiteral("(?:") + members.join(u'|') + u')');
            }
            // Whole words of the folded text, where marks are gone.
            static const QString before = QStringLiteral("(?<!\\p{L})(?:");
            static const QString beforeProclitic =
                QStringLiteral("(?:(?<!\\p{L})|(?<=(?<!\\p{L})[\\x{0648}\\x{0641}\\x{0628}\\x{0644}\\x{0643}]))(?:");
            static const QString after = QStringLiteral(")(?!\\p{L})");
            const QString body = alternatives.join(u'|');
            const QString re = kind == PieceKind::InRun ? QStringLiteral("(?:") + body + u')'
                             : (kind == PieceKind::Arabic ? beforeProclitic : before) + body + after;
            pattern.re = QRegularExpression(re, QRegularExpression::UseUnicodePropertiesOption);
            if (!pattern.re.isValid() && to - from > 1) {
                compile(from, from + (to - from) / 2);
                compile(from + (to - from) / 2, to);
                return;
            }
            pattern.re.optimize();
            m->names.push_back(std::move(pattern));
        };
        for (qsizetype from = 0; from < ofKind.size(); from += kPiecesPerPattern)
            compile(from, std::min(ofKind.size(), from + kPiecesPerPattern));
    }
    _matcher = std::move(m);
    return *_matcher;
}

QString MaskTables::mask(const QString& original) const
{
    // The separators of phone numbers: ASCII blanks, points and hyphens as typed, and the no-break
    // and thin spaces, Unicode dashes, slashes, bracketed area codes and line breaks that a run of
    // nine or more digits may also hold, and between two digits a comma, an underscore or a
    // middle dot.
    static const QRegularExpression plainNumber(QStringLiteral("\\+?[0-9][0-9 .\\-]{7,}[0-9]"));
    static const QString separator =
        QStringLiteral("[ .\\-/\\t\\r\\n\\x{00A0}\\x{202F}\\x{2007}\\x{2009}\\x{2010}-\\x{2015}\\x{2212}]"
                       "|(?<=[0-9)])[,_\\x{00B7}](?=[0-9])");
    static const QString areaCode = QStringLiteral("\\(\\s?[0-9]{1,5}\\s?\\)");
    static const QRegularExpression wideNumber(QStringLiteral("\\+?(?:") + areaCode + QStringLiteral("|[0-9])(?:")
                                               + separator + QStringLiteral("|[0-9]|") + areaCode
                                               + QStringLiteral(")*[0-9]"));

    const QString text = original.normalized(QString::NormalizationForm_C);
    const Matcher& m = matcher();
    Spans spans;

    auto addressReplacement = [this](const QString& folded) {
        for (const auto& [address, alias] : _addresses)
            if (address == folded)
                return alias;
        return kAddressPlaceholder;
    };
    for (auto it = emailPattern().globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        spans.add({match.capturedStart(), match.capturedEnd(), addressReplacement(fold(match.capturedView()))});
    }
    spans.commit();
    if (mayHoldObfuscatedEmail(text, [&spans](qsizetype i) { return spans.free(i, i + 1); })) {
        for (auto it = obfuscatedEmailPattern().globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            // A bare " at " is an English word: it reads as "@" only after a local part that holds a
            // digit or an address's punctuation.
            static const QRegularExpression bareAt(QStringLiteral("^\\s+at\\s+$"), QRegularExpression::CaseInsensitiveOption);
            const QString local = match.captured(1);
            if (bareAt.match(match.capturedView(2)).hasMatch()
                && std::none_of(local.cbegin(), local.cend(), [](QChar c) { return c.isDigit() || !c.isLetter(); }))
                continue;
            if (spans.free(match.capturedStart(), match.capturedEnd()))
                spans.add({match.capturedStart(), match.capturedEnd(), addressReplacement(fold(readAddress(match)))});
        }
        spans.commit();
    }

    auto numberReplacement = [&m](QStringView match) {
        const QString digits = digitsOf(match);
        for (const auto& [suffix, alias] : m.suffixes)
            if (digits.endsWith(suffix))
                return alias;
        return kNumberPlaceholder;
    };
    const LinkRuns links = linkRuns(text);
    const DigitText digitText = asciiDigits(text, links);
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
        const FoldedText folded = foldWithOrigin(text, links);
        const qsizetype n = folded.text.size();
        // The span of `text` that the folded units [fs, fe) come from, whole code points.
        auto source = [&](qsizetype fs, qsizetype fe) {
            while (fe < n && fe > 0 && folded.origin[std::size_t(fe)] == folded.origin[std::size_t(fe - 1)])
                ++fe;
            return std::pair<qsizetype, qsizetype>(folded.origin[std::size_t(fs)],
                                                   fe < n ? folded.origin[std::size_t(fe)] : text.size());
        };
        auto aliasOf = [](const Matcher::NamePattern& pattern, const QRegularExpressionMatch& match) {
            int group = 1;
            while (group <= pattern.aliases.size() && match.capturedStart(group) < 0)
                ++group;
            return pattern.aliases.value(group - 1);
        };
        for (const auto& pattern : m.names) {
            if (!pattern.latin && !folded.wide)
                continue;
            for (auto it = pattern.re.globalMatch(folded.text); it.hasNext();) {
                const auto match = it.next();
                const auto [start, end] = source(match.capturedStart(), match.capturedEnd());
                if (spans.free(start, end))
                    spans.add({start, end, aliasOf(pattern, match)});
            }
            spans.commit();
        }
        // A name spelled out, one and the same separator between all its letters ("E m i l i e",
        // "B.E.Z.I.E.R", "E-M-I-L-I-E"), is read without the separators.
        for (const auto& [fs, fe] : spelledRuns(folded.text)) {
            const auto [start, end] = source(fs, fe);
            if (!spans.free(start, end))
                continue;
            QString letters;
            for (QChar c : QStringView(folded.text).mid(fs, fe - fs))
                if (c.isLetter())
                    letters += c;
            for (const auto& pattern : m.names) {
                const auto whole = pattern.re.match(letters, 0, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
                if (whole.hasMatch() && whole.capturedEnd() == letters.size()) {
                    spans.add({start, end, aliasOf(pattern, whole)});
                    break;
                }
            }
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
