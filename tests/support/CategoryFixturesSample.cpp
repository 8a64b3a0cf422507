/*
 * Builds a small, fixed phone: chats, contacts, calls, calendar, notes, browsing history and
 * photos. Each public function reserves a database path in the builder, creates the schema there
 * and inserts literal rows; the chat and photo functions also add the media files that their rows
 * name. The same people recur across the databases with their numbers spelled differently, so a
 * change to one number can break a match elsewhere. Row keys are mostly written by hand and refer
 * to each other, so rows have to be renumbered together.
 */
#include "CategoryFixtures.h"

#include "BackupBuilder.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tw::test {

namespace {

// A small landscape: sky, ground and a sun, encoded in `format` (no text: no fonts needed).
QByteArray landscape(int w, int h, QColor colour, const char* format)
{
    // For 320 by 240 the ground starts at y = 160 and is 80 high, and the sun has radius 40 around
    // (240, 60).
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    {
        // The inner scope ends the painter before the image is saved, as QPainter has to be
        // finished with its device first.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(0, h * 2 / 3, w, h / 3, colour.darker(160));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xd5, 0x4f));
        const int r = std::min(w, h) / 6;
        p.drawEllipse(QPoint(w * 3 / 4, h / 4), r, r);
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no plugin for the format. Whatever was written is dropped and the
    // buffer rewound, so that the PNG starts at byte 0; the file name chosen by the caller keeps
    // its extension.
    if (!img.save(&buf, format)) {
        bytes.clear();
        buf.seek(0);
        img.save(&buf, "PNG");
    }
    return bytes;
}

// Stand-in for a video or voice file: the container's first bytes and some filler.
QByteArray clipBytes(const char* brand, int size)
{
    // The length is given because the text begins with zero bytes, where a plain C string would
    // end. The literal is split because a hex escape takes as many hex digits as follow, and the f
    // of ftyp is one. With a four-letter brand and size 2048 the result is 2060 bytes.
    QByteArray b("\x00\x00\x00\x18" "ftyp", 8);
    b += brand;
    b += QByteArray(size, '\x11');
    return b;
}

// The people of the sample: the same numbers as the sample's text messages, written as their
// owners would store them.
const QString zoeJid = u"33612345678@s.whatsapp.net"_qs;
// These are full international digits without a plus sign, while the contacts and calls spell the
// same number in other ways: this one is "+33 6 98 76 54 32" in the address book and "0698765432"
// in the call list.
const QString anaJid = u"33698765432@s.whatsapp.net"_qs;
const QString tomJid = u"4915123456789@s.whatsapp.net"_qs;
const QString jfJid = u"14155550123@s.whatsapp.net"_qs;
const QString familyJid = u"120363041234567890@g.us"_qs;
// The phone's owner, who is one side of each sample message: the sender when fromMe is set,
// otherwise the recipient.
const QString meJid = u"33600000001@s.whatsapp.net"_qs;

}

// Rows go in as chats, then media, then messages, because messages name the chat and media keys.
// They share one transaction, so an exception on the way leaves none of them committed.
void addWhatsappSample(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::whatsappDomain, where::whatsappDb));
    db.exec(schema::whatsapp());
    db.exec(u"BEGIN"_qs);
    const QString chat = u"INSERT INTO ZWACHATSESSION (Z_PK, Z_ENT, ZSESSIONTYPE, ZCONTACTJID, ZPARTNERNAME) "
                         "VALUES (?, 4, ?, ?, ?)"_qs;
    db.run(chat, {1, 0, zoeJid, u"Zoé"_qs});
    db.run(chat, {2, 0, anaJid, u"Ana 🌸"_qs});
    // The third value is the session type: 1 for this group, 0 for the chats with one person.
    db.run(chat, {3, 1, familyJid, u"Famille Müller 👨‍👩‍👧"_qs});
    db.run(chat, {4, 0, jfJid, u"Jean-François"_qs});
    // A chat whose partner is not in the phone's contacts: no name.
    db.run(chat, {5, 0, tomJid, QVariant()});

    struct Media {
        int pk;
        QString localPath;
        QVariant duration;
        QByteArray content; // empty: not in the backup
    };
    // The two folders before a file name repeat its first two characters, as in a/3/a3f1c2d4. Each
    // pk is used by one message below, so a new entry needs a new pk and a message that refers to
    // it.
    const QList<Media> media = {
        {1, u"Media/%1/a/3/a3f1c2d4-5e6f-4a1b-9c2d-3e4f5a6b7c8d.jpg"_qs.arg(zoeJid), 0,
         landscape(320, 240, QColor(0x2e, 0x86, 0xc1), "JPEG")},
        {2, u"Media/%1/7/c/7c1e9a20-8b3d-4f5e-a6b7-c8d9e0f1a2b3.opus"_qs.arg(anaJid), 7, clipBytes("opus", 2048)},
        {3, u"Media/%1/0/e/0e9d8c7b-6a5f-4e3d-2c1b-0a9f8e7d6c5b.mp4"_qs.arg(familyJid), 14, clipBytes("mp42", 4096)},
        {4, u"Media/%1/5/1/51a2b3c4-d5e6-4f70-8192-a3b4c5d6e7f8.pdf"_qs.arg(zoeJid), 0,
         QByteArray("%PDF-1.4\n% sample\n%%EOF\n")},
        {5, u"Media/%1/9/9/99aa88bb-77cc-4d66-ee55-ff4400332211.webp"_qs.arg(familyJid), 0,
         landscape(128, 128, QColor(0xf3, 0x9c, 0x12), "PNG")},
        // Received but never downloaded: not in the backup.
        {6, u"Media/%1/b/4/b4c3d2e1-f0a9-4b8c-7d6e-5f4a3b2c1d0e.jpg"_qs.arg(jfJid), 0, {}},
        {7, u"Media/%1/3/d/3d4e5f60-7182-4a93-b4c5-d6e7f8091a2b.opus"_qs.arg(zoeJid), 12.5, clipBytes("opus", 3072)},
    };
    for (const Media& m : media) {
        // The row is written even when the file is absent. Item 6 therefore has a path and a
        // ZFILESIZE of 0 but no file in the backup, which is the case of media that cannot be
        // found.
        db.run(u"INSERT INTO ZWAMEDIAITEM (Z_PK, Z_ENT, ZMOVIEDURATION, ZMEDIALOCALPATH, ZFILESIZE) VALUES (?, 8, ?, ?, ?)"_qs,
               {m.pk, m.duration, m.localPath, m.content.size()});
        // The database stores paths starting at Media/, while the backup keeps the files under
        // Message/, so the prefix is added here and not in the row.
        if (!m.content.isEmpty())
            b.addFile(where::whatsappDomain, u"Message/"_qs + m.localPath, m.content);
    }

    // An empty media or text value is a null QVariant and becomes NULL. Two group entries, types 6
    // and 10, have neither. The date is in whole seconds from appleParis() plus a fraction, so
    // readers also meet sub-second times.
    struct Message {
        int chat;
        bool fromMe;
        int type;
        QVariant media;
        double date;
        QString from, to;
        QVariant text;
    };
    // Received messages in a group come from the group's identifier; sent ones go to it.
    const QList<Message> messages = {
        {1, false, 0, {}, appleParis(2024, 4, 2, 18, 4, 11) + 0.482, zoeJid, meJid, u"Coucou ! Tu es dispo samedi ?"_qs},
        {1, true, 0, {}, appleParis(2024, 4, 2, 18, 6, 40) + 0.115, meJid, zoeJid, u"Oui, après 15 h 😊"_qs},
        {1, false, 1, 1, appleParis(2024, 4, 2, 18, 7, 2) + 0.903, zoeJid, meJid, u"Regarde la vue"_qs},
        {1, false, 8, 4, appleParis(2024, 4, 3, 9, 15, 0) + 0.25, zoeJid, meJid, {}},
        {1, true, 3, 7, appleParis(2024, 4, 3, 9, 20, 31) + 0.6, meJid, zoeJid, {}},
        {2, false, 3, 2, appleParis(2024, 4, 5, 21, 42, 9) + 0.33, anaJid, meJid, {}},
        {2, true, 0, {}, appleParis(2024, 4, 5, 21, 45, 55) + 0.01, meJid, anaJid, u"Bien reçu, je t'appelle demain."_qs},
        {3, false, 6, {}, appleParis(2024, 4, 10, 8, 0, 0) + 0.5, familyJid, meJid, {}},
        {3, false, 2, 3, appleParis(2024, 4, 12, 12, 30, 14) + 0.77, familyJid, meJid, u"Le gâteau d'anniversaire 🎂"_qs},
        {3, true, 0, {}, appleParis(2024, 4, 12, 12, 31, 48) + 0.21, meJid, familyJid, u"Trop beau !"_qs},
        {3, false, 15, 5, appleParis(2024, 4, 12, 12, 32, 3) + 0.64, familyJid, meJid, {}},
        {3, false, 10, {}, appleParis(2024, 4, 13, 7, 59, 0), familyJid, meJid, {}},
        {4, false, 1, 6, appleParis(2024, 5, 1, 10, 11, 12) + 0.4, jfJid, meJid, {}},
        {4, true, 0, {}, appleParis(2024, 5, 1, 10, 14, 0) + 0.8, meJid, jfJid, u"Thanks, see you in June!"_qs},
        {5, false, 0, {}, appleParis(2024, 9, 5, 19, 2, 30) + 0.05, tomJid, meJid, u"Danke für die Glückwünsche! 🎈"_qs},
    };
    int pk = 0;
    for (const Message& m : messages) {
        // The key doubles as ZSORT. The list is in date order, so sort order and time agree; a
        // message inserted in the middle should keep that order.
        ++pk;
        // The one date fills both ZMESSAGEDATE and ZSENTDATE. The status is 13 for sent messages
        // and 8 for received ones, and message 1 gets the stanza id 3EB00001A7F2C9.
        db.run(u"INSERT INTO ZWAMESSAGE (Z_PK, Z_ENT, ZISFROMME, ZMESSAGESTATUS, ZMESSAGETYPE, ZSORT, ZCHATSESSION, "
               "ZMEDIAITEM, ZMESSAGEDATE, ZSENTDATE, ZFROMJID, ZSTANZAID, ZTEXT, ZTOJID) "
               "VALUES (?, 9, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_qs,
               {pk, m.fromMe ? 1 : 0, m.fromMe ? 13 : 8, m.type, pk, m.chat, m.media, m.date, m.date, m.from,
                u"3EB0%1A7F2C9"_qs.arg(pk, 4, 10, QLatin1Char('0')), m.text, m.to});
    }
    db.exec(u"COMMIT"_qs);
}

