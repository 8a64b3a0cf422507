#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;

namespace tw::test {

// A writable SQLite database used to build phone databases for tests and the sample backup.
// Any failure throws std::runtime_error: a fixture that cannot be built is a broken test.
class FixtureDb {
public:
    // Creates the file (replacing an existing one), journal_mode=DELETE.
    explicit FixtureDb(const QString& path);
    ~FixtureDb();
    FixtureDb(const FixtureDb&) = delete;
    FixtureDb& operator=(const FixtureDb&) = delete;

    // Runs one or more statements without parameters.
    void exec(const QString& sql);
    // Runs one statement with positional parameters: null QVariant, integers, doubles, texts
    // and QByteArray (stored as a blob) keep their SQLite types.
    void run(const QString& sql, const QVariantList& params = {});
    void close();

    const QString& path() const { return _path; }

private:
    QString _path;
    sqlite3* _db = nullptr;
};

}
