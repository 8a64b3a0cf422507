#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace tw::test {

// A writable SQLite database for building fixtures (the application itself only ever reads).
// Every failure throws std::runtime_error with SQLite's message.
class FixtureDb {
public:
    explicit FixtureDb(const QString& path, const QString& journalMode = QStringLiteral("DELETE"));
    ~FixtureDb();
    FixtureDb(const FixtureDb&) = delete;
    FixtureDb& operator=(const FixtureDb&) = delete;

    void exec(const QString& sql);
    // Runs one statement with positional values: null QVariant, qint64/int, double, QString, QByteArray.
    void run(const QString& sql, std::initializer_list<QVariant> values);
    qint64 lastRowId() const;
    void close();

    // A statement prepared once and run many times (bulk inserts).
    class Statement {
    public:
        Statement(sqlite3* db, const QString& sql);
        ~Statement();
        void run(std::initializer_list<QVariant> values);

    private:
        sqlite3* _db;
        sqlite3_stmt* _stmt = nullptr;
    };
    Statement prepare(const QString& sql) { return Statement(_db, sql); }

private:
    sqlite3* _db = nullptr;
};

}