// People cover the awkward cases: an organisation without a name, a number without any name, two
// identical numbers on one person, two e-mail addresses, and phone numbers with spaces, dots,
// brackets, a plus sign or a 00 prefix.
void addContactsSample(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::homeDomain, where::addressBookDb));
    db.exec(schema::addressBook());
    db.exec(u"BEGIN"_qs);
    struct Person {
        QVariant first, last, org;
        QList<std::pair<int, QString>> values; // property (3 phone, 4 e-mail, others unused), value
    };
    // A null QVariant, stored as NULL and not as empty text.
    const QVariant none;
    const QList<Person> people = {
        {u"Zoé"_qs, u"Lefèvre"_qs, none, {{3, u"06 12 34 56 78"_qs}, {4, u"zoe.lefevre@example.fr"_qs}}},
        {u"Ana"_qs, u"Ribeiro"_qs, none, {{3, u"+33 6 98 76 54 32"_qs}, {3, u"+33 6 98 76 54 32"_qs}}},
        {u"Maxime"_qs, u"Durand"_qs, none, {{4, u"maxime.durand@icloud.com"_qs}}},
        {u"Tom"_qs, u"Müller"_qs, none, {{3, u"+49 151 2345 6789"_qs}}},
        {none, none, u"Boulangerie Pâtisserie Ô Délices"_qs, {{3, u"01 45 67 89 10"_qs}}},
        {u"Jean-François"_qs, u"Nguyễn"_qs, u"Northwind Labs"_qs,
         {{3, u"+1 (415) 555-0123"_qs}, {22, u"https://northwind.example.com"_qs}}},
        {u"Chloé"_qs, u"Dubois"_qs, none,
         {{3, u"0033 7 11 22 33 44"_qs}, {4, u"chloe.dubois@example.fr"_qs}, {5, u"12 rue des Lilas, Lyon"_qs}}},
        {u"Inès"_qs, u"Moreau"_qs, none, {{4, u"ines.moreau@example.org"_qs}, {4, u"i.moreau@work.example.org"_qs}}},
        {u"Maman"_qs, none, none, {{3, u"06.11.22.33.44"_qs}, {3, u"04 78 12 34 56"_qs}}},
        {none, none, none, {{3, u"+44 20 7946 0958"_qs}}},
    };
    for (const Person& p : people) {
        db.run(u"INSERT INTO ABPerson (First, Last, Organization, Kind) VALUES (?, ?, ?, 0)"_qs, {p.first, p.last, p.org});
        // Read straight after the person is inserted, because each ABMultiValue insert below
        // changes the last row id.
        const qint64 id = db.lastRowId();
        // Identifiers restart at 0 for each person, so Ana's two equal numbers become separate
        // rows with identifiers 0 and 1.
        int n = 0;
        for (const auto& [property, value] : p.values)
            db.run(u"INSERT INTO ABMultiValue (record_id, property, identifier, label, value) VALUES (?, ?, ?, 1, ?)"_qs,
                   {id, property, n++, value});
    }
    db.exec(u"COMMIT"_qs);
}

