#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tw::assistant {

// The explorer's operation that shows a conversation (category key, conversation key) in its
// thread, restricted to a day when one is given.
using ShowInThread = std::function<void(const QString& category, const QString& key, const std::optional<QDate>& day)>;

}
