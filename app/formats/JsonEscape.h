#pragma once

#include <cstddef>

namespace tw {

// Appends UTF-8 text as the inside of a JSON string, escaped as nlohmann's dump() writes it
// (other controls as \u00xx in lower case). `afterEscape()` runs after each escape, so a writer
// can hand on its buffer in bounded pieces. `Out` is a std::string or a QByteArray.
template <class Out, class AfterEscape>
void appendJsonEscaped(Out& out, const char* text, std::size_t size, AfterEscape&& afterEscape)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const char* run = text;
    const char* const end = text + size;
    for (const char* p = text; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        afterEscape();
    }
    out.append(run, end - run);
}

}
