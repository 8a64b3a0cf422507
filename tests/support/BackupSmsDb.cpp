/*
 * Creates a message database and fills it row by row, and encodes message text as a typedstream
 * archive. The constructor makes the tables; handles and chats are inserted next, since messages
 * refer to them by row id, and attachments come after their message. The inserting methods that
 * return an id hand back the new row's, which the caller passes on. Nothing checks these ids, as
 * the tables declare no foreign keys.
 */
#include "BackupSmsDb.h"

namespace tw::test {

namespace {

// Writes lengths below 128 as one byte, and longer ones as a marker followed by a little-endian
// number of two or four bytes. So 5 gives 05, 200 gives 81 C8 00 and 70000 gives 82 70 11 01 00.
QByteArray lengthPrefix(qsizetype n)
{
    QByteArray out;
    if (n < 0x80) {
        out += char(n);
    } else if (n <= 0xFFFF) {
        out += char(0x81);
        out += char(n & 0xFF);
        out += char((n >> 8) & 0xFF);
    } else {
        out += char(0x82);
        for (int i = 0; i < 4; ++i)
            out += char((n >> (8 * i)) & 0xFF);
    }
    return out;
}

// A byte string literal, embedded zero bytes included.
template <size_t N>
QByteArray lit(const char (&s)[N])
{
    // N counts the literal's closing zero, hence the minus one. Building from a plain char pointer
    // would stop at the first embedded zero.
    return QByteArray(s, qsizetype(N - 1));
}

// The length is written as a single byte without lengthPrefix(), so names must stay short; those
// used here are below 20 characters.
QByteArray cls(const char* name)
{
    const QByteArray n(name);
    return QByteArray("\x84\x84\x84") + char(n.size()) + n + QByteArray(1, '\0');
}

}

QByteArray typedstreamBody(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray b;
    b += lit("\x04\x0bstreamtyped\x81\xe8\x03");
    b += cls("NSAttributedString");
    b += lit("\x84\x84\x08NSObject\x00\x85\x92");
    b += cls("NSString");
    b += lit("\x01\x94\x84\x01+");
    b += lengthPrefix(utf8.size()) + utf8;
    b += lit("\x86\x84\x02iI\x01");
    // Counts UTF-16 units, whereas the length in front of the text counts UTF-8 bytes. For
    // "D'accord 👍" that is 11 here and 13 there.
    b += lengthPrefix(text.size());
    b += lit("\x92") + cls("NSDictionary");
    b += lit("\x94\x84\x01i\x01\x92\x84\x96\x96\x1d__kIMMessagePartAttributeName\x86\x92");
    b += cls("NSNumber") + cls("NSValue");
    b += lit("\x94\x84\x01*\x84\x99\x99\x00\x86\x86\x86");
    return b;
}

SmsDbBuilder::SmsDbBuilder(const QString& path) : _db(path)
{
    // Needs a database without these tables: a plain CREATE TABLE fails on an existing one, and
    // exec() then throws.
    _db.exec(QStringLiteral(
        "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, service TEXT);"
        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, date INTEGER, text TEXT,"
        " attributedBody BLOB, is_from_me INTEGER DEFAULT 0, service TEXT, handle_id INTEGER DEFAULT 0);"
        "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, chat_identifier TEXT, display_name TEXT);"
        "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER, PRIMARY KEY (chat_id, message_id));"
        "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT, uti TEXT,"
        " mime_type TEXT, transfer_name TEXT);"
        "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);"
        "CREATE INDEX message_idx_date ON message(date);"
        "CREATE INDEX chat_message_join_idx_message_id ON chat_message_join(message_id);"
        "CREATE INDEX message_attachment_join_idx_message_id ON message_attachment_join(message_id);"));
}

qint64 SmsDbBuilder::handle(const QString& id, const QString& service)
{
    _db.run(QStringLiteral("INSERT INTO handle (id, service) VALUES (?, ?)"), {id, service});
    return _db.lastRowId();
}

qint64 SmsDbBuilder::chat(const QString& identifier, const QString& displayName)
{
    // A null QString is turned into an empty QVariant by hand, because in Qt 6 a QVariant holding
    // a null QString does not itself count as null.
    _db.run(QStringLiteral("INSERT INTO chat (chat_identifier, display_name) VALUES (?, ?)"),
            {identifier, displayName.isNull() ? QVariant() : QVariant(displayName)});
    return _db.lastRowId();
}

qint64 SmsDbBuilder::message(qint64 date, const QVariant& text, bool fromMe, qint64 handleId,
                             const QVariant& attributedBody, qint64 chatId)
{
    _db.run(QStringLiteral("INSERT INTO message (date, text, attributedBody, is_from_me, service, handle_id)"
                           " VALUES (?, ?, ?, ?, 'iMessage', ?)"),
            {date, text, attributedBody, fromMe ? 1 : 0, handleId});
    const qint64 id = _db.lastRowId();
    // Row ids start at 1 here, so 0 can mean that the message joins no chat.
    if (chatId)
        join(chatId, id);
    return id;
}

// The pair is the table's primary key, so joining the same message to the same chat twice throws.
void SmsDbBuilder::join(qint64 chatId, qint64 messageId)
{
    _db.run(QStringLiteral("INSERT INTO chat_message_join (chat_id, message_id) VALUES (?, ?)"), {chatId, messageId});
}

// Only writes database rows; the file itself has to be added to the backup separately, or left out
// on purpose. The id is kept before the second insert changes the last row id.
qint64 SmsDbBuilder::attachment(qint64 messageId, const QString& filename, const QVariant& mimeType,
                                const QVariant& uti, const QVariant& transferName)
{
    _db.run(QStringLiteral("INSERT INTO attachment (filename, mime_type, uti, transfer_name) VALUES (?, ?, ?, ?)"),
            {filename, mimeType, uti, transferName});
    const qint64 id = _db.lastRowId();
    _db.run(QStringLiteral("INSERT INTO message_attachment_join (message_id, attachment_id) VALUES (?, ?)"),
            {messageId, id});
    return id;
}

}
