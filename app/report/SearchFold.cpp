#include "report/SearchFold.h"

namespace tw::report {

namespace {

// The lowered unit(s) at i; writes into out when it differs. Returns the units consumed.
qsizetype foldAt(const char16_t* p, qsizetype n, qsizetype i, char16_t* out, bool& changed)
{
    const char16_t c = p[i];
    if (c < 0x80) {
        changed = c >= u'A' && c <= u'Z';
        if (changed)
            out[0] = c + 32;
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
        const char32_t cp = QChar::surrogateToUcs4(c, p[i + 1]);
        const char32_t lower = QChar::toLower(cp);
        changed = lower != cp && QChar::requiresSurrogates(lower);
        if (changed) {
            out[0] = QChar::highSurrogate(lower);
            out[1] = QChar::lowSurrogate(lower);
        }
        return 2;
    }
    // Qt leaves U+0130 alone (its full lower case is two characters); its simple lower case is "i".
    const char32_t lower = c == 0x130 ? U'i' : QChar::toLower(char32_t(c));
    changed = lower != c && !QChar::requiresSurrogates(lower);
    if (changed)
        out[0] = char16_t(lower);
    return 1;
}

// Folds units from i on, writing the changed ones into q (which holds a copy of p).
void foldFrom(const char16_t* p, qsizetype n, qsizetype i, char16_t* q)
{
    char16_t buf[2];
    bool changed = false;
    while (i < n) {
        const qsizetype used = foldAt(p, n, i, buf, changed);
        if (changed)
            for (qsizetype k = 0; k < used; ++k)
                q[i + k] = buf[k];
        i += used;
    }
}

}

QString searchFold(const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    char16_t buf[2];
    bool changed = false;
    // Find the first unit that changes; most texts return here unchanged or after one copy.
    while (i < n) {
        const qsizetype used = foldAt(p, n, i, buf, changed);
        if (changed)
            break;
        i += used;
    }
    if (i >= n)
        return text;
    QString out(text.constData(), n);
    foldFrom(p, n, i, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

void appendSearchFold(QString& out, QStringView text)
{
    const qsizetype at = out.size();
    out.append(text);
    foldFrom(text.utf16(), text.size(), 0, reinterpret_cast<char16_t*>(out.data()) + at);
}

}
