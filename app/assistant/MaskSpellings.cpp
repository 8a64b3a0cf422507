/*
 * Uses ICU to find other ways in which a name or a letter may be written: whole pieces carried
 * over to another alphabet, accented Latin letters reduced to plain ones, and foreign letters that
 * look like Latin ones. The transliterators, the spoof checker and the lookup tables are kept per
 * thread, so they are reused between calls without locking. Where ICU can't supply a tool, the
 * functions return fewer spellings, an empty text or 0 rather than an error.
 */
#include "assistant/MaskSpellings.h"

#include <QHash>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace tw::assistant {

namespace {

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length());
}

// One instance of each transliterator per thread: ICU's are not to be shared between threads.
icu::Transliterator* transliterator(const char* id)
{
    thread_local std::map<std::string, std::unique_ptr<icu::Transliterator>> made;
    auto it = made.find(id);
    if (it == made.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
        // A failed creation is stored as null, so it isn't tried again on this thread. The map
        // keeps ownership; callers must not delete the pointer.
        it = made.emplace(id, U_SUCCESS(status) ? std::move(t) : nullptr).first;
    }
    return it->second.get();
}

// The one script of the letters of `text`, else USCRIPT_INVALID_CODE.
UScriptCode scriptOf(const QString& text)
{
    // Digits, punctuation and letters common to several scripts don't count. "Иван 2" is Cyrillic,
    // while a text mixing Latin and Cyrillic letters, or one with no letters, has no single
    // script.
    UScriptCode found = USCRIPT_INVALID_CODE;
    for (const char32_t c : text.toUcs4()) {
        if (!u_isalpha(UChar32(c)))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode s = uscript_getScript(UChar32(c), &status);
        if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED)
            continue;
        if (found != USCRIPT_INVALID_CODE && s != found)
            return USCRIPT_INVALID_CODE;
        found = s;
    }
    return found;
}

}

QStringList otherAlphabetSpellings(const QString& piece)
{
    std::initializer_list<const char*> ids;
    // These lists must be static: assigning an initializer_list copies only a reference to its
    // array, and ids is still read after the switch.
    static const std::initializer_list<const char*> fromCyrillic = {"Cyrillic-Latin", "Russian-Latin/BGN",
                                                                     "Ukrainian-Latin/BGN"};
    static const std::initializer_list<const char*> fromGreek = {"Greek-Latin", "Greek-Latin/UNGEGN", "Greek-Latin/BGN"};
    static const std::initializer_list<const char*> fromLatin = {"Latin-Cyrillic", "Latin-Greek"};
    switch (scriptOf(piece)) {
    case USCRIPT_CYRILLIC: ids = fromCyrillic; break;
    case USCRIPT_GREEK: ids = fromGreek; break;
    case USCRIPT_LATIN: ids = fromLatin; break;
    default: return {};
    }
    QStringList out;
    for (const char* id : ids) {
        icu::Transliterator* t = transliterator(id);
        if (!t)
            continue;
        // transliterate() changes its argument in place, so each transliterator starts from a
        // fresh copy of the piece.
        icu::UnicodeString u = toIcu(piece);
        t->transliterate(u);
        const QString spelled = fromIcu(u);
        // Different transliterators often agree on a name, so repeats are left out, as is a result
        // equal to the input.
        if (spelled != piece && !out.contains(spelled))
            out.append(spelled);
    }
    return out;
}

QString plainLatin(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    // ASCII characters and non-letters leave before any ICU call; ASCII letters are already plain
    // and also give an empty text.
    if (c < 0x80 || !QChar::isLetter(c) || uscript_getScript(UChar32(c), &status) != USCRIPT_LATIN)
        return {};
    icu::Transliterator* t = transliterator("Latin-ASCII");
    if (!t)
        return {};
    icu::UnicodeString u{UChar32(c)};
    t->transliterate(u);
    const QString out = fromIcu(u).toLower();
    // One letter may become several, as "ß" becomes "ss". A result holding anything but ASCII
    // letters is rejected whole.
    const bool ascii = std::all_of(out.cbegin(), out.cend(), [](QChar a) { return a.unicode() < 0x80 && a.isLetter(); });
    return ascii ? out : QString();
}

char16_t latinLookalike(char32_t c)
{
    thread_local QHash<char32_t, char16_t> cache;
    thread_local std::unique_ptr<USpoofChecker, decltype(&uspoof_close)> checker(nullptr, &uspoof_close);
    thread_local QHash<QString, QString> asciiBySkeleton;  // skeleton → the ASCII letters having it
    auto found = cache.constFind(c);
    if (found != cache.constEnd())
        return *found;
    // Two texts that look alike have the same skeleton, so comparing skeletons finds lookalikes. A
    // failure gives an empty text.
    auto skeleton = [](const QString& s) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out;
        uspoof_getSkeletonUnicodeString(checker.get(), 0, toIcu(s), out, &status);
        return U_SUCCESS(status) ? fromIcu(out) : QString();
    };
    if (!checker) {
        UErrorCode status = U_ZERO_ERROR;
        checker.reset(uspoof_open(&status));
        if (U_FAILURE(status))
            checker.reset();
        // The range from A to z also spans six punctuation marks between Z and a, which isLetter()
        // skips. Letters sharing a skeleton are appended to one entry, capitals first.
        for (char16_t a = u'A'; checker && a <= u'z'; ++a)
            if (QChar(a).isLetter())
                asciiBySkeleton[skeleton(QString(QChar(a)))] += QChar(a);
    }
    char16_t out = 0;
    if (checker && c >= 0x80 && QChar::isLetter(c)) {
        const QString letters = asciiBySkeleton.value(skeleton(QString::fromUcs4(&c, 1)));
        // Of the letters that look alike (Latin I and l both look like Greek Ι), the one of the same case.
        for (QChar a : letters)
            if (!out || a.isUpper() == QChar::isUpper(c))
                out = QChar(a).toLower().unicode();
    }
    // A 0, meaning no lookalike, is cached too, so ordinary letters of other scripts are worked
    // out only once per thread.
    cache.insert(c, out);
    return out;
}

}
