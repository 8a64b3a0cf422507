/*
 * Reads JSON without throwing on malformed text: a byte scan limits the nesting first, then the
 * parser runs, and members can be fetched as text.
 */
#include "net/JsonText.h"

namespace tw::json {

bool nestsWithin(QByteArrayView bytes, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const char c = bytes[i];
        if (inString) {
            // Skips the escaped byte, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::optional<Ordered> parse(const QByteArray& bytes)
{
    if (!nestsWithin(bytes))
        return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value.
    Ordered value = Ordered::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString memberText(const Ordered& object, const char* name)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    // Taken directly, because compact would add quotes and escapes.
    if (it->is_string())
        return text(it->get<std::string>());
    return QString::fromUtf8(compact(*it));
}

}
