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
#include "platform/ParallelParts.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <iterator>
#include <thread>

namespace tw {

namespace {

const QString kMessageQuery = QStringLiteral(
    "SELECT m.ROWID AS id, m.date AS date, m.text AS text, m.attributedBody AS attributed_body, "
    "m.is_from_me AS is_from_me, m.service AS service, h.id AS handle, c.display_name AS chat_name, "
    "c.chat_identifier AS chat_id FROM message m LEFT JOIN handle h ON m.handle_id = h.ROWID "
    "LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID LEFT JOIN chat c ON c.ROWID = cmj.chat_id "
    "%1ORDER BY m.date ASC");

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

// Rows per batch: a quarter of them per batch when the table is read in parts, so that the batches
// in flight in all the parts hold about what one part's would.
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
void stepMessages(SqlStatement& q, RowBudget& budget, BatchHandoff<RawBatch>& handoff, size_t batchRows)
{
    const int cId = q.column("id"), cDate = q.column("date"), cText = q.column("text"),
              cBody = q.column("attributed_body"), cFromMe = q.column("is_from_me"), cHandle = q.column("handle"),
              cChatName = q.column("chat_name"), cChatId = q.column("chat_id");
    RawBatch batch;
    batch.rows.reserve(batchRows);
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
        if (batch.rows.size() == batchRows) {
            if (!handoff.push(std::move(batch)))
                return;
            if (std::optional<RawBatch> spare = handoff.takeBack()) {
                batch = std::move(*spare);
                batch.clear();
            } else {
                batch = RawBatch();
                batch.rows.reserve(batchRows);
            }
        }
    }
    if (!batch.rows.empty())
        handoff.push(std::move(batch));
}

// Where built records go: the slots of a range of the result, then (rows past the count the range
// was made for) a list of their own.
struct RecordSink {
    SmsRecord* begin = nullptr;
    SmsRecord* next = nullptr;
    SmsRecord* end = nullptr;
    std::vector<SmsRecord> beyond;

    void put(SmsRecord&& r)
    {
        if (next != end)
            *next++ = std::move(r);
        else
            beyond.push_back(std::move(r));
    }
};

// Builds the records of the rows; runs on a thread of its own while the query steps.
class MessageBuilder {
public:
    MessageBuilder(const AttachmentMap& media, RecordSink& out) : _media(media), _out(out) {}
    // It keeps `media`: no temporary.
    MessageBuilder(const AttachmentMap&& media, RecordSink& out) = delete;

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
        _out.put(std::move(r));
    }

    const AttachmentMap& _media;
    RecordSink& _out;
    Utf8Interner _strings;
    StringArena _texts;
};

// The rows of one query, stepped on this thread and built on another as they come.
void readRows(SqlStatement& q, RowBudget& budget, const AttachmentMap& media, RecordSink& out, size_t batchRows)
{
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
        stepMessages(q, budget, handoff, batchRows);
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
}

qint64 countOf(SqlStatement&& q)
{
    return q.next() ? std::max<qint64>(0, sqlInteger(q.value(0)).value_or(0)) : 0;
}

// Below this many messages the query is read in one go.
constexpr qint64 kPartedMessages = 100'000;

// Where the dates of the messages cut them into `parts` parts of about equal size, from a sample of
// rows spread over the table: ascending, none twice.
std::vector<qint64> dateCuts(const SqlDb& db, int parts)
{
    SqlStatement range = db.prepare(QStringLiteral("SELECT min(ROWID) AS lo, max(ROWID) AS hi FROM message"));
    if (!range.next())
        return {};
    const std::optional<qint64> lo = sqlInteger(range.value(range.column("lo")));
    const std::optional<qint64> hi = sqlInteger(range.value(range.column("hi")));
    if (!lo || !hi || *hi <= *lo)
        return {};
    SqlStatement at = db.prepare(QStringLiteral("SELECT date FROM message WHERE ROWID >= ?1 ORDER BY ROWID LIMIT 1"));
    constexpr int kSamples = 256;
    std::vector<qint64> dates;
    for (int i = 0; i < kSamples; ++i) {
        at.bind(1, *lo + qint64(double(*hi - *lo) * i / (kSamples - 1)));
        if (at.next() && at.type(0) == SqlStatement::Type::Integer)
            dates.push_back(*sqlInteger(at.value(0)));
        at.reset();
    }
    std::sort(dates.begin(), dates.end());
    std::vector<qint64> cuts;
    for (int p = 1; p < parts && !dates.empty(); ++p) {
        const qint64 d = dates[dates.size() * size_t(p) / size_t(parts)];
        if (cuts.empty() ? d > dates.front() : d > cuts.back())
            cuts.push_back(d);
    }
    return cuts;
}

// One part of the message table by date, with its own connection.
struct DatePart {
    DatePart(QString w, std::vector<qint64> b) : where(std::move(w)), bounds(std::move(b)) {}

    QString where;
    std::vector<qint64> bounds;
    SqlDb own;
    qint64 messages = 0;
    RecordSink sink;
    qint64 taken = 0;

    SqlStatement prepare(const SqlDb& conn, const QString& sql) const
    {
        SqlStatement q = conn.prepare(sql.arg(where));
        for (size_t b = 0; b < bounds.size(); ++b)
            q.bind(int(b) + 1, bounds[b]);
        return q;
    }
};

