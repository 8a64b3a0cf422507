/*
 * Builds a phone backup folder on disk from fixed conversations, optional generated ones and the
 * databases of the other categories. writeSampleBackup() drives it: plists first, then the message
 * database inside one transaction, then the categories, and the manifest database last. One
 * BackupBuilder and one SmsDbBuilder pass through these steps, and the row ids returned for
 * handles, chats and messages tie later rows to earlier ones. writeSampleHome() only picks the
 * folder and hands over.
 */
#include "BackupSample.h"

#include "BackupBuilder.h"
#include "CategoryFixtures.h"
#include "BackupSmsDb.h"
#include "BackupSqlite.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QPainter>

#include <random>

namespace tw::test {

namespace {

QByteArray sampleImage(const char* format, QColor from, QColor to)
{
    QImage img(160, 120, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 160, 120);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(img.rect(), g);
    // The painter has to let go of the image before it is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// Uses the first two pairs of guid characters as folder levels: "A1B2C3D4-0001" with
// "IMG_0412.JPG" gives Library/SMS/Attachments/A1/B2/A1B2C3D4-0001/IMG_0412.JPG. The backup file
// takes this path as it is, while the database row puts "~/" in front, so both must come from the
// same guid and name.
QString attachmentPath(const QString& guid, const QString& name)
{
    return QStringLiteral("Library/SMS/Attachments/%1/%2/%3/%4").arg(guid.left(2), guid.mid(2, 2), guid, name);
}

// Row ids in the handle table, not phone numbers or addresses.
struct People {
    qint64 zoe, ana, maxime, tom, oncle;
};

// Adds o.scale messages in a single pass, drawing sender, phrase, direction and time gap from one
// seeded generator. `chats` must list the one-to-one chats in the order of `handles` (zoe, ana,
// maxime, tom, oncle), because the same index picks both. A scale of 0 adds nothing.
void writeGenerated(SmsDbBuilder& sms, BackupBuilder& b, const People& h, const std::vector<qint64>& chats,
                    const SampleOptions& o)
{
    static const char16_t* phrases[] = {
        u"Salut, ça va ?", u"On se retrouve au café à 18 h ?", u"Je suis en retard, désolé 🙏",
        u"Bonne fête ! 🎉", u"Tu as vu le match hier soir ?", u"Merci pour tout, c'était génial",
        u"Rendez-vous devant la gare Saint-Lazare", u"J'arrive dans cinq minutes", u"D'accord 👍",
        u"Peux-tu acheter du pain en rentrant ?", u"Le colis est arrivé", u"Très bien, à demain !",
        u"Où est-ce qu'on mange ce soir ?", u"Joyeux anniversaire Zoé !", u"Je t'envoie l'adresse",
    };
    const qint64 handles[] = {h.zoe, h.ana, h.maxime, h.tom, h.oncle};
    std::mt19937 rng(o.seed);
    std::uniform_int_distribution<int> phrase(0, int(std::size(phrases)) - 1), who(0, 4), gap(30, 3600);
    const QByteArray jpeg = sampleImage("JPEG", QColor(40, 90, 200), QColor(250, 200, 80));
    qint64 date = appleNanos(u"2019-01-01T08:00:00Z"_qs);
    // Prepared once for the whole loop, where SmsDbBuilder::message() would compile its SQL on
    // each call. Both statements are finalized when this function returns, which must happen
    // before the caller closes the database.
    auto insert = sms.db().prepare(u"INSERT INTO message (date, text, attributedBody, is_from_me, service, handle_id)"
                                   " VALUES (?, ?, ?, ?, 'iMessage', ?)"_qs);
    auto join = sms.db().prepare(u"INSERT INTO chat_message_join (chat_id, message_id) VALUES (?, ?)"_qs);
    for (qint64 i = 0; i < o.scale; ++i) {
        // Each message is 30 to 3600 seconds after the previous one, converted to nanoseconds, so
        // generated dates strictly increase. The order of the draws is part of the result: moving
        // one changes all content that follows for the same seed.
        date += qint64(gap(rng)) * 1000000000LL;
        const int w = who(rng);
        const QString text = QString::fromUtf16(phrases[phrase(rng)]);
        // Messages 7, 57, 107 and so on keep their text only in the attributed body, with a NULL
        // text column.
        const bool bodyOnly = i % 50 == 7;
        insert.run({date, bodyOnly ? QVariant() : QVariant(text), bodyOnly ? QVariant(typedstreamBody(text)) : QVariant(),
                    int(rng() & 1), handles[w]});
        // Read before the join insert, which would replace the last row id with its own.
        const qint64 id = sms.db().lastRowId();
        join.run({chats[size_t(w)], id});
        // Hits i = 250, 750, 1250 and so on, which never coincide with the body-only messages. For
        // 250 the guid is "000000FA-GEN" and the name IMG_0250.JPG. Message 10250 gets that name
        // again, but its guid "0000280A-GEN" puts it in another folder.
        if (i % 500 == 250) {
            const QString guid = QStringLiteral("%1").arg(i, 8, 16, QChar(u'0')).toUpper() + u"-GEN"_qs;
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i % 10000, 4, 10, QChar(u'0'));
            b.addFile(u"MediaDomain"_qs, attachmentPath(guid, name), jpeg);
            sms.attachment(id, u"~/"_qs + attachmentPath(guid, name), u"image/jpeg"_qs, u"public.jpeg"_qs, name);
        }
    }
}

}

QString writeSampleBackup(const QString& outDir, const SampleOptions& o)
{
    const QString dir = QDir(outDir).filePath(QStringLiteral("backup/") + QLatin1String(kSampleUdid));
    // Clears only this device's folder, so a second run starts empty and the rest of outDir stays.
    QDir(dir).removeRecursively();
    BackupBuilder b(dir);
    b.writeInfoPlist(u"iPhone de Zoé & Ana"_qs, u"17.4.1"_qs, u"iPhone14,2"_qs, u"2024-11-02T09:15:00Z"_qs, o.sampleMark);
    b.writeManifestPlist(false);

    SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
    // One transaction around all message rows spares a disk sync per insert. The tables already
    // exist by now, created by the constructor.
    sms.begin();
    People h;
    h.zoe = sms.handle(u"+33612345678"_qs);
    h.ana = sms.handle(u"+33698765432"_qs);
    h.maxime = sms.handle(u"maxime.durand@icloud.com"_qs);
    h.tom = sms.handle(u"+4915123456789"_qs, u"SMS"_qs);
    h.oncle = sms.handle(u"+14155550123"_qs, u"SMS"_qs);
    const qint64 cZoe = sms.chat(u"+33612345678"_qs);
    const qint64 cAna = sms.chat(u"+33698765432"_qs);
    const qint64 cMaxime = sms.chat(u"maxime.durand@icloud.com"_qs);
    const qint64 cTom = sms.chat(u"+4915123456789"_qs);
    const qint64 cOncle = sms.chat(u"+14155550123"_qs);
    const qint64 cFamily = sms.chat(u"chat948372615049382716"_qs, u"Famille Müller 👨‍👩‍👧"_qs);
    // Without a display name the column is NULL.
    const qint64 cTrip = sms.chat(u"chat112233445566778899"_qs);

    // Takes the date as UTC text so the conversations below stay readable, and returns the message
    // row id that attachments need. Sent messages also carry a handle, that of the other person.
    auto msg = [&](const char* utc, const QVariant& text, bool fromMe, qint64 handle, qint64 chat,
                   const QVariant& body = {}) {
        return sms.message(appleNanos(QString::fromLatin1(utc)), text, fromMe, handle, body, chat);
    };
    const QByteArray jpeg = sampleImage("JPEG", QColor(200, 60, 90), QColor(30, 180, 160));
    const QByteArray png = sampleImage("PNG", QColor(20, 20, 20), QColor(240, 240, 240));

    // Around the change to summer time (2024-03-31 01:00 UTC in Paris).
    msg("2024-03-30T23:45:00Z", u"Tu dors ? 🌙"_qs, false, h.zoe, cZoe);
    // 00:30 UTC is 01:30 in Paris, and the next message at 01:30 UTC is already 03:30 there: one
    // hour apart, two hours on the clock.
    msg("2024-03-31T00:30:00Z", u"Pas encore, je regarde un film à la télé"_qs, true, h.zoe, cZoe);
    msg("2024-03-31T01:30:00Z", QVariant(), false, h.zoe, cZoe, typedstreamBody(u"On se voit à la crêperie demain ?"_qs));
    // U+FFFC is the Unicode object replacement character, standing in the text where the photo
    // goes.
    const qint64 photo = msg("2024-03-31T09:12:00Z", QString(QChar(0xFFFC)), true, h.zoe, cZoe);
    b.addFile(u"MediaDomain"_qs, attachmentPath(u"A1B2C3D4-0001"_qs, u"IMG_0412.JPG"_qs), jpeg);
    sms.attachment(photo, u"~/"_qs + attachmentPath(u"A1B2C3D4-0001"_qs, u"IMG_0412.JPG"_qs), u"image/jpeg"_qs,
                   u"public.jpeg"_qs, u"IMG_0412.JPG"_qs);
    const qint64 voice = msg("2024-04-02T17:05:00Z", QVariant(), false, h.zoe, cZoe);
    // Only the first four bytes resemble a CAF file; the other 400 are filler, so this cannot be
    // played.
    b.addFile(u"MediaDomain"_qs, attachmentPath(u"B7C8D9E0-0002"_qs, u"Audio Message.caf"_qs), QByteArray("caff", 4) + QByteArray(400, '\x01'));
    sms.attachment(voice, u"~/"_qs + attachmentPath(u"B7C8D9E0-0002"_qs, u"Audio Message.caf"_qs), u"audio/x-caf"_qs,
                   u"com.apple.coreaudio-format"_qs, QVariant());

    msg("2024-05-10T12:00:00Z", u"Bonjour Ana, c'est Zoé. Ça te dit un déjeuner vendredi ?"_qs, true, h.ana, cAna);
    const qint64 vid = msg("2024-05-10T12:03:00Z", u"Regarde ça 😂"_qs, false, h.ana, cAna);
    b.addFile(u"MediaDomain"_qs, attachmentPath(u"C0FFEE00-0003"_qs, u"IMG_0520.MOV"_qs), QByteArray(2048, '\x07'));
    sms.attachment(vid, u"~/"_qs + attachmentPath(u"C0FFEE00-0003"_qs, u"IMG_0520.MOV"_qs), u"video/quicktime"_qs,
                   u"com.apple.quicktime-movie"_qs, u"IMG_0520.MOV"_qs);
    // A link preview: its payload is never listed.
    const qint64 link = msg("2024-05-10T12:05:00Z", u"https://www.example.fr/recette-galette"_qs, false, h.ana, cAna);
    sms.attachment(link, u"~/Library/SMS/Attachments/9a/10/ABCD/preview.pluginPayloadAttachment"_qs, QVariant(),
                   u"com.apple.messages.URLBalloonProvider"_qs, QVariant());

    msg("2024-06-01T08:30:00Z", u"Salut Maxime, tu as reçu le devis ?"_qs, true, h.maxime, cMaxime);
    const qint64 pdf = msg("2024-06-01T08:41:00Z", u"Oui, le voici"_qs, false, h.maxime, cMaxime);
    b.addFile(u"MediaDomain"_qs, attachmentPath(u"D1E2F3A4-0004"_qs, u"Devis_2024-117.pdf"_qs), QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    // The transfer name differs from the stored file name and has spaces at both ends, so a
    // reader's choice between the two shows in its output.
    sms.attachment(pdf, u"~/"_qs + attachmentPath(u"D1E2F3A4-0004"_qs, u"Devis_2024-117.pdf"_qs), u"application/pdf"_qs,
                   u"com.adobe.pdf"_qs, u" Devis n°117.pdf "_qs);
    // An attachment the backup does not hold.
    const qint64 lost = msg("2024-06-02T10:00:00Z", u"Et les photos du chantier"_qs, false, h.maxime, cMaxime);
    sms.attachment(lost, u"~/"_qs + attachmentPath(u"E5F6A7B8-0005"_qs, u"IMG_0601.HEIC"_qs), u"image/heic"_qs,
                   u"public.heic"_qs, QVariant());

    // A named group chat with three people.
    msg("2024-07-14T10:00:00Z", u"Qui vient au feu d'artifice ce soir ? 🎆"_qs, false, h.tom, cFamily);
    msg("2024-07-14T10:02:00Z", u"Moi ! Et j'apporte des crêpes"_qs, true, h.zoe, cFamily);
    msg("2024-07-14T10:04:00Z", QVariant(), false, h.ana, cFamily, typedstreamBody(u"Je serai là vers 21 h 30, gardez-moi une place"_qs));
    // 22:47 UTC is 00:47 on 15 July in Paris, so this falls on another local day than the messages
    // above.
    const qint64 grp = msg("2024-07-14T22:47:00Z", u""_qs, false, h.tom, cFamily);
    b.addFile(u"MediaDomain"_qs, attachmentPath(u"F00DBABE-0006"_qs, u"feu.png"_qs), png);
    sms.attachment(grp, u"~/"_qs + attachmentPath(u"F00DBABE-0006"_qs, u"feu.png"_qs), u"image/png"_qs,
                   u"public.png"_qs, u"feu.png"_qs);
    // A group without a display name: its identifier is the conversation key.
    msg("2024-08-20T15:00:00Z", u"Le train part à 7 h 12 de Lyon Part-Dieu"_qs, false, h.ana, cTrip);
    // The line breaks inside the text are intended, to cover messages of several lines.
    msg("2024-08-20T15:01:00Z", u"Parfait, je réserve l'Airbnb à Annecy 🏔️\nArrivée samedi 14 h\nDépart dimanche soir"_qs, false, h.maxime, cTrip);

    msg("2024-09-05T18:20:00Z", u"Alles Gute zum Geburtstag, Tom!"_qs, true, h.tom, cTom);
    msg("2024-09-06T02:10:00Z", u"Hey, are you coming to SF next month?"_qs, false, h.oncle, cOncle);
    // Around the change back to winter time (2024-10-27 01:00 UTC in Paris).
    msg("2024-10-27T00:30:00Z", u"Pense à reculer ta montre cette nuit ⏰"_qs, false, h.zoe, cZoe);
    // Both this message and the one before read 02:30 on a Paris clock, first in summer time and
    // then in winter time. Only the UTC instant puts them in order.
    msg("2024-10-27T01:30:00Z", u"C'est fait, une heure de sommeil en plus 😴"_qs, true, h.zoe, cZoe);
    // Nothing to show: neither text nor attachment.
    msg("2024-10-28T08:00:00Z", QVariant(), false, h.zoe, cZoe);
    // These rows get higher ids than the messages above although their dates start in 2019, so row
    // order is not date order. The chat list follows the order of the fields in People.
    writeGenerated(sms, b, h, {cZoe, cAna, cMaxime, cTom, cOncle}, o);
    // Commit comes before close, since SQLite rolls back a transaction still open when its
    // connection closes.
    sms.commit();
    sms.close();

    // The other categories, and the address book that names the people of the messages.
    o.whatsappMessages > 0 ? addWhatsappBulk(b, o.whatsappMessages) : addWhatsappSample(b);
    // WhatsApp and photos are not in this list because each can be swapped for a bulk version.
    for (auto add : {addContactsSample, addCallsSample, addCalendarSample, addNotesSample, addSafariSample})
        add(b);
    o.photos > 0 ? addPhotosBulk(b, o.photos) : addPhotosSample(b);
    // Runs after every step that adds a file to the builder.
    b.writeManifestDb();
    return dir;
}

// Returns the folder that contains "backup", not the device folder writeSampleBackup() returns.
// QTemporaryDir deletes its content on destruction by default, so `home` must outlive any use of
// the path.
QString writeSampleHome(const QTemporaryDir& home, const SampleOptions& options)
{
    const QString outDir = home.filePath(QStringLiteral("Quenbry"));
    writeSampleBackup(outDir, options);
    return outDir;
}

}