void addCallsSample(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::homeDomain, where::callHistoryDb));
    db.exec(schema::callHistory());
    // The values bound are answered, call type, originated, date, duration in seconds, provider,
    // unique id and address; the read flag and country are fixed for the whole list.
    const QString call = u"INSERT INTO ZCALLRECORD (Z_ENT, ZANSWERED, ZCALLTYPE, ZORIGINATED, ZREAD, ZDATE, ZDURATION, "
                         "ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER, ZUNIQUE_ID, ZADDRESS) "
                         "VALUES (2, ?, ?, ?, 1, ?, ?, 'fr', ?, ?, ?)"_qs;
    const QString phone = u"com.apple.Telephony"_qs;
    const QString faceTime = u"com.apple.FaceTime"_qs;
    int n = 0;
    // Counts up through the captured n, so the first call ends in 000000000001 and the ids stay
    // unique however many calls are added.
    auto uid = [&n] { return u"A1B2C3D4-0000-4000-8000-%1"_qs.arg(++n, 12, 10, QLatin1Char('0')); };
    // Outgoing calls have ZANSWERED 0 even when they lasted, here 75 seconds. Incoming ones have 1
    // with a duration, or 0 with a duration of zero when missed. The answered flag alone therefore
    // doesn't tell a missed call from an outgoing one.
    db.run(call, {0, 1, 1, appleParis(2024, 4, 1, 9, 30, 5), 75.0, phone, uid(), u"+33612345678"_qs});
    db.run(call, {1, 1, 0, appleParis(2024, 4, 2, 19, 2, 44), 312.4, phone, uid(), u"0698765432"_qs});
    db.run(call, {0, 1, 0, appleParis(2024, 4, 3, 13, 15, 0), 0.0, phone, uid(), u"+33170000000"_qs});
    // The one FaceTime call: its type is 8 and its address is an e-mail, which belongs to Maxime
    // in the contacts.
    db.run(call, {1, 8, 0, appleParis(2024, 4, 6, 20, 0, 12), 1843.0, faceTime, uid(), u"maxime.durand@icloud.com"_qs});
    // Older phones store the address as bytes.
    db.run(call, {0, 1, 1, appleParis(2024, 4, 8, 17, 45, 30), 3725.0, phone, uid(), QByteArray(" +14155550123 ")});
    // The QByteArray is bound as a blob. This is the number of the previous call without the
    // surrounding spaces, so the two belong together only after trimming.
    db.run(call, {0, 1, 0, appleParis(2024, 4, 9, 8, 12, 9), 0.0, phone, uid(), QByteArray("+14155550123")});
    db.run(call, {1, 1, 0, appleParis(2024, 4, 20, 11, 5, 51), 59.9, phone, uid(), u"06 11 22 33 44"_qs});
    db.run(call, {0, 1, 1, appleParis(2024, 4, 27, 8, 40, 0), 42.0, phone, uid(), u"+33145678910"_qs});
    db.run(call, {1, 1, 0, appleParis(2024, 9, 5, 19, 30, 0), 605.0, phone, uid(), u"+4915123456789"_qs});
    db.run(call, {0, 1, 0, appleParis(2024, 10, 2, 22, 48, 3), 0.0, phone, uid(), u""_qs});
}

