#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tw::json {

// Bodies and files whose member order is part of their format use ordered JSON.
using Ordered = nlohmann::ordered_json;

inline std::string utf8(const QString& text) { return text.toStdString(); }
inline QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Compact form; texts that are not valid UTF-8 are replaced, never thrown on.
inline QByteArray compact(const Ordered& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// How deep arrays and objects may nest in JSON read from outside. The parser recurses once per level,
// so deeper text is refused before it is parsed.
constexpr int kMaxDepth = 64;

// Whether the arrays and objects of JSON text nest no deeper than maxDepth, judged from the bytes
// alone (brackets inside strings do not count). Text that is no JSON may pass.
bool nestsWithin(QByteArrayView bytes, int maxDepth = kMaxDepth);

// The value of strict UTF-8 JSON text, or none when the text is no JSON or nests deeper than kMaxDepth.
std::optional<Ordered> parse(const QByteArray& bytes);

// A member as text: its string, the compact JSON of any other value, empty when missing or null.
QString memberText(const Ordered& object, const char* name);

}
