#pragma once

#include "records/Category.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tw {

class CaptureSource;

namespace report {
struct MessageRow;
}

// Renders the explorer's thread pane, exactly as it is drawn, to PNG: the pane as it stands, or one
// message with up to 30 messages of context on each side, for which the explorer switches its own
// view to that message and centres it. Captures drive the visible pane, so callers run them one
// after another. Nothing is called back once the screen is gone.
class ThreadCapture : public QObject {
    Q_OBJECT
public:
    explicit ThreadCapture(CaptureSource* screen);

    using Done = std::function<void(std::optional<QByteArray> png)>;

    // The pane at the window's pixel ratio limited to 2..4; none when no thread is shown.
    void threadPng(Done done);
    // Shows the record's conversation (its category with no search, dates or kind filter), limits
    // the thread to the record and its context, centres it, waits for the view to settle and renders.
    // The view stays on that conversation afterwards.
    void captureMessage(Category category, QString key, const report::MessageRow* record, Done done);

    static qreal pixelRatioFor(qreal devicePixelRatio);
    // The slice [first, end) of n messages shown around message i.
    static std::pair<qsizetype, qsizetype> windowAround(qsizetype i, qsizetype n);

    static constexpr qsizetype kContext = 30;
    static constexpr int kBeforeScrollMs = 300;
    static constexpr int kSettleMs = 1800;

private:
    std::optional<QByteArray> renderPane();
    void nextFrame(std::function<void()> then);

    CaptureSource* _screen;
    int _rendering = 0;
};

}
