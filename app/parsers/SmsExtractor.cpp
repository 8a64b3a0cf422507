#include "parsers/SmsExtractor.h"

#include "platform/Log.h"
#include "errors/Failure.h"
#include "parsers/AttributedBody.h"
#include "parsers/BatchHandoff.h"
#include "parsers/MessageDate.h"
#include "parsers/Utf8Interner.h"
#include "parsers/RowBudget.h"
#include "records/MediaKind.h"
#include "formats/AppleTime.h"
#include "errors/Error.h"
#include "backup/Manifest.h"
#include "records/RecordWords.h"
#include "records/StringArena.h"
#include "platform/HugePages.h"

#include <QSet>

#include <exception>
#include <thread>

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

// Attachments by message; a failure keeps what was read before it. Their paths are resolved together
// once the rows are read.
AttachmentMap attachments(Manifest& manifest, const SqlDb& db)
{
    AttachmentMap map;
    // Types and extensions repeat from row to row: each distinct one is held once.
    Utf8Interner types;
    QSet<QString> extensions;
    auto typeText = [&](const SqlStatement& q, int col) {
        const SqlStatement::Type t = q.type(col);
        return t == SqlStatement::Type::Text || t == SqlStatement::Type::Blob ? types.get(q.utf8(col)) : q.text(col);
    };
    // The query gives a message's attachments one after another: they are stored as one list of their
    // exact size.
    // Their relative paths, and where each run of them went.
    std::vector<MediaItem> run;
    qint64 runKey = 0;
    RelativePaths relative;
    struct Stored {
        qint64 key;
        qsizetype offset, count;
    };
    std::vector<Stored> stored;
    auto store = [&] {
        if (run.empty())
            return;
        MediaList& list = map[runKey];
        stored.push_back({runKey, list.size(), qsizetype(run.size())});
        list.reserve(list.size() + qsizetype(run.size()));
        for (MediaItem& m : run)
            list.append(std::move(m));
        run.clear();
    };
    try {
        RowBudget budget(db, rowCap::sms, {"message_attachment_join"});
        SqlStatement q = db.prepare(kAttachmentQuery);
        const int cId = q.column("id"), cFile = q.column("filename"), cMime = q.column("mime_type"),
                  cUti = q.column("uti"), cName = q.column("transfer_name");
        while (q.next()) {
            budget.take();
            // Message ROWIDs are integers; any other key could never match one.
            const auto key = sqlInteger(q.value(cId));
            if (!key)
                continue;
            QString file = q.text(cFile);
            if (file.startsWith(u"~/"))
                file.remove(0, 2);
            MediaItem m;
            m.ext = *extensions.insert(fileExt(file));
            m.kind = mediaKind(m.ext, typeText(q, cMime), typeText(q, cUti));
            const QString transfer = q.text(cName).trimmed();
            m.name = transfer.isEmpty() ? file.mid(file.lastIndexOf(u'/') + 1) : transfer;
            relative.add(file);
            if (*key != runKey)
                store();
            runKey = *key;
            run.push_back(std::move(m));
        }
    } catch (const ReadAborted&) {
        throw;
    } catch (const std::exception&) {
        // The attachments read so far are kept.
        Failure::caught(lcParsers(), "reading the messages' attachments");
    }
    store();
    try {
        std::vector<QString> paths = manifest.resolveListed(QStringLiteral("MediaDomain"), relative);
        relative = {};
        std::size_t i = 0;
        for (const Stored& s : stored) {
            MediaList& list = map[s.key];
            for (qsizetype k = 0; k < s.count; ++k)
                list[s.offset + k].path = std::move(paths[i++]);
        }
    } catch (const ReadAborted&) {
        throw;
    } catch (const std::exception&) {
        // A manifest that cannot be read lists none of them.
        Failure::caught(lcParsers(), "finding the messages' attachments");
    }
    return map;
}

// One message row as the query gave it: its texts are spans of the batch's bytes.
struct Span {
    qsizetype offset = -1;  // -1: null
    qsizetype size = 0;
};

struct RawMessage {
    std::optional<qint64> id;
    std::optional<qint64> ms;
    bool fromMe = false;
    Span text, body, handle, chatName, chatId;
};

struct RawBatch {
    std::vector<RawMessage> rows;
    QByteArray bytes;

    QByteArrayView view(Span s) const { return QByteArrayView(bytes.constData() + s.offset, s.size); }

    // Empty, its room kept.
    void clear()
    {
        rows.clear();
        bytes.resize(0);
    }

    Span add(QByteArrayView data)
    {
        const Span s{bytes.size(), data.size()};
        bytes.append(data);
        return s;
    }

    // A column's text as UTF-8: texts and blobs as they are, numbers in their text form.
    Span addColumn(const SqlStatement& q, int col)
    {
        switch (q.type(col)) {
        case SqlStatement::Type::Null: return {};
        case SqlStatement::Type::Text: return add(q.utf8(col));
        case SqlStatement::Type::Blob: return add(q.blob(col));
        default: return add(q.text(col).toUtf8());
        }
    }
};

constexpr size_t kBatchRows = 4096;

// Whether the text could trim to nothing: every byte an ASCII blank or part of a non-ASCII
// character (some of which are blanks). Only then is the attributed body needed.
bool mightBeBlank(QByteArrayView utf8)
{
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80 && b != 0x20 && (b < 0x09 || b > 0x0d))
            return false;
    }
    return true;
}

