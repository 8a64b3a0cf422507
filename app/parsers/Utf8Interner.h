/*
 * Looks a text up by its raw UTF-8 bytes and decodes it only when first met; later calls return
 * the stored QString, which shares its characters with the copies handed out before.
 */
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tw {

// Shares one QString per distinct UTF-8 text: a history has few correspondents and many messages.
class Utf8Interner {
public:
    QString get(QByteArrayView utf8)
    {
        const std::string_view key(utf8.data(), size_t(utf8.size()));
        auto it = _map.find(key);
        if (it != _map.end())
            return it->second;
        QString s = QString::fromUtf8(utf8);
        _map.emplace(std::string(key), s);
        return s;
    }

private:
    // The transparent hash, together with std::equal_to<>, lets find take a string_view, so a hit
    // builds no std::string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> _map;
};

}