void addCalendarSample(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::homeDomain, where::calendarDb));
    db.exec(schema::calendar());
    // One exec() runs both inserts. The explicit ROWIDs are what the events below pass as calendar
    // and location; locations 2 and 3 have a title only.
    db.exec(u"INSERT INTO Calendar (ROWID, store_id, title, color) VALUES (1, 1, 'Domicile', '#1BADF8'),"
            "(2, 1, 'Travail', '#CC73E1'), (3, 2, 'Anniversaires', '#FF9500');"
            "INSERT INTO Location (ROWID, title, address, latitude, longitude) VALUES "
            "(1, 'Café de Flore', '172 Bd Saint-Germain, 75006 Paris', 48.8541, 2.3326),"
            "(2, 'Salle Jaurès', NULL, NULL, NULL), (3, 'Cabinet dentaire Dr Lefèvre', NULL, NULL, NULL)"_qs);
    const QString item = u"INSERT INTO CalendarItem (summary, location_id, start_date, end_date, all_day, calendar_id, "
                         "start_tz) VALUES (?, ?, ?, ?, ?, ?, 'Europe/Paris')"_qs;
    // Takes a length in hours and stores an end time in seconds: 0.5 adds 1800. An empty location
    // becomes NULL.
    auto add = [&](const QString& summary, const QVariant& location, double start, double hours, int allDay, int cal) {
        db.run(item, {summary, location, start, start + hours * 3600, allDay, cal});
    };
    add(u"Dentiste"_qs, 3, appleParis(2024, 4, 4, 10, 30), 0.5, 0, 1);
    add(u"Réunion d'équipe"_qs, 2, appleParis(2024, 4, 8, 9, 0), 1, 0, 2);
    // Same title and place as the event before, one week later, so the two differ only by their
    // dates.
    add(u"Réunion d'équipe"_qs, 2, appleParis(2024, 4, 15, 9, 0), 1, 0, 2);
    // An all-day event runs from midnight for 24 hours, ending at the next midnight.
    add(u"Anniversaire de Zoé"_qs, {}, appleParis(2024, 4, 12, 0, 0), 24, 1, 3);
    add(u"Dîner avec Ana"_qs, 1, appleParis(2024, 4, 19, 20, 0), 2.5, 0, 1);
    add(u"Vol Paris → Lisbonne AF1024"_qs, {}, appleParis(2024, 5, 10, 7, 45), 2.5, 0, 1);
    add(u"Feu d'artifice"_qs, {}, appleParis(2024, 7, 14, 22, 30), 1, 0, 1);
}

