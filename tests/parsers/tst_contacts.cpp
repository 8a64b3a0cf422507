/*
 * Checks how tw::fullName forms a display name and how tw::parseContacts turns address book rows
 * into one record per person. The helper addressBook writes people and their values to a database
 * inside a fixture backup; nameParts builds its own, because it changes the schema. The last tests
 * separate a backup that has no address book, which gives an empty list, from one whose address
 * book is damaged or absent from the folder, which throws.
 */
#include "parsers/ContactsExtractor.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

namespace {

// Rows: person (ROWID, First, Last, Organization) and values (record_id, property, value).
QString addressBook(FixtureBackup& b, const QList<QVariantList>& people, const QList<QVariantList>& values)
{
    // Values refer to a person by record_id, which has to match a ROWID given in the list of
    // people.
    const QString path = b.scratch(u"AddressBook.sqlitedb"_qs);
    {
        // The block ends the database's life before its file goes into the backup.
        FixtureDb db(path);
        db.exec(schema::addressBook());
        for (const QVariantList& p : people)
            db.run(u"INSERT INTO ABPerson (ROWID, First, Last, Organization) VALUES (?, ?, ?, ?)"_qs, p);
        for (const QVariantList& v : values)
            db.run(u"INSERT INTO ABMultiValue (record_id, property, value) VALUES (?, ?, ?)"_qs, v);
    }
    b.addFile(where::homeDomain, where::addressBookDb, path);
    return b.write();
}

}

