/*
 * Wraps a SQLite connection and its prepared statements for writing fixtures, turning error codes
 * into exceptions. SQL without values goes through exec(), which accepts several statements at
 * once; SQL with values goes through a Statement, which binds, steps and can be run again.
 * Statements borrow the connection, so they must be gone before close().
 */
#include "BackupSqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tw::test {

namespace {

// The message comes from the connection's latest error, so call this right after the SQLite call
// it judges.
void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("fixture sqlite: ") + sqlite3_errmsg(db));
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, std::initializer_list<QVariant> values)
{
    // SQLite numbers parameters from 1.
    int i = 1;
    for (const QVariant& v : values) {
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i);
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `b` ends with
            // this branch.
            rc = sqlite3_bind_blob64(stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray b = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            rc = sqlite3_bind_double(stmt, i, v.toDouble());
        } else {
            // Takes the remaining types, so int, bool and qint64 become integers.
            rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
        }
        check(db, rc);
        ++i;
    }
}

}

FixtureDb::FixtureDb(const QString& path, const QString& journalMode)
{
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it still has to be
        // closed. The destructor does not run after a throwing constructor.
        sqlite3_close(_db);
        _db = nullptr;
        throw std::runtime_error("fixture sqlite: cannot create " + path.toStdString());
    }
    exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journalMode));
}

FixtureDb::~FixtureDb() { close(); }

void FixtureDb::close()
{
    // Makes a second call harmless, such as the destructor's after an explicit close.
    if (_db) {
        sqlite3_close(_db);
        _db = nullptr;
    }
}

void FixtureDb::exec(const QString& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error("fixture sqlite: " + msg);
    }
}

void FixtureDb::run(const QString& sql, std::initializer_list<QVariant> values)
{
    // The temporary statement is finalized at the end of this line.
    Statement(_db, sql).run(values);
}

qint64 FixtureDb::lastRowId() const { return sqlite3_last_insert_rowid(_db); }

FixtureDb::Statement::Statement(sqlite3* db, const QString& sql) : _db(db)
{
    check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &_stmt, nullptr));
}

FixtureDb::Statement::~Statement() { sqlite3_finalize(_stmt); }

void FixtureDb::Statement::run(std::initializer_list<QVariant> values)
{
    // Reset allows another run, and clearing makes parameters left out this time NULL instead of
    // keeping their previous value.
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
    bindAll(_db, _stmt, values);
    int rc;
    // Result rows are stepped over and dropped.
    while ((rc = sqlite3_step(_stmt)) == SQLITE_ROW) {
    }
    check(_db, rc);
}

}