// A note and its body are two rows that point at each other: ZNOTEDATA in the note names the body,
// and ZNOTE in the body names the note. Both use the same number here, starting at 2 because key 1
// is the folder that each note refers to.
void addNotesSample(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::notesDomain, where::notesDb));
    db.exec(schema::notes());
    // The folder is a row of the same table without a note title.
    db.exec(u"INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, Z_ENT, ZTITLE2, ZIDENTIFIER) "
            "VALUES (1, 15, 'Notes', 'DefaultFolder-CloudKit')"_qs);
    const QString note = u"INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, Z_ENT, ZISPASSWORDPROTECTED, ZFOLDER, ZNOTEDATA, "
                         "ZCREATIONDATE1, ZMODIFICATIONDATE1, ZTITLE1, ZSNIPPET) VALUES (?, 12, ?, 1, ?, ?, ?, ?, ?)"_qs;
    const QString data = u"INSERT INTO ZICNOTEDATA (Z_PK, Z_ENT, ZNOTE, ZDATA) VALUES (?, 11, ?, ?)"_qs;

    db.run(note, {2, 0, 2, appleParis(2024, 3, 28, 18, 0), appleParis(2024, 4, 6, 10, 12, 40), u"Liste de courses"_qs,
                  u"Pain, lait, œufs"_qs});
    db.run(data, {2, 2, noteData(u"Liste de courses\nPain\nLait\nŒufs  x12\n\tTomates cerises"_qs)});
    // This note names body 3, but no such row is inserted, which gives a titled note without any
    // text.
    db.run(note, {3, 0, 3, appleParis(2024, 4, 10, 21, 30), {}, u"Idées cadeaux"_qs, {}});
    // Untitled, never modified.
    db.run(note, {4, 0, 4, appleParis(2024, 4, 14, 7, 55, 2), {}, {}, {}});
    db.run(data, {4, 4, noteData(u"Rappeler le garage avant jeudi.\n\nDevis : 320 €"_qs)});
    // A locked note: its data is the encrypted archive, not gzip.
    db.run(note, {5, 1, 5, appleParis(2024, 2, 1, 12, 0), appleParis(2024, 4, 20, 16, 2, 7), u"Codes"_qs, {}});
    QByteArray locked = QByteArray("bplist00") + QByteArray::fromHex("d4010203040506070a")
        + "X$versionY$archiverT$topX$objects" + QByteArray::fromHex("12000186a05f100f") + "NSKeyedArchiver";
    // Filler from a formula (7, 158, 53 and so on), so the locked body has the same bytes on every
    // run.
    for (int i = 0; i < 96; ++i)
        locked.append(char((i * 151 + 7) & 0xff));
    db.run(data, {5, 5, locked});
    db.run(note, {6, 0, 6, appleParis(2024, 4, 30, 9, 0), appleParis(2024, 5, 2, 8, 41, 19), u"Voyage Lisbonne"_qs, {}});
    db.run(data, {6, 6, noteData(u"Voyage Lisbonne\n- Passeports\n- Adaptateur\n- Réserver le tram 28 🚋"_qs)});
}

