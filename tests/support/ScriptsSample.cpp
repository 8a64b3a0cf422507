/*
 * Builds an unencrypted backup with an SMS database of three one-to-one conversations and a group,
 * and an address book naming the four correspondents. Messages refer to handles and chats by the
 * row ids returned when these are created, so both come first. The address book is tied to the
 * messages by phone number alone, and the manifest database is written after both files are
 * filled.
 */
#include "ScriptsSample.h"

#include "BackupBuilder.h"
#include "BackupSmsDb.h"
#include "CategoryFixtures.h"

#include <QDir>

namespace tw::test {

QString writeScriptsBackup(const QString& outDir)
{
    const QString dir = QDir(outDir).filePath(QStringLiteral("backup/") + QLatin1String(kScriptsUdid));
    // Clears what an earlier run left, so that no old file stays beside the new ones.
    QDir(dir).removeRecursively();
    BackupBuilder b(dir);
    b.writeInfoPlist(u"iPhone de Léa"_qs, u"17.5"_qs, u"iPhone15,2"_qs, u"2024-11-02T09:15:00Z"_qs, true);
    b.writeManifestPlist(false);

    SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
    sms.begin();
    const qint64 mohammed = sms.handle(u"+971501234567"_qs);
    const qint64 noa = sms.handle(u"+972521234567"_qs);
    const qint64 kim = sms.handle(u"+821012345678"_qs);
    const qint64 sam = sms.handle(u"+33711223344"_qs);
    // A one-to-one chat is identified by the correspondent's number, the same string as the
    // handle. The group has an identifier of its own and a title.
    const qint64 cMohammed = sms.chat(u"+971501234567"_qs);
    const qint64 cNoa = sms.chat(u"+972521234567"_qs);
    const qint64 cKim = sms.chat(u"+821012345678"_qs);
    const qint64 cGroup = sms.chat(u"chat556677889900112233"_qs, u"Voyage 🧳"_qs);
    // Times are given in UTC. The handle names the other party even when the owner is the sender,
    // as in the replies below.
    auto msg = [&](const char* utc, const QString& text, bool fromMe, qint64 handle, qint64 chat) {
        return sms.message(appleNanos(QString::fromLatin1(utc)), text, fromMe, handle, QVariant(), chat);
    };
    // Right-to-left text with Latin names and digits inside it, so one line mixes both directions.
    msg("2024-08-20T15:01:00Z", u"تمام! سأنتظرك عند البوابة 12 مع Ahmed و Sara"_qs, false, mohammed, cMohammed);
    msg("2024-08-20T15:03:00Z", u"Parfait, à tout à l'heure 🥰"_qs, true, mohammed, cMohammed);
    msg("2024-08-20T15:04:00Z", u"شكرا جزيلا 🥺 🫶"_qs, false, mohammed, cMohammed);
    msg("2024-08-21T09:00:00Z", u"Tu es prête ?"_qs, true, noa, cNoa);
    msg("2024-08-21T09:02:00Z", u"מוכן!"_qs, false, noa, cNoa);
    msg("2024-08-21T09:03:00Z", u"אני מגיעה בעוד 10 דקות 🥲"_qs, false, noa, cNoa);
    msg("2024-08-22T11:00:00Z", u"안녕하세요, 잘 지내요? 🫠"_qs, false, kim, cKim);
    msg("2024-08-22T11:01:00Z", u"你好，明天见 · こんにちは、また明日"_qs, true, kim, cKim);
    msg("2024-08-22T11:02:00Z", u"สวัสดีครับ ขอบคุณมาก · नमस्ते, आप कैसे हैं?"_qs, false, kim, cKim);
    msg("2024-08-23T18:00:00Z", u"Valises prêtes 🧳 et soirée 🪩 ce soir"_qs, false, sam, cGroup);
    // The rainbow flag is one visible sign made of four code points: white flag, variation
    // selector, zero-width joiner and rainbow. Splitting the text between them would show a
    // different sign.
    msg("2024-08-23T18:01:00Z", u"Fierté 🏳️‍🌈 !"_qs, false, sam, cGroup);
    msg("2024-08-23T18:02:00Z", u"J'arrive"_qs, false, noa, cGroup);
    msg("2024-08-23T18:03:00Z", u"On part à 20 h"_qs, true, sam, cGroup);
    sms.commit();
    sms.close();

    FixtureDb db(b.reserveFile(where::homeDomain, where::addressBookDb));
    db.exec(schema::addressBook());
    db.exec(u"BEGIN"_qs);
    // The cards write numbers with spaces, while the handles above have none. The last is also in
    // national form: 07 11 22 33 44 has to be matched with +33711223344, so comparing the strings
    // as they stand is not enough.
    const QList<std::pair<std::pair<QString, QString>, QString>> people = {
        {{u"محمد"_qs, u"العلي"_qs}, u"+971 50 123 4567"_qs},
        {{u"נועה"_qs, u"כהן 🌻"_qs}, u"+972 52 123 4567"_qs},
        {{u"김"_qs, u"민준"_qs}, u"+82 10 1234 5678"_qs},
        {{u"Sam"_qs, u"Martin 🏳️‍🌈"_qs}, u"07 11 22 33 44"_qs},
    };
    for (const auto& [name, phone] : people) {
        db.run(u"INSERT INTO ABPerson (First, Last, Organization, Kind) VALUES (?, ?, NULL, 0)"_qs, {name.first, name.second});
        // The row id is that of the person just inserted; any insert placed between the two would
        // attach the number to the wrong row.
        db.run(u"INSERT INTO ABMultiValue (record_id, property, identifier, label, value) VALUES (?, 3, 0, 1, ?)"_qs,
               {db.lastRowId(), phone});
    }
    db.exec(u"COMMIT"_qs);
    b.writeManifestDb();
    return dir;
}

}
