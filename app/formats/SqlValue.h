#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tw {

// One SQLite value as a column returns it: null, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }
inline bool isNumber(const SqlValue& v)
{
    return std::holds_alternative<qint64>(v) || std::holds_alternative<double>(v);
}

// The value's text form: an integer as its digits, a real in its shortest form with at least one
// decimal ("4032.0"), a blob as UTF-8, null as an empty text.
QString sqlText(const SqlValue& v);

// An integer, or a real with no fractional part (1.0 counts as 1), as an integer; none otherwise.
std::optional<qint64> sqlInteger(const SqlValue& v);
inline bool sqlEquals(const SqlValue& v, qint64 n) { return sqlInteger(v) == n; }

// The value as a real number: a number as such, a text parsed (0 when it does not parse).
double sqlReal(const SqlValue& v);

}
