#pragma once

#include <QSet>
#include <QString>

namespace tw::media {

// A text usable as one file or folder name on Windows and elsewhere: separators, reserved and
// control characters become "_", white space runs one blank, trimmed, at most 80 UTF-16 units
// (cut between whole characters), and "_" in front of an empty name, a leading dot (so never
// "." or "..") or a reserved device name (CON, NUL, COM1…).
QString safeName(const QString& text);

// A file's own name (a record's file name) made safe as one name, its stem as safeName says and
// its extension kept when it is a safe one, so that the 80-unit cut never takes ".jpg" away; the
// whole fits a folder entry as withSafeExtension says.
QString safeFileName(const QString& name);

// A safe stem and a safe extension (or none) as one name whose file-system bytes fit a folder
// entry with room left for a " (n)": the stem is cut between whole characters when it must.
QString withSafeExtension(const QString& stem, const QString& ext);

// An extension for a file name built from backup data: letters, digits, "-" and "_" only, at most
// 16 of them; anything else gives an empty text.
QString safeExtension(const QString& ext);

// The name without its last extension ("a.b.jpg" → "a.b"); a leading dot does not start one.
QString baseOfName(const QString& name);
// The last extension with its dot, or an empty text.
QString extensionOfName(const QString& name);

// Names taken in one folder, compared without regard to case (as Windows and macOS do).
class UniqueNames {
public:
    // `name` when it is free, else "base (2).ext", "base (3).ext"… (the base cut when the name
    // would not fit a folder entry); the result is marked as taken.
    QString claim(const QString& folder, const QString& name);
    bool isTaken(const QString& folder, const QString& name) const;

private:
    static QString keyOf(const QString& folder, const QString& name);
    QSet<QString> _taken;
};

// `folder/name` when no entry of that name exists there, else `folder/name (2)`, `(3)`…
QString uniqueFolderPath(const QString& parent, const QString& name);

}
