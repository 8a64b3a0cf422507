/*
 * Reads the address book of a backup into one record per person. The main query gives a row for
 * each phone number, e-mail address or other value, and parseContacts gathers these rows by person
 * id in a list that keeps the query's order. Nicknames come from a second query, which may fail
 * without harm to the rest, whereas a failure of the main query is logged and rethrown.
 */
#include "parsers/ContactsExtractor.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "parsers/RowBudget.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"

#include <QHash>
#include <QStringList>

namespace tw {

namespace {

const QString kQuery = QStringLiteral(
    "SELECT p.ROWID AS id, p.First AS first, p.Last AS last, p.Organization AS org, mv.value AS value, "
    "mv.property AS property FROM ABPerson p LEFT JOIN ABMultiValue mv ON mv.record_id = p.ROWID "
    "ORDER BY p.Last, p.First");

constexpr qint64 kPhone = 3;
constexpr qint64 kEmail = 4;

// Nicknames, by person, where the address book has the column.
const QString kNicknameQuery = QStringLiteral("SELECT ROWID AS id, Nickname AS nickname FROM ABPerson");

// A contact while its rows are being gathered; the id ties it to later rows and to its nickname.
struct Person {
    qint64 id = 0;
    QString name;
    QStringList phones;
    QStringList emails;
    QString first;
    QString last;
    QString organisation;
    QString nickname;
};

qint64 asInteger(const SqlValue& v)
{
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    return qint64(sqlReal(v));
}

// An address book without the column, or failing to give it, leaves the nicknames empty.
void addNicknames(const SqlDb& db, std::vector<Person>& people)
{
    // Collected in full before any person is touched, so a query that fails halfway leaves all
    // nicknames empty rather than some of them filled.
    QHash<qint64, QString> nicknames;
    try {
        SqlStatement q = db.prepare(kNicknameQuery);
        const int cId = q.column("id"), cNickname = q.column("nickname");
        while (q.next()) {
            const QString nickname = q.text(cNickname).trimmed();
            if (!nickname.isEmpty())
                nicknames.insert(asInteger(q.value(cId)), nickname);
        }
    } catch (const std::exception&) {
        Failure::caught(lcParsers(), "reading the contacts' nicknames");
        return;
    }
    if (nicknames.isEmpty())
        return;
    for (Person& p : people)
        p.nickname = nicknames.value(p.id);
}

}

// First and last name joined by a space, or the one that is there; without either the
// organisation, and without that words::noName. The result is trimmed after joining, so names made
// only of spaces also fall through to the organisation.
QString fullName(const SqlValue& first, const SqlValue& last, const SqlValue& organisation)
{
    QStringList parts;
    for (const SqlValue* v : {&first, &last}) {
        const QString t = sqlText(*v);
        if (!isNull(*v) && !t.isEmpty())
            parts << t;
    }
    const QString name = parts.join(u' ').trimmed();
    if (!name.isEmpty())
        return name;
    const QString org = sqlText(organisation).trimmed();
    return org.isEmpty() ? words::noName : org;
}

std::vector<ContactRecord> parseContacts(Manifest& manifest)
{
    const auto path =
        manifest.databasePath(QStringLiteral("HomeDomain"), QStringLiteral("Library/AddressBook/AddressBook.sqlitedb"));
    if (!path)
        return {};
    SqlDb db = openRo(*path);

    std::vector<Person> people;
    try {
        RowBudget budget(db, rowCap::contacts, {"ABPerson", "ABMultiValue"});
        SqlStatement q = db.prepare(kQuery);
        const int cId = q.column("id"), cFirst = q.column("first"), cLast = q.column("last"), cOrg = q.column("org"),
                  cValue = q.column("value"), cProperty = q.column("property");
        // Maps a person's id to an index in people, not to a pointer, because the vector may move
        // its elements as it grows. Comparing with the previous row would not do: the query sorts
        // by name only, so rows of two people with the same name can be mixed.
        QHash<qint64, size_t> byId;
        while (q.next()) {
            budget.take();
            const qint64 id = asInteger(q.value(cId));
            auto it = byId.constFind(id);
            // A person with two phones and one e-mail address comes as three rows: the first
            // creates the entry, and all three add their value to it.
            if (it == byId.constEnd()) {
                it = byId.insert(id, people.size());
                people.push_back({id, fullName(q.value(cFirst), q.value(cLast), q.value(cOrg)), {}, {},
                                  q.text(cFirst).trimmed(), q.text(cLast).trimmed(), q.text(cOrg).trimmed(), {}});
            }
            const QString value = q.text(cValue).trimmed();
            // The person has already been added above, so someone without any values still becomes
            // a contact.
            if (value.isEmpty())
                continue;
            Person& p = people[*it];
            const SqlValue property = q.value(cProperty);
            // Values with any other property are left out.
            QStringList* list = sqlEquals(property, kPhone) ? &p.phones
                                : sqlEquals(property, kEmail) ? &p.emails
                                                              : nullptr;
            // Values are compared as trimmed text, so the same number written with different
            // spacing inside is kept twice.
            if (list && !list->contains(value))
                list->append(value);
        }
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "contacts could not be read:" << currentErrorType();
        throw;
    }
    // Runs after the try block and handles its own errors, so the contacts survive without their
    // nicknames. It needs db still open and people complete.
    addNicknames(db, people);

    std::vector<ContactRecord> records;
    records.reserve(people.size());
    // The strings are moved out, so people must not be used after this loop.
    for (Person& p : people)
        records.push_back({std::move(p.name), p.phones.join(QStringLiteral(", ")), p.emails.join(QStringLiteral(", ")),
                           std::move(p.first), std::move(p.last), std::move(p.nickname), std::move(p.organisation)});
    return records;
}

}
