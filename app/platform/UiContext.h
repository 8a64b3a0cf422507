#pragma once

#include <QFuture>
#include <QPointer>

#include <type_traits>
#include <utility>

class QObject;

namespace tw {

// The context for continuations that must run on the interface's thread: the application object,
// which outlives every piece of work. Qt 6.4's QFuture::then(context, f) asserts (debug builds) when
// its context is deleted before the future ends, so continuations for an object that may go first
// take this context and check a QPointer to the object themselves.
QObject* uiContext();

// Once `future` ends, calls `next(object, future)` (or `next(object, result)`) on the interface's
// thread, unless `object` is gone by then.
template <typename T, typename Object, typename Next>
void thenOnUi(QFuture<T> future, Object* object, Next next)
{
    future.then(uiContext(), [guard = QPointer<Object>(object), next = std::move(next)](QFuture<T> done) mutable {
        if (!guard)
            return;
        if constexpr (std::is_invocable_v<Next&, Object&, QFuture<T>>)
            next(*guard, done);
        else
            next(*guard, done.result());
    });
}

}
