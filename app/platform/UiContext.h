#pragma once

class QObject;

namespace tw {

// The context for continuations that must run on the interface's thread: the application object,
// which outlives every piece of work. Qt 6.4's QFuture::then(context, f) asserts (debug builds) when
// its context is deleted before the future ends, so continuations for an object that may go first
// take this context and check a QPointer to the object themselves.
QObject* uiContext();

}
