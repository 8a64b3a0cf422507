#include "formats/SqlDb.h"

#include "formats/QueryAbort.h"
#include "formats/SqliteError.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <sqlite3.h>
#include <unordered_set>

namespace tw {

QString sqlText(const SqlValue& v)
{
    if (auto i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (auto d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d))
            return std::isnan(*d) ? QStringLiteral("NaN") : (*d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        QString s = QString::number(*d, 'g', QLocale::FloatingPointShortest);
        if (!s.contains(u'.') && !s.contains(u'e'))
            s += QStringLiteral(".0");
        return s;
    }
    if (auto s = std::get_if<QString>(&v))
        return *s;
    if (auto b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    return {};
}

std::optional<qint64> sqlInteger(const SqlValue& v)
{
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v)) {
        // The bounds are exact doubles; 2^63 itself is out of range.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return qint64(*d);
    }
    return std::nullopt;
}

double sqlReal(const SqlValue& v)
{
    if (auto i = std::get_if<qint64>(&v))
        return double(*i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (isNull(v))
        return 0;
    bool ok = false;
    const double d = sqlText(v).trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// What in a database file is not a plain table or a stored column, read once when it is opened.
struct SchemaOfFile {
    // The whole schema was read.
    bool known = false;
    // Views and virtual tables, by lower-case name.
    std::unordered_set<std::string> notTables;
    // Columns computed on each read (virtual generated columns): "table\x1fcolumn", lower case.
    std::unordered_set<std::string> computed;
    // Why it could not be read: the extended code and message of SQLite's failure.
    int failure = 0;
    QString failureText;
};

namespace {

// The progress handler runs every this many virtual-machine steps.
constexpr int kStepsPerTick = 1000;

std::atomic<bool> quitting{false};

// The open connections, so that quitting can interrupt them.
std::mutex openMutex;
std::unordered_set<sqlite3*>& openConnections()
{
    static std::unordered_set<sqlite3*> open;
    return open;
}

int onProgress(void* context)
{
    auto* guard = static_cast<QueryGuard*>(context);
    if (quitting.load(std::memory_order_relaxed))
        return 1;
    if (++guard->ticks > guard->ticksAllowed) {
        guard->overBudget = true;
        return 1;
    }
    return 0;
}

// The functions the readers' own queries call; SQLite gives their names in lower case.
bool isAllowedFunction(const char* name)
{
    if (!name)
        return false;
    for (const char* allowed : {"count", "min", "max", "coalesce", "like"})
        if (qstricmp(name, allowed) == 0)
            return true;
    return false;
}

std::string lowered(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

std::string columnKey(const char* table, const char* column)
{
    return lowered(table) + '\x1f' + lowered(column);
}

// Lets a statement read plain tables' stored columns and call the allowed functions; refuses
// everything else, and whatever a view would do on the statement's behalf (`inner` names the view,
// or a common table expression of the statement's own text).
int authorize(void* context, int action, const char* first, const char* second, const char*, const char* inner)
{
    auto* guard = static_cast<QueryGuard*>(context);
    const SchemaOfFile* schema = guard->schema.get();
    bool allowed = false;
    if (schema && schema->known && !(inner && schema->notTables.count(lowered(inner)))) {
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            allowed = true;
            break;
        case SQLITE_READ:
            allowed = !schema->notTables.count(lowered(first)) && !schema->computed.count(columnKey(first, second));
            break;
        case SQLITE_FUNCTION:
            allowed = isAllowedFunction(second);
            break;
        default:
            break;
        }
    }
    if (!allowed)
        guard->refused = true;
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

[[noreturn]] void throwFrom(sqlite3* db, int rc)
{
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw SqliteError(code ? code : rc, text);
}


}

QByteArray immutableDatabaseUri(const QString& absolutePath)
{
    QByteArray encoded = QUrl::toPercentEncoding(absolutePath, "/");
    if (!encoded.startsWith('/'))
        encoded.prepend('/');
    // An empty authority: "file:" + "//server/share" alone would name a host, which SQLite refuses.
    return "file://" + encoded + "?immutable=1";
}

void interruptAllQueries()
{
    quitting = true;
    std::lock_guard lock(openMutex);
    for (sqlite3* db : openConnections())
        sqlite3_interrupt(db);
}

namespace {

// Runs `sql` to its end on `db`, giving each row to `row`; false when it fails, with SQLite's
// failure in `schema`.
template <class F>
bool eachRow(sqlite3* db, SchemaOfFile& schema, const char* sql, const std::function<void(sqlite3_stmt*)>& bind, F row)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        if (bind)
            bind(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            row(stmt);
    }
    if (rc != SQLITE_DONE) {
        schema.failure = sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
        schema.failureText = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

QByteArray columnText(sqlite3_stmt* stmt, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return QByteArray(p, p ? sqlite3_column_bytes(stmt, col) : 0);
}

// The views, virtual tables and computed columns of the file; not `known` when the schema could
// not be read (a file that is no database fails its first statement on its own).
std::shared_ptr<SchemaOfFile> readSchema(sqlite3* db)
{
    auto schema = std::make_shared<SchemaOfFile>();
    std::vector<QByteArray> tables;
    bool ok = eachRow(db, *schema, "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'view')", {},
                      [&](sqlite3_stmt* q) {
                          const QByteArray type = columnText(q, 0), name = columnText(q, 1);
                          const bool isVirtual = columnText(q, 2).trimmed().toLower().startsWith("create virtual");
                          if (type == "view" || isVirtual)
                              schema->notTables.insert(lowered(name.constData()));
                          else
                              tables.push_back(name);
                      });
    for (const QByteArray& table : tables) {
        if (!ok)
            break;
        ok = eachRow(
            db, *schema, "SELECT name, hidden FROM pragma_table_xinfo(?1)",
            [&](sqlite3_stmt* q) { sqlite3_bind_text(q, 1, table.constData(), int(table.size()), SQLITE_STATIC); },
            [&](sqlite3_stmt* q) {
                // 2: a virtual generated column, computed on each read (3, stored, is data).
                if (sqlite3_column_int(q, 1) == 2)
                    schema->computed.insert(columnKey(table.constData(), columnText(q, 0).constData()));
            });
    }
    schema->known = ok;
    return schema;
}

}

SqlDb SqlDb::openReadOnly(const QString& path)
{
    const qint64 bytes = std::max<qint64>(0, QFileInfo(path).size());
    return openReadOnly(path, std::max(kQueryStepFloor, bytes * kQueryStepsPerByte));
}

SqlDb SqlDb::openReadOnly(const QString& path, qint64 stepBudget)
{
    if (quitting)
        throw QueryInterrupted();
    const QString abs = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(immutableDatabaseUri(abs).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw SqliteError(code, text);
    }
    sqlite3_extended_result_codes(db, 1);
    // The file's schema is untrusted: no function of its own may have effects, nothing may change
    // the file, no trigger runs.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    const qint64 fileBytes = std::max<qint64>(0, QFileInfo(path).size());
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH,
                  int(std::min<qint64>(std::max(kValueLengthFloor, fileBytes + (1 << 20)), std::numeric_limits<int>::max())));
    auto guard = std::make_unique<QueryGuard>();
    guard->ticksAllowed = std::max<qint64>(1, stepBudget / kStepsPerTick);
    guard->bytesLeft = kValueBytesFloor + fileBytes * kValueBytesPerByte;
    SqlDb opened(db, std::move(guard));
    opened.checkSchema();
    return opened;
}

SqlDb::SqlDb(sqlite3* db, std::unique_ptr<QueryGuard> guard) : _db(db), _guard(std::move(guard))
{
    sqlite3_progress_handler(_db, kStepsPerTick, &onProgress, _guard.get());
    std::lock_guard lock(openMutex);
    openConnections().insert(_db);
}

void SqlDb::checkSchema()
{
    _guard->restart();
    _guard->schema = readSchema(_db);
    if (_guard->overBudget)
        throw QueryTooLong();
    if (quitting)
        throw QueryInterrupted();
    sqlite3_set_authorizer(_db, &authorize, _guard.get());
}

SqlDb::SqlDb(SqlDb&& other) noexcept : _db(other._db), _guard(std::move(other._guard)) { other._db = nullptr; }

SqlDb& SqlDb::operator=(SqlDb&& other) noexcept
{
    if (this != &other) {
        close();
        _db = other._db;
        _guard = std::move(other._guard);
        other._db = nullptr;
    }
    return *this;
}

SqlDb::~SqlDb() { close(); }

void SqlDb::close()
{
    if (_db) {
        {
            std::lock_guard lock(openMutex);
            openConnections().erase(_db);
        }
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

SqlStatement SqlDb::prepare(const QString& sql) const
{
    if (!_db)
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("database closed"));
    if (quitting)
        throw QueryInterrupted();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // A file whose schema could not be read fails as SQLite failed to read it (a file that is no
    // database: SQLITE_NOTADB).
    if (!_guard->schema->known)
        throw SqliteError(_guard->schema->failure ? _guard->schema->failure : SQLITE_ERROR, _guard->schema->failureText);
    _guard->refused = false;
    const int rc = sqlite3_prepare_v2(_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        if (_guard->refused)
            throw NotATable();
        throwFrom(_db, rc);
    }
    return SqlStatement(_db, stmt, _guard.get());
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept : _db(other._db), _stmt(other._stmt), _guard(other._guard)
{
    other._stmt = nullptr;
}

SqlStatement::~SqlStatement() { sqlite3_finalize(_stmt); }

void SqlStatement::fail() const
{
    if (sqlite3_errcode(_db) == SQLITE_TOOBIG)
        throw TooMuchData();
    if (sqlite3_errcode(_db) == SQLITE_INTERRUPT) {
        if (_guard->overBudget)
            throw QueryTooLong();
        if (quitting)
            throw QueryInterrupted();
    }
    throwFrom(_db, sqlite3_errcode(_db));
}

void SqlStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

void SqlStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK)
        fail();
}

bool SqlStatement::next()
{
    // A statement's budget starts with its first step (after a reset, a new run).
    if (!sqlite3_stmt_busy(_stmt))
        _guard->restart();
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) {
        // The row's texts and blobs count against the connection's bytes (their types first: a
        // number asked for its length would be turned into text).
        const int n = sqlite3_column_count(_stmt);
        qint64 bytes = 0;
        for (int i = 0; i < n; ++i) {
            const int type = sqlite3_column_type(_stmt, i);
            if (type == SQLITE_TEXT || type == SQLITE_BLOB)
                bytes += sqlite3_column_bytes(_stmt, i);
        }
        _guard->bytesLeft -= bytes;
        if (_guard->bytesLeft < 0)
            throw TooMuchData();
        return true;
    }
    if (rc == SQLITE_DONE)
        return false;
    fail();
}

void SqlStatement::reset() { sqlite3_reset(_stmt); }

int SqlStatement::column(const char* name) const
{
    const int n = sqlite3_column_count(_stmt);
    for (int i = 0; i < n; ++i)
        if (qstrcmp(sqlite3_column_name(_stmt, i), name) == 0)
            return i;
    return -1;
}

SqlStatement::Type SqlStatement::type(int col) const
{
    if (col < 0)
        return Type::Null;
    switch (sqlite3_column_type(_stmt, col)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

QByteArrayView SqlStatement::utf8(int col) const
{
    if (col < 0)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, col));
    return QByteArrayView(p, p ? sqlite3_column_bytes(_stmt, col) : 0);
}

bool SqlStatement::isNull(int col) const
{
    return col < 0 || sqlite3_column_type(_stmt, col) == SQLITE_NULL;
}

bool SqlStatement::isBlob(int col) const
{
    return col >= 0 && sqlite3_column_type(_stmt, col) == SQLITE_BLOB;
}

QByteArrayView SqlStatement::blob(int col) const
{
    if (col < 0)
        return {};
    const void* p = sqlite3_column_blob(_stmt, col);
    const int n = sqlite3_column_bytes(_stmt, col);
    return QByteArrayView(static_cast<const char*>(p), p ? n : 0);
}

QString SqlStatement::text(int col) const
{
    if (col < 0)
        return {};
    switch (sqlite3_column_type(_stmt, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlText(value(col));
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(_stmt, col));
    }
    }
}

SqlValue SqlStatement::value(int col) const
{
    if (col < 0)
        return {};
    switch (sqlite3_column_type(_stmt, col)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(_stmt, col));
    case SQLITE_FLOAT:
        return sqlite3_column_double(_stmt, col);
    case SQLITE_TEXT:
        return text(col);
    case SQLITE_BLOB:
        return blob(col).toByteArray();
    default:
        return {};
    }
}

}
