#include "net/JsonText.h"

namespace tw::json {

std::optional<Ordered> parse(const QByteArray& bytes)
{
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
    if (it->is_string())
        return text(it->get<std::string>());
    return QString::fromUtf8(compact(*it));
}

}
