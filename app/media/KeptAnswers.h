#pragma once

#include "media/Answers.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tw::media {

// The answers of one kind of copy, each kept under its source's key (MediaFiles::sourceKey) for the
// rest of the run: the first request for a source decides the answer, failures included.
template <class T>
class KeptAnswers {
public:
    // The answer kept under `key`, if any.
    std::optional<QFuture<T>> find(const QString& key) const
    {
        if (auto it = _answers.constFind(key); it != _answers.constEnd())
            return *it;
        return std::nullopt;
    }

    // A new answer, kept under `key`.
    Promise<T> keepNew(const QString& key)
    {
        auto answer = newPromise<T>();
        _answers.insert(key, answer->future());
        return answer;
    }

    void clear() { _answers.clear(); }

private:
    QHash<QString, QFuture<T>> _answers;
};

}