// Steps the query and copies out what each row needs; runs on the reading thread.
void stepMessages(SqlStatement& q, RowBudget& budget, BatchHandoff<RawBatch>& handoff)
{
    const int cId = q.column("id"), cDate = q.column("date"), cText = q.column("text"),
              cBody = q.column("attributed_body"), cFromMe = q.column("is_from_me"), cHandle = q.column("handle"),
              cChatName = q.column("chat_name"), cChatId = q.column("chat_id");
    RawBatch batch;
    batch.rows.reserve(kBatchRows);
    while (q.next()) {
        budget.take();
        RawMessage& m = batch.rows.emplace_back();
        m.id = sqlInteger(q.value(cId));
        m.ms = appleTimeMs(q.value(cDate));
        m.fromMe = sqlEquals(q.value(cFromMe), 1);
        m.text = batch.addColumn(q, cText);
        if (q.isBlob(cBody) && (m.text.offset < 0 || mightBeBlank(batch.view(m.text))))
            m.body = batch.add(q.blob(cBody));
        m.handle = batch.addColumn(q, cHandle);
        m.chatName = batch.addColumn(q, cChatName);
        m.chatId = batch.addColumn(q, cChatId);
        if (batch.rows.size() == kBatchRows) {
            if (!handoff.push(std::move(batch)))
                return;
            if (std::optional<RawBatch> spare = handoff.takeBack()) {
                batch = std::move(*spare);
                batch.clear();
            } else {
                batch = RawBatch();
                batch.rows.reserve(kBatchRows);
            }
        }
    }
    if (!batch.rows.empty())
        handoff.push(std::move(batch));
}

// Builds the records of the rows; runs on a thread of its own while the query steps.
class MessageBuilder {
public:
    MessageBuilder(const AttachmentMap& media, std::vector<SmsRecord>& out) : _media(media), _out(out) {}
    // It keeps `media`: no temporary.
    MessageBuilder(const AttachmentMap&& media, std::vector<SmsRecord>& out) = delete;

    void add(const RawBatch& batch)
    {
        for (const RawMessage& m : batch.rows)
            add(batch, m);
    }

private:
    QString textOf(const RawBatch& batch, Span s) { return s.offset < 0 ? QString() : _strings.get(batch.view(s)); }

    // The message's text without U+FFFC (the mark of an attachment), trimmed; the attributed body
    // when the text column has none.
    QString messageText(const RawBatch& batch, const RawMessage& m)
    {
        QString text;
        if (m.text.offset >= 0)
            text = _texts.trimmedFromUtf8(batch.view(m.text));
        if (text.isEmpty() && m.body.offset >= 0)
            text = decodeAttributedBody(batch.view(m.body));
        if (text.contains(QChar(0xFFFC)))
            text = text.remove(QChar(0xFFFC)).trimmed();
        return text;
    }

    void add(const RawBatch& batch, const RawMessage& m)
    {
        QString text = messageText(batch, m);
        const MediaList* files = nullptr;
        if (m.id) {
            auto it = _media.constFind(*m.id);
            if (it != _media.cend())
                files = &*it;
        }
        if (text.isEmpty() && !files)
            return;
        if (text.isEmpty())
            text = words::placeholderFor(files->first().kind);

        SmsRecord r;
        r.datetime = messageDate(m.ms);
        r.direction = m.fromMe ? MessageDirection::Sent : MessageDirection::Received;
        r.handle = textOf(batch, m.handle);
        r.contact = QStringLiteral("?");
        for (Span col : {m.chatName, m.chatId, m.handle}) {
            const QString v = textOf(batch, col);
            const QString t = v.trimmed();
            if (!t.isEmpty()) {
                r.contact = t.size() == v.size() ? v : t;
                break;
            }
        }
        r.text = std::move(text);
        if (files)
            r.media = *files;
        _out.push_back(std::move(r));
    }

    const AttachmentMap& _media;
    std::vector<SmsRecord>& _out;
    Utf8Interner _strings;
    StringArena _texts;
};

std::vector<SmsRecord> readMessages(const SqlDb& db, const AttachmentMap& media)
{
    SqlStatement q = db.prepare(kMessageQuery);
    RowBudget budget(db, rowCap::sms, {"message", "chat_message_join"});
    std::vector<SmsRecord> out;
    {
        SqlStatement count = db.prepare(QStringLiteral("SELECT count(*) AS n FROM message"));
        if (count.next())
            reserveLarge(out, size_t(std::max<qint64>(0, sqlReal(count.value(count.column("n"))))));
    }
    BatchHandoff<RawBatch> handoff;
    std::exception_ptr buildFailure;
    std::thread builder([&] {
        try {
            MessageBuilder build(media, out);
            while (std::optional<RawBatch> batch = handoff.pop()) {
                build.add(*batch);
                handoff.giveBack(std::move(*batch));
            }
        } catch (...) {
            buildFailure = std::current_exception();
            handoff.stop();
        }
    });
    std::exception_ptr stepFailure;
    try {
        stepMessages(q, budget, handoff);
    } catch (...) {
        stepFailure = std::current_exception();
        handoff.stop();
    }
    handoff.close();
    builder.join();
    if (stepFailure)
        std::rethrow_exception(stepFailure);
    if (buildFailure)
        std::rethrow_exception(buildFailure);
    return out;
}

}

std::vector<SmsRecord> parseSms(Manifest& manifest)
{
    const auto path = manifest.databasePath(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"));
    if (!path)
        return {};
    SqlDb db = openRo(*path);
    try {
        const AttachmentMap media = attachments(manifest, db);
        return readMessages(db, media);
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "messages could not be read:" << currentErrorType();
        throw;
    }
}

}
