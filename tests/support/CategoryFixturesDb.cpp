/*
 * Wraps one SQLite connection for building fixtures, turning SQLite errors into exceptions that
 * carry the message and the SQL. The constructor starts from an empty file, exec() takes scripts,
 * run() binds typed values to one statement, and close() ends the connection.
 */
#include "CategoryFixturesDb.h"

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace tw::test {

namespace {

[[noreturn]] void fail(sqlite3* db, const QString& what)
{
    throw std::runtime_error((what + u": "_qs + QString::fromUtf8(db ? sqlite3_errmsg(db) : "no handle"))
                                 .toStdString());
}

}

FixtureDb::FixtureDb(const QString& path) : _path(path)
{
    QFile::remove(path);
    // SQLite usually supplies a handle even when opening fails, and fail() reads the reason from
    // it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        fail(_db, u"open "_qs + path);
    exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF"_qs);
}

FixtureDb::~FixtureDb() { close(); }

void FixtureDb::close()
{
    // Clearing the pointer lets the destructor call this again after an explicit close().
    if (_db) {
        sqlite3_close(_db);
        _db = nullptr;
    }
}

void FixtureDb::exec(const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed.
        const QString msg = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw std::runtime_error((msg + u" in "_qs + sql).toStdString());
    }
}

void FixtureDb::run(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        fail(_db, sql);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        // SQLite counts parameters from 1, so params[0] binds to the first question mark.
        const int at = i + 1;
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        // A default-constructed QVariant has UnknownType, which is how callers write NULL.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(st, at);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(st, at, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(st, at, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is gone before the step.
            rc = sqlite3_bind_blob64(st, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, at, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
        if (rc != SQLITE_OK) {
            // Finalized before throwing, because an open statement would keep sqlite3_close() from
            // closing the connection.
            sqlite3_finalize(st);
            fail(_db, sql);
        }
    }
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(_db, sql);
}

}
