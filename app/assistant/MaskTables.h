#pragma once

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <vector>

namespace tw::assistant {

// The person, alias and token tables of one excerpt, and the masking they drive. Each preparation
// makes its own tables; nothing is shared or static.
class MaskTables {
public:
    MaskTables();
    ~MaskTables();
    MaskTables(const MaskTables&) = delete;
    MaskTables& operator=(const MaskTables&) = delete;

    // The alias of a person key, made on first sight ("Personne A", …, "Personne Z", "Personne A1", …)
    // together with the person's name pieces and number suffix.
    QString alias(const QString& key, const QString& displayName);

    // Numbers and name pieces of the tables replaced by their aliases, other numbers by "[numéro]".
    QString mask(const QString& text) const;

    // Builds the patterns now, so that later masking only reads (copies may then mask on any thread).
    void freeze() const { matcher(); }

    // Alias → display name, in the order the aliases were made.
    const QList<QPair<QString, QString>>& aliases() const { return _aliases; }

    // The name pieces of a display name (split at blanks, "(", ")" and "+", edge punctuation removed,
    // at least three characters, not all digits), in NFC.
    static QStringList namePieces(const QString& displayName);
    // The last nine digits of a key holding at least six, else empty.
    static QString numberSuffix(const QString& key);

private:
    struct Matcher;

    void setToken(const QString& token, const QString& alias);
    const Matcher& matcher() const;

    QList<QPair<QString, QString>> _persons;  // key → alias
    QList<QPair<QString, QString>> _aliases;  // alias → display name
    QList<QPair<QString, QString>> _tokens;   // token → alias, in order of first insertion
    mutable std::unique_ptr<Matcher> _matcher;
};

}