void addSafariSample(BackupBuilder& b)
{
    // Where the phone keeps it: the home domain, not the app group.
    FixtureDb db(b.reserveFile(where::homeDomain, where::safariHomeDb));
    db.exec(schema::safari());
    const QString item = u"INSERT INTO history_items (id, url, domain_expansion, visit_count) VALUES (?, ?, ?, ?)"_qs;
    // The explicit ids are what the visits below use in history_item, so several visits can share
    // one address.
    db.run(item, {1, u"https://www.lemonde.fr/"_qs, u"lemonde"_qs, 3});
    db.run(item, {2, u"https://fr.wikipedia.org/wiki/Lisbonne"_qs, u"fr.wikipedia"_qs, 1});
    db.run(item, {3, u"https://meteofrance.com/previsions-meteo-france/paris/75000"_qs, u"meteofrance"_qs, 2});
    db.run(item, {4, u"http://lemonde.fr/"_qs, u"lemonde"_qs, 1});
    db.run(item, {5, u"https://www.marmiton.org/recettes/recette_tarte-aux-pommes_12345.aspx"_qs, u"marmiton"_qs, 1});
    const QString visit =
        u"INSERT INTO history_visits (history_item, visit_time, title, redirect_destination) VALUES (?, ?, ?, ?)"_qs;
    db.run(visit, {4, appleParis(2024, 4, 2, 7, 58, 1) + 0.2, {}, 2});
    db.run(visit, {1, appleParis(2024, 4, 2, 7, 58, 2) + 0.4, u"Le Monde.fr - Actualités et Infos"_qs, {}});
    db.run(visit, {3, appleParis(2024, 4, 5, 6, 45, 30) + 0.1, u"Météo Paris"_qs, {}});
    db.run(visit, {2, appleParis(2024, 4, 28, 22, 10, 5) + 0.9, u"Lisbonne — Wikipédia"_qs, {}});
    db.run(visit, {5, appleParis(2024, 5, 1, 18, 20, 44) + 0.3, u"Tarte aux pommes facile : recette"_qs, {}});
    db.run(visit, {1, appleParis(2024, 5, 2, 8, 1, 0) + 0.6, u"Le Monde.fr - Actualités et Infos"_qs, {}});
    db.run(visit, {3, appleParis(2024, 5, 3, 6, 50, 12) + 0.7, u"Météo Paris"_qs, {}});
}

