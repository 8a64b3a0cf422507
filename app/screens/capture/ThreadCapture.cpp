/*
 * Renders the thread pane to PNG by changing the explorer's state, letting the event loop run, and
 * then painting the pane into an image. `threadPng` does this for the pane as it stands.
 * `captureMessage` first selects the conversation, narrows it to a window of rows, scrolls to the
 * record and ends in `threadPng`. The steps are chained through timers owned by this object, so
 * the results arrive later through `done`.
 */
#include "screens/capture/ThreadCapture.h"

#include "widgets/WidgetCapture.h"
#include "report/ReportScreenState.h"
#include "screens/capture/CaptureSource.h"
#include "screens/report/ThreadPane.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tw {

using namespace report;

namespace {

// Where a record is among the rows of a set (by identity); -1 when absent.
qsizetype positionOf(const MessageRow* record, const MessageSet* set, const std::vector<qint32>* rows)
{
    if (!record || !set || !rows)
        return -1;
    // Compares addresses, so the record must point into this very set; an equal copy of it is not
    // found.
    for (size_t k = 0; k < rows->size(); ++k)
        if (&set->rows[size_t((*rows)[k])] == record)
            return qsizetype(k);
    return -1;
}

}

ThreadCapture::ThreadCapture(CaptureSource* screen)
    : QObject(screen->sourceWidget())
    , _screen(screen)
{
}

qreal ThreadCapture::pixelRatioFor(qreal devicePixelRatio)
{
    // A ratio of 1 is raised to 2, 2.5 stays as it is, and 5 is lowered to 4.
    return std::clamp<qreal>(devicePixelRatio, 2.0, 4.0);
}

// Both ends are clamped to the thread: of 100 messages, message 10 gives [0, 41) and message 95
// gives [65, 100).
std::pair<qsizetype, qsizetype> ThreadCapture::windowAround(qsizetype i, qsizetype n)
{
    return {std::clamp<qsizetype>(i - kContext, 0, n), std::clamp<qsizetype>(i + kContext + 1, 0, n)};
}

void ThreadCapture::nextFrame(std::function<void()> then)
{
    // Widgets paint when rendered, so the end of the frame is the end of the pending events.
    QTimer::singleShot(0, this, std::move(then));
}

std::optional<QByteArray> ThreadCapture::renderPane()
{
    if (!_screen->messagesShown())
        return std::nullopt;
    ThreadPane* pane = _screen->threadPane();
    const qreal ratio = pixelRatioFor(pane->window()->devicePixelRatioF());
    // Delivers the layout requests still queued for any widget, so the pane is painted at its
    // final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image = blankImage(pane->size(), ratio);
    if (image.isNull())
        return std::nullopt;
    {
        // The painter's scope ends before the image is encoded, so that painting is finished by
        // then.
        QPainter p(&image);
        pane->paintPicture(p);
    }
    QByteArray png = pngBytes(image);
    if (png.isEmpty())
        return std::nullopt;
    return png;
}

void ThreadCapture::threadPng(Done done)
{
    // Counts overlapping calls: with two under way, the first to finish leaves 1 and `capturing`
    // stays set, and the second clears it.
    ++_rendering;
    _screen->update([](ReportScreenState& s) { s.capturing = true; });
    nextFrame([this, done = std::move(done)] {
        const std::optional<QByteArray> png = renderPane();
        if (--_rendering == 0)
            _screen->update([](ReportScreenState& s) { s.capturing = false; });
        done(png);
    });
}

// Takes at least 2.1 seconds: 300 ms before scrolling and 1800 ms for the view to settle. A record
// that is not found does not stop the run; the pane is then rendered without a window and without
// centring.
void ThreadCapture::captureMessage(Category category, QString key, const MessageRow* record, Done done)
{
    _screen->update([&](ReportScreenState& s) {
        s.showUnfiltered(category);
        s.chooseConvo(key);
    });
    ReportScreenState& state = _screen->state();
    for (const Convo* convo : state.convos()) {
        if (convo->key != key)
            continue;
        const qsizetype i = positionOf(record, convo->set, convo->rowIndex.get());
        if (i >= 0) {
            const auto [first, end] = windowAround(i, convo->size());
            _screen->update([&](ReportScreenState& s) { s.captureWindow = CaptureWindow{key, first, end}; });
        }
        break;
    }
    nextFrame([this, record, done = std::move(done)]() mutable {
        QTimer::singleShot(kBeforeScrollMs, this, [this, record, done = std::move(done)]() mutable {
            // The state is read afresh, since it may have changed during the wait. The row is
            // looked up again because `i` counted in the whole conversation, while `centreOn` is
            // given a place among the rows shown now.
            ReportScreenState& s = _screen->state();
            const Convo* open = s.isMessaging() ? s.openConvo() : nullptr;
            const qsizetype j = positionOf(record, open ? open->set : nullptr, s.shownRows.get());
            _screen->threadPane()->view()->setDistanceFromBottom(0);
            nextFrame([this, j, done = std::move(done)]() mutable {
                if (j >= 0)
                    _screen->threadPane()->view()->centreOn(j);
                QTimer::singleShot(kSettleMs, this, [this, done = std::move(done)]() mutable {
                    nextFrame([this, done = std::move(done)]() mutable {
                        threadPng([this, done = std::move(done)](std::optional<QByteArray> png) {
                            // The window is lifted before `done` runs, whether or not there is an
                            // image, so a capture started from there does not inherit it.
                            _screen->update([](ReportScreenState& s) { s.captureWindow.reset(); });
                            done(std::move(png));
                        });
                    });
                });
            });
        });
    });
}

}
