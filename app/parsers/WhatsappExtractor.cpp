#include "parsers/WhatsappExtractor.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "parsers/MessageDate.h"
#include "parsers/RowBudget.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "records/MediaKind.h"
#include "records/RecordWords.h"
#include "platform/HugePages.h"
#include "records/StringArena.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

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

// Who a message is with, as its party columns give it.
struct Party {
    QString chat;
    std::optional<QString> number;
    QString pushName;
};

// The partner's name, the chat's identifier, the sender's and the addressee's, in this order.
Party partyOf(const SqlStatement& q, const std::array<int, 4>& columns, const QHash<QString, QString>& pushed)
{
    Party p;
    p.chat = QStringLiteral("?");
    for (int c : columns) {
        if (!q.isNull(c)) {
            p.chat = q.text(c);
            break;
        }
    }
    if (const qsizetype at = p.chat.indexOf(u'@'); at >= 0)
        p.chat.truncate(at);
    const QString chatJid = q.text(columns[1]);
    p.number = phoneOfJid(chatJid);
    if (!pushed.isEmpty())
        p.pushName = pushed.value(chatJid);
    return p;
}

// A column's type and bytes, so that equal keys mean equal values.
void appendKey(std::string& key, const SqlStatement& q, int col)
{
    const SqlStatement::Type type = q.type(col);
    QByteArray other;
    QByteArrayView bytes;
    if (type == SqlStatement::Type::Text)
        bytes = q.utf8(col);
    else if (type == SqlStatement::Type::Blob)
        bytes = q.blob(col);
    else if (type != SqlStatement::Type::Null)
        bytes = other = q.text(col).toUtf8();
    const auto size = std::uint32_t(bytes.size());
    key += char(type);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(bytes.data(), size_t(bytes.size()));
}

// The one sender identifier of the messages sent from the phone, where they give one.
class OwnSender {
public:
    void see(const SqlStatement& q, int col)
    {
        if (_mixed || q.isNull(col))
            return;
        if (q.type(col) != SqlStatement::Type::Text) {
            _mixed = true;
            return;
        }
        const QByteArrayView jid = q.utf8(col);
        if (!_seen) {
            _jid = jid.toByteArray();
            _seen = true;
        } else if (jid != QByteArrayView(_jid)) {
            _mixed = true;
        }
    }

    std::optional<QString> number() const
    {
        if (!_seen || _mixed)
            return std::nullopt;
        return phoneOfJid(QString::fromUtf8(_jid));
    }

private:
    QByteArray _jid;
    bool _seen = false;
    bool _mixed = false;
};

}

WhatsappRead readWhatsapp(Manifest& manifest)
{
    const std::optional<BackupFile> found =
        manifest.findDatabase(QStringLiteral("%ChatStorage.sqlite"), QStringLiteral("AppDomainGroup-group.net.whatsapp.%"));
    if (!found)
        return {};
    const BackupFile& storage = *found;
    SqlDb db = openRo(manifest.local(storage.localPath));

    const QHash<QString, QString> pushed = pushNames(db);
    std::vector<WhatsappRecord> records;
    OwnSender own;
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
        // The chat, number and push name of a row follow from its four party columns alone: each
        // distinct combination is worked out once, and its texts are shared by its messages.
        const std::array<int, 4> partyColumns{cPartner, cChat, cFrom, cTo};
        std::unordered_map<std::string, Party> parties;
        std::string key;
        StringArena texts;
        while (q.next()) {
            budget.take();
            const bool sent = sqlEquals(q.value(cFromMe), 1);
            if (sent)
                own.see(q, cFrom);
            QString text = q.type(cText) == SqlStatement::Type::Text ? texts.trimmedFromUtf8(q.utf8(cText))
                                                                     : q.text(cText).trimmed();
            const std::optional<MediaKind> kind = kindOfType(q.value(cType));
            if (text.isEmpty() && !kind)
                continue;
            if (text.isEmpty())
                text = words::placeholderFor(*kind);

            key.clear();
            for (int c : partyColumns)
                appendKey(key, q, c);
            auto party = parties.find(key);
            if (party == parties.end())
                party = parties.emplace(key, partyOf(q, partyColumns, pushed)).first;

            WhatsappRecord r;
            r.datetime = messageDate(appleTimeMs(q.value(cDate)));
            r.direction = sent ? MessageDirection::Sent : MessageDirection::Received;
            r.chat = party->second.chat;
            r.number = party->second.number;
            r.pushName = party->second.pushName;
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
    return {std::move(records), own.number()};
}

}
