#include "parsers/WhatsappExtractor.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "records/MediaKind.h"
#include "records/RecordWords.h"
#include "platform/HugePages.h"

#include <QHash>

#include <algorithm>

namespace tw {

namespace {

const QString kQuery = QStringLiteral(
    "SELECT m.ZMESSAGEDATE AS date, m.ZTEXT AS text, m.ZISFROMME AS is_from_me, m.ZFROMJID AS from_jid, "
    "m.ZTOJID AS to_jid, s.ZPARTNERNAME AS partner_name, s.ZCONTACTJID AS chat_jid, m.ZMESSAGETYPE AS type, "
    "mi.ZMEDIALOCALPATH AS media_path, mi.ZMOVIEDURATION AS media_duration FROM ZWAMESSAGE m "
    "LEFT JOIN ZWACHATSESSION s ON m.ZCHATSESSION = s.Z_PK LEFT JOIN ZWAMEDIAITEM mi ON m.ZMEDIAITEM = mi.Z_PK "
    "ORDER BY m.ZMESSAGEDATE ASC");

// The names users gave themselves, by identifier, where the chat storage has the table.
const QString kPushNameQuery = QStringLiteral("SELECT ZJID AS jid, ZPUSHNAME AS push_name FROM ZWAPROFILEPUSHNAME");

// The domain of single users' identifiers.
constexpr QStringView kUserDomain = u"@s.whatsapp.net";

std::optional<MediaKind> kindOfType(const SqlValue& type)
{
    for (const auto& [t, kind] : {std::pair{1, MediaKind::Image}, {2, MediaKind::Video}, {3, MediaKind::Audio},
                                  {8, MediaKind::File}, {11, MediaKind::Video}, {15, MediaKind::Image}})
        if (sqlEquals(type, t))
            return kind;
    return std::nullopt;
}

// "+" and the digits of a single user's identifier (6 to 15 digits, "@", the user domain), else none.
std::optional<QString> phoneOfJid(const QString& jid)
{
    if (!jid.endsWith(kUserDomain))
        return std::nullopt;
    const QStringView digits = QStringView(jid).chopped(kUserDomain.size());
    if (digits.size() < 6 || digits.size() > 15)
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return u'+' + digits.toString();
}

// A chat storage without the table, or failing to give it, gives no push names.
QHash<QString, QString> pushNames(const SqlDb& db)
{
    QHash<QString, QString> names;
    try {
        SqlStatement q = db.prepare(kPushNameQuery);
        const int cJid = q.column("jid"), cName = q.column("push_name");
        while (q.next()) {
            const QString name = q.text(cName).trimmed();
            if (!name.isEmpty())
                names.insert(q.text(cJid), name);
        }
    } catch (const std::exception&) {
        Failure::caught(lcParsers(), "reading WhatsApp's push names");
        return {};
    }
    return names;
}

}

std::vector<WhatsappRecord> parseWhatsapp(Manifest& manifest)
{
    const std::optional<BackupFile> found =
        manifest.findDatabase(QStringLiteral("%ChatStorage.sqlite"), QStringLiteral("AppDomainGroup-group.net.whatsapp.%"));
    if (!found)
        return {};
    const BackupFile& storage = *found;
    SqlDb db = openRo(manifest.local(storage.localPath));

    const QHash<QString, QString> pushed = pushNames(db);
    std::vector<WhatsappRecord> records;
    // The records with a media file and its path in the storage's domain, resolved together.
    std::vector<std::size_t> withFile;
    RelativePaths relative;
    try {
        // One allocation for all records.
        SqlStatement count = db.prepare(QStringLiteral("SELECT count(*) AS n FROM ZWAMESSAGE"));
        if (count.next())
            reserveLarge(records, size_t(std::max<qint64>(0, sqlReal(count.value(count.column("n"))))));
        RowBudget budget(db, rowCap::whatsapp, {"ZWAMESSAGE"});
        SqlStatement q = db.prepare(kQuery);
        const int cDate = q.column("date"), cText = q.column("text"), cFromMe = q.column("is_from_me"),
                  cFrom = q.column("from_jid"), cTo = q.column("to_jid"), cPartner = q.column("partner_name"),
                  cChat = q.column("chat_jid"), cType = q.column("type"), cMedia = q.column("media_path"),
                  cDuration = q.column("media_duration");
        while (q.next()) {
            budget.take();
            QString text = q.text(cText).trimmed();
            const std::optional<MediaKind> kind = kindOfType(q.value(cType));
            if (text.isEmpty() && !kind)
                continue;
            if (text.isEmpty())
                text = words::placeholderFor(*kind);

            QString chat = QStringLiteral("?");
            for (int c : {cPartner, cChat, cFrom, cTo}) {
                if (!q.isNull(c)) {
                    chat = q.text(c);
                    break;
                }
            }
            if (const qsizetype at = chat.indexOf(u'@'); at >= 0)
                chat.truncate(at);

            WhatsappRecord r;
            r.datetime = appleTime(q.value(cDate));
            r.direction = sqlEquals(q.value(cFromMe), 1) ? MessageDirection::Sent : MessageDirection::Received;
            r.chat = std::move(chat);
            const QString chatJid = q.text(cChat);
            r.number = phoneOfJid(chatJid);
            if (!pushed.isEmpty())
                r.pushName = pushed.value(chatJid);
            r.text = std::move(text);
            if (kind) {
                const QString mediaPath = q.text(cMedia);
                MediaItem m;
                m.kind = *kind;
                if (!mediaPath.isEmpty()) {
                    withFile.push_back(records.size());
                    relative.add(QStringLiteral("Message/") + mediaPath);
                }
                m.ext = fileExt(mediaPath);
                m.name = mediaPath.mid(mediaPath.lastIndexOf(u'/') + 1);
                const SqlValue duration = q.value(cDuration);
                if (isNumber(duration) && sqlReal(duration) > 0)
                    m.duration = sqlReal(duration);
                r.media.append(std::move(m));
            }
            records.push_back(std::move(r));
        }
        const std::vector<QString> paths = manifest.resolveListed(storage.domain, relative);
        for (std::size_t i = 0; i < withFile.size(); ++i)
            records[withFile[i]].media.first().path = paths[i];
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "WhatsApp could not be read:" << currentErrorType();
        throw;
    }
    return records;
}

}
