#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

namespace tw {

// The context for continuations that must run on the interface's thread: the application object;
// null once it is gone.
QObject* uiContext();

// Once `future` ends, calls `next(future)` on the interface's thread, unless the application is gone
// by then (the process is ending). Qt 6.4's QFuture::then(context, f) asserts (debug builds) when its
// context goes before the future ends, or was null, so the hop to the interface's thread is made here,
// when the future has ended.
template <typename T, typename Next>
void whenDoneOnUi(QFuture<T> future, Next next)
{
    future.then([next = std::move(next)](QFuture<T> done) mutable {
        QObject* ui = uiContext();
        if (!ui)
            return;
        QMetaObject::invokeMethod(ui, [next = std::move(next), done]() mutable { next(done); });
    });
}

// Once `future` ends, calls `next(object, future)` (or `next(object, result)`) on the interface's
// thread, unless `object` is gone by then.
template <typename T, typename Object, typename Next>
void thenOnUi(QFuture<T> future, Object* object, Next next)
{
    whenDoneOnUi(std::move(future), [guard = QPointer<Object>(object), next = std::move(next)](QFuture<T> done) mutable {
        if (!guard)
            return;
        if constexpr (std::is_invocable_v<Next&, Object&, QFuture<T>>)
            next(*guard, done);
        else
            next(*guard, done.result());
    });
}

}
