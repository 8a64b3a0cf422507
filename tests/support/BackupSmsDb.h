#pragma once

#include "BackupSqlite.h"

#include <QVariant>

namespace tw::test {

// The attributed body the phone stores for a message: a typedstream archive holding the text.
QByteArray typedstreamBody(const QString& text);

// Writes a messages database (sms.db) with the phone's tables and the columns that are read.
class SmsDbBuilder {
public:
    explicit SmsDbBuilder(const QString& path);

    qint64 handle(const QString& id, const QString& service = QStringLiteral("iMessage"));
    qint64 chat(const QString& identifier, const QString& displayName = {});
    // `text` may be a null QVariant (the column is NULL); `date` is in Apple nanoseconds.
    qint64 message(qint64 date, const QVariant& text, bool fromMe, qint64 handleId,
                   const QVariant& attributedBody = {}, qint64 chatId = 0);
    void join(qint64 chatId, qint64 messageId);
    qint64 attachment(qint64 messageId, const QString& filename, const QVariant& mimeType, const QVariant& uti,
                      const QVariant& transferName);

    void begin() { _db.exec(QStringLiteral("BEGIN")); }
    void commit() { _db.exec(QStringLiteral("COMMIT")); }
    void close() { _db.close(); }
    FixtureDb& db() { return _db; }

private:
    FixtureDb _db;
};

}