void addPhotosSample(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::cameraRollDomain, where::photosDb));
    db.exec(schema::photos());
    // Width and height are what the database reports, not the size of the drawn picture: IMG_0001
    // claims 4032 by 3024 while its file is 400 by 300.
    struct Asset {
        QString file;
        int kind;
        int w, h;
        int favourite;
        double lat, lon;
        double created;
        QString uti;
        QByteArray content; // empty: kept in the cloud only, not in the backup
    };
    // Stored in both latitude and longitude for a photo without a position, in place of NULL.
    const double none = -180.0;
    const QList<Asset> assets = {
        {u"IMG_0001.JPG"_qs, 0, 4032, 3024, 1, 48.8566, 2.3522, appleParis(2024, 3, 30, 15, 2, 11), u"public.jpeg"_qs,
         landscape(400, 300, QColor(0x34, 0x98, 0xdb), "JPEG")},
        {u"IMG_0002.JPG"_qs, 0, 3024, 4032, 0, 45.764043, 4.835659, appleParis(2024, 4, 6, 11, 40, 0), u"public.jpeg"_qs,
         landscape(300, 400, QColor(0x27, 0xae, 0x60), "JPEG")},
        {u"IMG_0003.MOV"_qs, 1, 1920, 1080, 0, none, none, appleParis(2024, 4, 12, 12, 29, 50),
         u"com.apple.quicktime-movie"_qs, clipBytes("qt  ", 8192)},
        {u"IMG_0004.PNG"_qs, 0, 1170, 2532, 0, none, none, appleParis(2024, 4, 18, 9, 3, 27), u"public.png"_qs,
         landscape(117, 253, QColor(0x8e, 0x44, 0xad), "PNG")},
        {u"IMG_0005.JPG"_qs, 0, 4032, 3024, 0, 38.7223, -9.1393, appleParis(2024, 5, 11, 17, 20, 5), u"public.jpeg"_qs, {}},
        {u"IMG_0006.MOV"_qs, 1, 1080, 1920, 1, 38.7139, -9.1334, appleParis(2024, 5, 12, 10, 5, 44),
         u"com.apple.quicktime-movie"_qs, clipBytes("qt  ", 6144)},
    };
    int pk = 0;
    for (const Asset& a : assets) {
        ++pk;
        // Height is bound before width, following the column order and not the order in Asset.
        // Kind 1, the videos, gets a duration of 9.5 seconds and the rest get 0.
        db.run(u"INSERT INTO ZASSET (Z_PK, Z_ENT, ZCOMPLETE, ZFAVORITE, ZHIDDEN, ZKIND, ZTRASHEDSTATE, ZHEIGHT, ZWIDTH, "
               "ZDURATION, ZDATECREATED, ZMODIFICATIONDATE, ZLATITUDE, ZLONGITUDE, ZDIRECTORY, ZFILENAME, "
               "ZUNIFORMTYPEIDENTIFIER, ZUUID) VALUES (?, 33, 1, ?, 0, ?, 0, ?, ?, ?, ?, ?, ?, ?, 'DCIM/100APPLE', ?, ?, ?)"_qs,
               {pk, a.favourite, a.kind, a.h, a.w, a.kind == 1 ? 9.5 : 0.0, a.created, a.created, a.lat, a.lon, a.file,
                a.uti, u"5B1E7A2C-3D4F-4E60-8A9B-%1"_qs.arg(pk, 12, 10, QLatin1Char('0'))});
        // IMG_0005.JPG keeps its row but gets no file. The folder in this path has to match the
        // DCIM/100APPLE written in the row above.
        if (!a.content.isEmpty())
            b.addFile(where::cameraRollDomain, u"Media/DCIM/100APPLE/"_qs + a.file, a.content);
    }
}

}
