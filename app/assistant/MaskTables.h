#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tw::assistant {

// The person, alias and token tables of one excerpt, and the masking they drive. Each preparation
// makes its own tables; nothing is shared or static.
//
// Names are compared in a folded form on both sides: case folded (ß as ss), accents and other marks
// removed, Latin letters without a decomposition written plain (ł l, đ d, þ th, æ ae, small
// capitals), Arabic letter forms as one (ی ى ي, ک ك, ة ه, no tatweel), a Chinese, Japanese or
// Korean letter composed, default-ignorable characters left out, digits of any script as ASCII
// digits, every hyphen, dash and apostrophe as one joiner, in a word of Latin letters a look-alike
// letter of another script as the Latin one, and inside links percent escapes decoded and "+" as a
// blank; a match stands between characters that are no letters (a piece's digit not next to a
// digit), an Arabic one may follow a one-letter proclitic, one in Chinese, Japanese or Korean lies
// anywhere in a run of letters. A joined piece ("Jean-Pierre", "O'Brien") also matches with its
// joiner replaced by another, by blanks or left out; ä ö ü ø å also match ae oe ue oe aa and the
// other way round; a letter may be repeated ("Émiliiie"); a piece may be spelled out with one and
// the same separator between its letters ("E.M.I.L.I.E"); a Cyrillic or Greek piece also matches
// its romanisations, a Latin one its Cyrillic and Greek spellings; two pieces of one name also
// match glued ("MarieDupont"). A piece that is a whole piece of someone's name is theirs, whatever
// joined name has it as a part.
class MaskTables {
public:
    MaskTables();
    ~MaskTables();
    MaskTables(const MaskTables&) = delete;
    MaskTables& operator=(const MaskTables&) = delete;

    // The alias of a person key, made on first sight ("Personne A", …, "Personne Z", "Personne A1", …)
    // together with the person's name pieces, e-mail address and number suffix. A key whose number
    // or e-mail address (its own or one of `addresses`, those the backup knows for it) is already
    // someone's is that person: it gets their alias, and its name is masked by it.
    QString alias(const QString& key, const QString& displayName, const QStringList& addresses = {});
    // Further names (address book fields, push names) and addresses (phone numbers, e-mail addresses)
    // the backup knows for the person of `alias`. A token already held by someone stays theirs.
    void addKnown(const QString& alias, const QStringList& names, const QStringList& addresses);

    // The e-mail addresses of the tables replaced by their aliases, other addresses by "[adresse]";
    // numbers and name pieces of the tables by their aliases, other numbers by "[numéro]".
    QString mask(const QString& text) const;

    // Builds the patterns now, so that later masking only reads (copies may then mask on any thread).
    void freeze() const { matcher(); }

    // Alias → display name, in the order the aliases were made.
    const QList<QPair<QString, QString>>& aliases() const { return _aliases; }

    // The name pieces of a display name (split at blanks, "(", ")" and "+", edge punctuation and
    // default-ignorable characters removed, at least three characters or two ideographs or hangul
    // syllables, not all digits), in NFC;
    // after a joined piece, its parts of at least three characters; for an e-mail address, the
    // pieces of its local part split at ".", "_", "-" and "+".
    static QStringList namePieces(const QString& displayName);
    // The last nine digits of a key holding at least six (digits of any script), else empty.
    static QString numberSuffix(const QString& key);
    // The folded form in which names are compared.
    static QString fold(QStringView text);

private:
    struct Matcher;
    enum class Set { Replace, KeepExisting };
    // A whole piece of a name, or a part of one (of a joined piece, an address's local part, pieces
    // glued together).
    enum class Rank { Part, Whole };
    struct Token {
        QString folded;   // the piece folded, or the digits of a number suffix
        QString pattern;  // of the folded text; empty for a number suffix
        QString alias;
        Rank rank = Rank::Whole;
    };

    void setToken(const QString& folded, const QString& pattern, const QString& alias, Rank rank, Set how);
    void addName(const QString& name, const QString& alias, Set how);
    // The numbers (their suffixes) and folded e-mail addresses among `addresses`.
    static QStringList identitiesOf(const QStringList& addresses);
    // Numbers and addresses not yet anyone's become the person's of `alias`.
    void addIdentities(const QString& alias, const QStringList& addresses);
    void addAddress(const QString& address, const QString& alias, Set how);
    const Matcher& matcher() const;

    QList<QPair<QString, QString>> _persons;    // key → alias
    QList<QPair<QString, QString>> _aliases;    // alias → display name
    QList<Token> _tokens;                        // in order of first insertion
    QHash<QString, qsizetype> _tokenIndex;       // folded → index in _tokens
    QList<QPair<QString, QString>> _addresses;  // folded e-mail address → alias
    QHash<QString, QString> _identities;         // number suffix or folded e-mail address → alias
    mutable std::unique_ptr<Matcher> _matcher;
};

}
