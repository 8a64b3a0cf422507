/*
 * Turns any text into a name that works as one file or folder entry, and finds names that do not
 * collide. A file name is split at its last dot, each half is checked by its own rule, and the
 * halves are joined once the stem is cut to the bytes left. Two limits apply: kMaxUnits counts
 * UTF-16 units, kNameBytes counts encoded bytes. UniqueNames knows only the names claimed through
 * it, while uniqueFolderPath asks the disk and creates nothing.
 */
#include "media/SafeFileName.h"

#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace tw::media {

namespace {

constexpr qsizetype kMaxUnits = 80;

bool isReserved(QChar c)
{
    switch (c.unicode()) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return c.unicode() < 0x20 || c.unicode() == 0x7f;
    }
}

bool isDeviceName(const QString& name)
{
    // Windows refuses these as a name's stem, whatever the extension.
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QSet<QString> fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (fixed.contains(stem))
        return true;
    // "com1.txt" has the stem COM1 and is caught; "COM10" is five units long and passes.
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return stem[3] >= u'0' && stem[3] <= u'9';
    return false;
}

// The longest start of at most `units` UTF-16 units that ends between two whole characters.
QString cutAt(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(units);
    if (finder.isAtBoundary())
        return text.left(units);
    // Steps back when the limit falls inside a character: a surrogate pair across units 80 and 81
    // is dropped whole, leaving 79. The finder returns -1 when there is no earlier boundary, hence
    // the floor of 0.
    return text.left(std::max<qsizetype>(0, finder.toPreviousBoundary()));
}

// The bytes kept free in a name for the " (n)" that makes it unique.
constexpr qsizetype kNumberBytes = 8;

// `stem` cut so that it, `ending` and `room` more bytes fit a folder entry; trimmed again.
QString stemThatFits(const QString& stem, const QString& ending, qsizetype room)
{
    // With ".jpg" and a room of 8, the stem gets kNameBytes less 12.
    const qsizetype bytes = kNameBytes - QFile::encodeName(ending).size() - room;
    if (QFile::encodeName(stem).size() <= bytes)
        return stem;
    return nameCutToBytes(stem, std::max<qsizetype>(1, bytes)).trimmed();
}

}

QString safeName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (QChar c : text) {
        // Runs before the white space test, so a tab or line break, being a control character,
        // becomes "_": "a\tb" gives "a_b".
        if (isReserved(c))
            c = u'_';
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        // A blank is written only once another character follows, which drops leading and trailing
        // runs.
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    out = cutAt(out, kMaxUnits).trimmed();
    // Tested after the cut and trim, since these can change how the name begins or what its stem
    // is.
    if (out.isEmpty() || out.startsWith(u'.') || isDeviceName(out))
        out.prepend(u'_');
    return out;
}

QString safeFileName(const QString& name)
{
    const QString ext = safeExtension(extensionOfName(name).mid(1));
    return withSafeExtension(safeName(ext.isEmpty() ? name : baseOfName(name)), ext);
}

QString withSafeExtension(const QString& stem, const QString& ext)
{
    const QString ending = ext.isEmpty() ? QString() : u'.' + ext;
    return stemThatFits(stem, ending, kNumberBytes) + ending;
}

QString safeExtension(const QString& ext)
{
    if (ext.isEmpty() || ext.size() > 16)
        return {};
    // The 0x80 bound is needed because isLetterOrNumber also accepts letters and digits outside
    // ASCII.
    for (QChar c : ext)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_')
            return {};
    return ext;
}

QString baseOfName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString extensionOfName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot) : QString();
}

QString UniqueNames::keyOf(const QString& folder, const QString& name)
{
    // Cleaning the path and folding case give "A//b.JPG" and "a/b.jpg" the same key.
    return QDir::cleanPath(folder + u'/' + name).toCaseFolded();
}

bool UniqueNames::isTaken(const QString& folder, const QString& name) const
{
    return _taken.contains(keyOf(folder, name));
}

QString UniqueNames::claim(const QString& folder, const QString& name)
{
    QString candidate = name;
    const QString base = baseOfName(name);
    const QString ext = extensionOfName(name);
    for (int n = 2; isTaken(folder, candidate); ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        // The base is cut afresh for each number, because " (10)" takes one byte more than " (9)".
        // Room is 0 as the number is already part of the ending.
        candidate = stemThatFits(base, number + ext, 0) + number + ext;
    }
    _taken.insert(keyOf(folder, candidate));
    return candidate;
}

QString uniqueFolderPath(const QString& parent, const QString& name)
{
    const QDir dir(parent);
    QString path = dir.filePath(name);
    // exists() follows links and is false for a dangling one, so links are tested separately.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2)").arg(name).arg(n));
    return path;
}

}
