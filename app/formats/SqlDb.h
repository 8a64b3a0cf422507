#pragma once

#include "formats/SqlValue.h"

#include <QByteArrayView>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

class SqlStatement;

struct SchemaOfFile;

// The work count of the statement running on one connection, read by its progress handler; the
// bytes its values may still take; what its authorizer refused.
struct QueryGuard {
    qint64 ticksAllowed;
    qint64 ticks = 0;
    bool overBudget = false;
    qint64 bytesLeft = 0;
    bool refused = false;
    std::shared_ptr<const SchemaOfFile> schema;

    void restart()
    {
        ticks = 0;
        overBudget = false;
    }
};

// Work allowed to one statement, in SQLite virtual-machine steps: a floor, plus a share per byte of
// the database file, so that a query over everything a database holds (joined, sorted) stays inside
// it while a view that never ends or joins that fan out stop within seconds. Past it the statement
// throws QueryTooLong.
inline constexpr qint64 kQueryStepFloor = 100'000'000;
inline constexpr qint64 kQueryStepsPerByte = 50;

// Bytes of text and blob values one connection may read in all: a floor, plus a share per byte of
// the database file (a value is stored once, and the queries here read a row a few times at most).
// Past it the statement throws TooMuchData, as it does for a value longer than the file could hold.
inline constexpr qint64 kValueBytesFloor = 64LL << 20;
inline constexpr qint64 kValueBytesPerByte = 4;
// The longest value, in bytes, SQLite makes on a connection: the file's size, at least this.
inline constexpr qint64 kValueLengthFloor = 16LL << 20;

// Interrupts every query running on a database opened here and makes later ones fail at once
// (QueryInterrupted): called when the program quits, so no read outlives it.
void interruptAllQueries();

// The immutable read-only URI of a database at an absolute path written with "/" separators:
// "file://", the percent-encoded path with a leading slash, "?immutable=1". A network-share path
// ("//server/share/...") keeps its own two slashes after the empty authority.
QByteArray immutableDatabaseUri(const QString& absolutePath);

// A read-only SQLite database. Opened as an immutable URI, so SQLite never creates journal, -wal or
// -shm files beside it and works in folders without write permission. Failures throw SqliteError
// with the extended result code. A phone's database is read as tables, never as code: statements
// may read plain tables and their stored columns and call only the functions the readers' own
// queries use (count, min, max, coalesce, like); anything else (a view, a virtual table, a
// computed column, another function) fails the prepare with NotATable. The file's schema runs in
// SQLite's defensive mode, untrusted.
class SqlDb {
public:
    static SqlDb openReadOnly(const QString& path);
    // As openReadOnly, with a fixed step budget per statement instead of the size-based one.
    static SqlDb openReadOnly(const QString& path, qint64 stepBudget);

    SqlDb() = default;
    SqlDb(SqlDb&& other) noexcept;
    SqlDb& operator=(SqlDb&& other) noexcept;
    SqlDb(const SqlDb&) = delete;
    SqlDb& operator=(const SqlDb&) = delete;
    ~SqlDb();

    bool isOpen() const { return _db != nullptr; }
    void close();
    SqlStatement prepare(const QString& sql) const;

private:
    SqlDb(sqlite3* db, std::unique_ptr<QueryGuard> guard);
    // Reads what of the schema is not plain tables, then lets statements read only those.
    void checkSchema();
    sqlite3* _db = nullptr;
    std::unique_ptr<QueryGuard> _guard;
};

// A prepared statement with positional parameters; rows are read by result column name (resolve the
// name once with column(), then read values by that index).
class SqlStatement {
public:
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&&) = delete;
    SqlStatement(const SqlStatement&) = delete;
    ~SqlStatement();

    // Parameters are numbered from 1.
    void bind(int index, const QString& value);
    void bind(int index, qint64 value);

    // Steps to the next row; false at the end.
    bool next();
    // Back to before the first row, keeping the bound parameters (rebind to change them).
    void reset();

    // The index of a result column, -1 when there is none of that name (reads then give null).
    int column(const char* name) const;

    enum class Type { Null, Integer, Real, Text, Blob };
    Type type(int col) const;

    SqlValue value(int col) const;
    QByteArrayView utf8(int col) const;     // raw bytes of a text column, valid until the next step
    bool isNull(int col) const;
    QString text(int col) const;            // text form, as sqlText
    QByteArrayView blob(int col) const;     // valid until the next step
    bool isBlob(int col) const;

private:
    friend class SqlDb;
    SqlStatement(sqlite3* db, sqlite3_stmt* stmt, QueryGuard* guard) : _db(db), _stmt(stmt), _guard(guard) {}
    [[noreturn]] void fail() const;
    sqlite3* _db;
    sqlite3_stmt* _stmt;
    QueryGuard* _guard;
};

}