// The records of as many messages as the table holds, default ones, made on a thread of their own
// while the attachments are read: a long history's room is then ready when its rows come.
class RecordRoom {
public:
    explicit RecordRoom(qint64 count)
        : _making([this, count] {
            try {
                reserveLarge(_records, size_t(count));
                _records.resize(size_t(count));
            } catch (...) {
                _failure = std::current_exception();
            }
        })
    {
    }
    RecordRoom(const RecordRoom&) = delete;
    RecordRoom& operator=(const RecordRoom&) = delete;
    ~RecordRoom()
    {
        if (_making.joinable())
            _making.join();
    }

    std::vector<SmsRecord> take()
    {
        _making.join();
        if (_failure)
            std::rethrow_exception(_failure);
        return std::move(_records);
    }

private:
    std::vector<SmsRecord> _records;
    std::exception_ptr _failure;
    std::thread _making;
};

std::vector<SmsRecord> readMessages(const QString& path, const SqlDb& db, const AttachmentMap& media, qint64 count,
                                    RecordRoom& room)
{
    RowBudget budget(db, rowCap::sms, {"message", "chat_message_join"});
    const std::vector<qint64> cuts =
        count < kPartedMessages ? std::vector<qint64>{} : dateCuts(db, partsForThisMachine());
    // A long table is read in parts by date, each on a connection and threads of its own: the rows
    // without a date, those before the first cut, between two cuts, from the last. Each part gives
    // its rows in the order of the whole query (by date, a date's rows in one part), so the parts
    // laid end to end are the query's rows. Each part's records are built into the result at once,
    // where its messages' count puts them.
    std::vector<DatePart> parts;
    if (cuts.empty()) {
        parts.emplace_back(QString(), std::vector<qint64>{});
    } else {
        parts.emplace_back(QStringLiteral("WHERE m.date IS NULL "), std::vector<qint64>{});
        parts.emplace_back(QStringLiteral("WHERE m.date < ?1 "), std::vector<qint64>{cuts.front()});
        for (size_t i = 1; i < cuts.size(); ++i)
            parts.emplace_back(QStringLiteral("WHERE m.date >= ?1 AND m.date < ?2 "),
                               std::vector<qint64>{cuts[i - 1], cuts[i]});
        parts.emplace_back(QStringLiteral("WHERE m.date >= ?1 "), std::vector<qint64>{cuts.back()});
        for (size_t i = 1; i < parts.size(); ++i)
            parts[i].own = openRo(path);
    }
    auto connOf = [&](const DatePart& part) -> const SqlDb& { return part.own.isOpen() ? part.own : db; };
    if (parts.size() == 1)
        parts[0].messages = count;
    else
        runEach(parts.size(), [&](size_t i) {
            DatePart& part = parts[i];
            part.messages = countOf(part.prepare(connOf(part), QStringLiteral("SELECT count(*) FROM message m %1")));
        });
    // The parts hold every row of the table once.
    std::vector<SmsRecord> out = room.take();
    SmsRecord* at = out.data();
    for (DatePart& part : parts) {
        part.sink.begin = part.sink.next = at;
        at += part.messages;
        part.sink.end = at;
    }
    runEach(parts.size(), [&](size_t i) {
        DatePart& part = parts[i];
        SqlStatement q = part.prepare(connOf(part), kMessageQuery);
        RowBudget own = budget;
        readRows(q, own, media, part.sink, parts.size() == 1 ? kBatchRows : kBatchRows / 4);
        part.taken = budget.left() - own.left();
    });
    qint64 rows = 0;
    for (const DatePart& part : parts)
        rows += part.taken;
    if (rows > budget.left())
        throw TooManyRecords();
    // Closes the gaps left by rows that make no record, and takes in the records of rows past a
    // part's count (a message in two chats).
    if (std::none_of(parts.begin(), parts.end(), [](const DatePart& part) { return !part.sink.beyond.empty(); })) {
        SmsRecord* to = out.data();
        for (DatePart& part : parts)
            to = std::move(part.sink.begin, part.sink.next, to);
        out.erase(out.begin() + (to - out.data()), out.end());
        return out;
    }
    size_t total = 0;
    for (const DatePart& part : parts)
        total += size_t(part.sink.next - part.sink.begin) + part.sink.beyond.size();
    std::vector<SmsRecord> joined;
    joined.reserve(total);
    for (DatePart& part : parts) {
        std::move(part.sink.begin, part.sink.next, std::back_inserter(joined));
        std::move(part.sink.beyond.begin(), part.sink.beyond.end(), std::back_inserter(joined));
    }
    return joined;
}

}

std::vector<SmsRecord> parseSms(Manifest& manifest)
{
    const auto path = manifest.databasePath(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"));
    if (!path)
        return {};
    SqlDb db = openRo(*path);
    try {
        const qint64 count = countOf(db.prepare(QStringLiteral("SELECT count(*) FROM message")));
        RecordRoom room(count);
        const AttachmentMap media = attachments(manifest, db);
        return readMessages(*path, db, media, count, room);
    } catch (const std::exception&) {
        // The category fails with the error: an empty list would pass for an empty database.
        qCWarning(lcParsers) << "messages could not be read:" << currentErrorType();
        throw;
    }
}

}
