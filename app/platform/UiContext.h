#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace tw {

// The context for continuations that must run on the interface's thread: the application object;
// null once it is gone.
QObject* uiContext();

namespace ui_detail {

// `next` takes the finished future itself (and sees its failure), its result, or nothing (a void
// future), after `lead` (the object it reaches, if any).
template <typename T, typename Next, typename... Lead>
constexpr bool takesFuture = std::is_invocable_v<Next&, Lead&..., QFuture<T>>;

template <typename T, typename Next, typename... Lead>
decltype(auto) call(Next& next, QFuture<T>& done, Lead&... lead)
{
    if constexpr (takesFuture<T, Next, Lead...>)
        return next(lead..., done);
    else if constexpr (std::is_void_v<T>)
        return next(lead...);
    else
        return next(lead..., done.result());
}

template <typename T, typename Next, typename... Lead>
using Result = std::decay_t<decltype(call<T>(std::declval<Next&>(), std::declval<QFuture<T>&>(),
                                             std::declval<Lead&>()...))>;

// Finishes `answer` with what `run` returns or throws.
template <typename R, typename Run>
void settle(QPromise<R>& answer, Run&& run)
{
    try {
        if constexpr (std::is_void_v<R>)
            run();
        else
            answer.addResult(run());
    } catch (...) {
        answer.setException(std::current_exception());
    }
    answer.finish();
}

// Hands a failed (or cancelled) `done` on to `answer`; false when `done` has a result.
template <typename T, typename R>
bool passOnFailure(QFuture<T>& done, QPromise<R>& answer)
{
    if (!done.isCanceled())
        return false;
    try {
        done.waitForFinished();
        answer.future().cancel();
    } catch (...) {
        answer.setException(std::current_exception());
    }
    answer.finish();
    return true;
}

// Once `future` ends and the application still exists, posts the rest to the interface's thread;
// there `next` runs unless `alive()` comes out empty. The answer is cancelled when `next` does not run.
template <typename T, typename... Lead, typename Alive, typename Next>
auto onUi(QFuture<T> future, Alive alive, Next next)
{
    using R = Result<T, Next, Lead...>;
    auto answer = std::make_shared<QPromise<R>>();
    answer->start();
    QFuture<R> out = answer->future();
    future.then([answer, alive = std::move(alive), next = std::move(next)](QFuture<T> done) mutable {
        QObject* ui = uiContext();
        if (!ui)
            return;
        QMetaObject::invokeMethod(ui, [answer, alive = std::move(alive), next = std::move(next), done]() mutable {
            auto lead = alive();
            if (!lead)
                return;
            if constexpr (!takesFuture<T, Next, Lead...>) {
                if (passOnFailure(done, *answer))
                    return;
            }
            settle(*answer, [&]() -> R {
                if constexpr (sizeof...(Lead) == 0)
                    return call<T>(next, done);
                else
                    return call<T>(next, done, *lead);
            });
        });
    });
    return out;
}

}

// Once `future` ends, runs `next` on the interface's thread and answers with what it returns (or
// throws). `next` takes the finished future, or its result: then a failure of `future` passes to the
// answer without calling it. As with QFuture::then, a cancelled `future` calls neither and cancels
// the answer; so does the application's end (the process is ending). Qt 6.4's
// QFuture::then(context, f) asserts (debug builds) when its context goes before the future ends, or
// was null, so the hop to the interface's thread is made here, when the future has ended.
template <typename T, typename Next>
auto whenDoneOnUi(QFuture<T> future, Next next)
{
    return ui_detail::onUi<T>(std::move(future), [] { return std::true_type(); }, std::move(next));
}

// As whenDoneOnUi, `next` taking `object` first: `next(object, future)` or `next(object, result)`.
// Nothing runs, and the answer is cancelled, once `object` is gone.
template <typename T, typename Object, typename Next>
auto thenOnUi(QFuture<T> future, Object* object, Next next)
{
    return ui_detail::onUi<T, Object>(std::move(future), [guard = QPointer<Object>(object)] { return guard; },
                                      std::move(next));
}

}