class TestContacts : public QObject {
    Q_OBJECT
private slots:
    void fullName_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("last");
        QTest::addColumn<QVariant>("org");
        QTest::addColumn<QString>("name");
        const QVariant none;
        QTest::newRow("both") << QVariant(u"Anne"_qs) << QVariant(u"Smith"_qs) << none << u"Anne Smith"_qs;
        // A blank part is dropped together with its separator, so no space is left in front of
        // Smith.
        QTest::newRow("blank first") << QVariant(u" "_qs) << QVariant(u"Smith"_qs) << none << u"Smith"_qs;
        // One part of a personal name is enough; the organisation is used only when both parts are
        // missing or blank.
        QTest::newRow("first only") << QVariant(u"Liz"_qs) << none << QVariant(u"Org"_qs) << u"Liz"_qs;
        QTest::newRow("organisation") << none << QVariant(u""_qs) << QVariant(u" Apple Inc. "_qs) << u"Apple Inc."_qs;
        // A person without any usable name still gets a text to show.
        QTest::newRow("nothing") << none << none << QVariant(u"  "_qs) << u"(sans nom)"_qs;
    }
    void fullName()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, last);
        QFETCH(QVariant, org);
        QFETCH(QString, name);
        // Keeps null apart from empty text: a null QVariant becomes an empty SqlValue and anything
        // else its text.
        auto v = [](const QVariant& x) -> tw::SqlValue {
            return x.isNull() ? tw::SqlValue{} : tw::SqlValue{x.toString()};
        };
        QCOMPARE(tw::fullName(v(first), v(last), v(org)), name);
    }

    void onePersonPerRecordInQueryOrder()
    {
        FixtureBackup b;
        const QVariant none;
        // In the second list, property 3 ends up in the phones and 4 in the emails, while the
        // street address under 5 appears in neither. Person 1 has the same number twice, once with
        // spaces around it, and one blank value. Person 4 has no name and no values.
        tw::Manifest m(addressBook(b,
                                   {{1, u"Josh"_qs, u"Hickman"_qs, none},
                                    {2, none, none, u"Apple Inc."_qs},
                                    {3, u"Thom"_qs, u"De'Fer"_qs, none},
                                    {4, none, none, none},
                                    {5, u"Anna"_qs, u"Hickman"_qs, none}},
                                   {{1, 3, u"(919) 579-0479"_qs},
                                    {1, 3, u" (919) 579-0479 "_qs},
                                    {1, 4, u"josh@example.com"_qs},
                                    {1, 3, u"(919) 391-2507"_qs},
                                    {1, 5, u"1 Main St"_qs},
                                    {1, 3, u"   "_qs},
                                    {2, 3, u"1-800-MY-APPLE"_qs},
                                    {3, 4, u"thom@example.com"_qs},
                                    {3, 4, u"thom@example.com"_qs},
                                    {3, 4, u"t.defer@example.com"_qs}}));
        const auto records = tw::parseContacts(m);
        QCOMPARE(records.size(), size_t(5));
        // NULL last names sort first, then by last name, then by first name.
        QStringList names;
        for (const auto& r : records)
            names << r.name;
        // Persons 2 and 4 have no last name and come first. De'Fer precedes Hickman, and of the
        // two Hickmans Anna precedes Josh, although her ROWID is higher.
        QCOMPARE(names, (QStringList{u"Apple Inc."_qs, u"(sans nom)"_qs, u"Thom De'Fer"_qs, u"Anna Hickman"_qs,
                                     u"Josh Hickman"_qs}));
        QCOMPARE(records[0].phones, u"1-800-MY-APPLE"_qs);
        QCOMPARE(records[1].phones, QString());
        QCOMPARE(records[2].phones, QString());
        // Three rows give two addresses: the repeated one is listed once, at its first place.
        QCOMPARE(records[2].emails, u"thom@example.com, t.defer@example.com"_qs);
        // Values are trimmed before they are compared, so the padded copy counts as a repeat, and
        // the blank one adds no empty entry or stray comma.
        QCOMPARE(records[4].phones, u"(919) 579-0479, (919) 391-2507"_qs);
        QCOMPARE(records[4].emails, u"josh@example.com"_qs);
    }

    // The parts of the name and the nickname, for masking; an address book without the nickname
    // column still gives its people.
    void nameParts_data()
    {
        QTest::addColumn<bool>("nicknames");
        QTest::newRow("with nicknames") << true;
        QTest::newRow("without the column") << false;
    }
    void nameParts()
    {
        QFETCH(bool, nicknames);
        FixtureBackup b;
        const QString path = b.scratch(u"AddressBook.sqlitedb"_qs);
        {
            FixtureDb db(path);
            // The variable may share its name with the namespace, because a name in front of :: is
            // looked up only among namespaces and types. The replacement below must match the
            // schema text exactly, spacing included, or the column stays.
            QString schema = schema::addressBook();
            if (!nicknames)
                schema.replace(u"Nickname TEXT, "_qs, QString());
            db.exec(schema);
            // The nickname is left out here so that the same INSERT fits both forms of the table;
            // the UPDATE adds it only where the column exists.
            db.run(u"INSERT INTO ABPerson (ROWID, First, Last, Organization) VALUES (1, ' Zoé', 'Lefèvre', 'Atelier')"_qs, {});
            if (nicknames)
                db.run(u"UPDATE ABPerson SET Nickname = ' Zouzou ' WHERE ROWID = 1"_qs, {});
        }
        b.addFile(where::homeDomain, where::addressBookDb, path);
        tw::Manifest m(b.write());
        const auto records = tw::parseContacts(m);
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].name, u"Zoé Lefèvre"_qs);
        // The parts are trimmed one by one, and the organisation is filled in even though the name
        // does not use it.
        QCOMPARE(records[0].first, u"Zoé"_qs);
        QCOMPARE(records[0].last, u"Lefèvre"_qs);
        QCOMPARE(records[0].organisation, u"Atelier"_qs);
        // Without the column the nickname is empty and the person is still returned, so the query
        // cannot simply depend on it.
        QCOMPARE(records[0].nickname, nicknames ? u"Zouzou"_qs : QString());
    }

    void brokenAddressBook_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("not sqlite ").repeated(100);
        // An empty file opens as a database with no tables, so this row fails on the query rather
        // than on the file format.
        QTest::newRow("no tables") << QByteArray();
    }
    void brokenAddressBook()
    {
        QFETCH(QByteArray, content);
        FixtureBackup b;
        b.add(FixtureFile{where::homeDomain, where::addressBookDb, content});
        tw::Manifest m(b.write());
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseContacts(m));
    }

    // Listed in the manifest but missing from the folder (an incomplete copy): a failure. Not listed
    // at all: no address book, no failure.
    void noAddressBook()
    {
        FixtureBackup b;
        b.addMissing(where::homeDomain, where::addressBookDb);
        tw::Manifest m(b.write());
        QVERIFY_THROWS_EXCEPTION(tw::StoredFileMissing, tw::parseContacts(m));

        // Here the manifest has no entry for the address book, so an empty list is the correct
        // answer and nothing is thrown.
        FixtureBackup unlisted;
        tw::Manifest none(unlisted.write());
        QCOMPARE(tw::parseContacts(none).size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestContacts)
#include "tst_contacts.moc"
