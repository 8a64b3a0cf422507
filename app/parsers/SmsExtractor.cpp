#include "parsers/SmsExtractor.h"

#include "parsers/AttributedBody.h"
#include "parsers/RowBudget.h"
#include "records/MediaKind.h"
#include "formats/AppleTime.h"
#include "errors/Error.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"
#include "platform/HugePages.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tw {

namespace {

const QString kMessageQuery = QStringLiteral(
    "SELECT m.ROWID AS id, m.date AS date, m.text AS text, m.attributedBody AS attributed_body, "
    "m.is_from_me AS is_from_me, m.service AS service, h.id AS handle, c.display_name AS chat_name, "
    "c.chat_identifier AS chat_id FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID "
    "LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID LEFT JOIN chat c ON c.ROWID = cmj.chat_id "
    "ORDER BY m.date ASC");

const QString kAttachmentQuery = QStringLiteral(
    "SELECT maj.message_id AS id, a.filename, a.mime_type, a.uti, a.transfer_name FROM message_attachment_join maj "
    "JOIN attachment a ON a.ROWID = maj.attachment_id WHERE a.filename IS NOT NULL "
    "AND a.filename NOT LIKE '%.pluginPayloadAttachment' AND coalesce(a.uti, '') NOT LIKE 'dyn.%' "
    "ORDER BY maj.message_id, a.ROWID");

using AttachmentMap = QHash<qint64, MediaList>;

// Attachments by message; a failure keeps what was read before it.
AttachmentMap attachments(Manifest& manifest, const SqlDb& db)
{
    AttachmentMap map;
    try {
        RowBudget budget(db, rowCap::sms, {"message_attachment_join"});
        SqlStatement q = db.prepare(kAttachmentQuery);
        const int cId = q.column("id"), cFile = q.column("filename"), cMime = q.column("mime_type"),
                  cUti = q.column("uti"), cName = q.column("transfer_name");
        while (q.next()) {
            budget.take();
            QString file = q.text(cFile);
            if (file.startsWith(u"~/"))
                file.remove(0, 2);
            const QString segment = file.mid(file.lastIndexOf(u'/') + 1);
            MediaItem m;
            m.ext = fileExt(file);
            m.kind = mediaKind(m.ext, q.text(cMime), q.text(cUti));
            m.path = manifest.filePath(QStringLiteral("MediaDomain"), file, true).value_or(QString());
            const QString transfer = q.text(cName).trimmed();
            m.name = transfer.isEmpty() ? segment : transfer;
            // Message ROWIDs are integers; any other key could never match one.
            if (const auto key = sqlInteger(q.value(cId)))
                map[*key].append(std::move(m));
        }
    } catch (const TooManyRecords&) {
        throw;
    } catch (const std::exception&) {
    }
    return map;
}

// Shares one QString per distinct value: a history has few correspondents and many messages.
class Interner {
public:
    QString get(QByteArrayView utf8)
    {
        const std::string_view key(utf8.data(), size_t(utf8.size()));
        auto it = _map.find(key);
        if (it != _map.end())
            return it->second;
        QString s = QString::fromUtf8(utf8);
        _map.emplace(std::string(key), s);
        return s;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> _map;
};

QString textOf(const SqlStatement& q, int col, Interner& strings)
{
    switch (q.type(col)) {
    case SqlStatement::Type::Null: return {};
    case SqlStatement::Type::Text: return strings.get(q.utf8(col));
    default: return q.text(col);
    }
}

QString extractText(const SqlStatement& q, int cText, int cBody)
{
    if (!q.isNull(cText)) {
        QString text = q.text(cText).trimmed();
        if (!text.isEmpty())
            return text;
    }
    if (q.isBlob(cBody))
        return decodeAttributedBody(q.blob(cBody));
    return {};
}

std::vector<SmsRecord> readMessages(const SqlDb& db, const AttachmentMap& media)
{
    SqlStatement q = db.prepare(kMessageQuery);
    const int cId = q.column("id"), cDate = q.column("date"), cText = q.column("text"),
              cBody = q.column("attributed_body"), cFromMe = q.column("is_from_me"), cHandle = q.column("handle"),
              cChatName = q.column("chat_name"), cChatId = q.column("chat_id");
    Interner strings;
    RowBudget budget(db, rowCap::sms, {"message", "chat_message_join"});
    std::vector<SmsRecord> out;
    {
        SqlStatement count = db.prepare(QStringLiteral("SELECT count(*) AS n FROM message"));
        if (count.next())
            reserveLarge(out, size_t(std::max<qint64>(0, sqlReal(count.value(count.column("n"))))));
    }
    while (q.next()) {
        budget.take();
        QString text = extractText(q, cText, cBody);
        if (text.contains(QChar(0xFFFC)))
            text = text.remove(QChar(0xFFFC)).trimmed();
        const MediaList* files = nullptr;
        if (const auto i = sqlInteger(q.value(cId))) {
            auto it = media.constFind(*i);
            if (it != media.cend())
                files = &*it;
        }
        if (text.isEmpty() && !files)
            continue;
        if (text.isEmpty())
            text = words::placeholderFor(files->first().kind);

        SmsRecord r;
        r.datetime = appleTime(q.value(cDate));
        r.direction = sqlEquals(q.value(cFromMe), 1) ? MessageDirection::Sent : MessageDirection::Received;
        r.handle = textOf(q, cHandle, strings);
        r.contact = QStringLiteral("?");
        for (int col : {cChatName, cChatId, cHandle}) {
            const QString v = textOf(q, col, strings);
            const QString t = v.trimmed();
            if (!t.isEmpty()) {
                r.contact = t.size() == v.size() ? v : t;
                break;
            }
        }
        r.text = std::move(text);
        if (files)
            r.media = *files;
        out.push_back(std::move(r));
    }
    return out;
}

}

std::vector<SmsRecord> parseSms(Manifest& manifest)
{
    const auto path = manifest.filePath(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"));
    if (!path)
        return {};
    SqlDb db = openRo(*path);
    try {
        const AttachmentMap media = attachments(manifest, db);
        return readMessages(db, media);
    } catch (const TooManyRecords&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

}
