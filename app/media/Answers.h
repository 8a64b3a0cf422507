#pragma once

#include "crypto/BackupCrypto.h"
#include "platform/UiContext.h"

#include <QFuture>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>

namespace tw::media {

// An answer of the media files, completed by the steps that make it.
template <class T>
using Promise = std::shared_ptr<QPromise<T>>;

template <class T>
Promise<T> newPromise()
{
    auto p = std::make_shared<QPromise<T>>();
    p->start();
    return p;
}

template <class T>
void resolve(const Promise<T>& p, T value)
{
    p->addResult(std::move(value));
    p->finish();
}

template <class T>
void reject(const Promise<T>& p, std::exception_ptr error)
{
    p->setException(error);
    p->finish();
}

// Runs `next` with the finished future on the UI thread: at once when it is finished already (a
// plain backup's file needs no decryption), which spares a turn of the event loop per step.
template <class T, class F>
void whenDone(QFuture<T> future, F next)
{
    const QObject* ui = uiContext();
    if (ui && future.isFinished() && QThread::currentThread() == ui->thread()) {
        next(future);
        return;
    }
    whenDoneOnUi(std::move(future), std::move(next));
}

// Completes `answer` like `future`, its failure included.
template <class T>
void forward(QFuture<T> future, Promise<T> answer)
{
    whenDone(future, [answer](QFuture<T> f) {
        try {
            resolve(answer, f.result());
        } catch (...) {
            reject(answer, std::current_exception());
        }
    });
}

// Runs `next` with the readable path of `path`; a failure to decrypt fails `answer`.
template <class T, class F>
void whenReadable(const QString& path, Promise<T> answer, F next)
{
    whenDone(BackupCrypto::materialize(path), [answer, next = std::move(next)](QFuture<QString> f) mutable {
        QString readable;
        try {
            readable = f.result();
        } catch (...) {
            reject(answer, std::current_exception());
            return;
        }
        next(readable);
    });
}

}
