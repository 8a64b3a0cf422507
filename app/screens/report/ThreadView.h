#pragma once

#include "screens/report/BubblePainter.h"
#include "screens/report/HeightIndex.h"
#include "screens/report/SelectableOverlay.h"
#include "screens/report/TextLayoutCache.h"
#include "screens/report/ThreadLines.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace tw::report {

struct MessageRow;
struct MessageSet;
class ThreadMedia;

// The messages of one conversation as chat bubbles, newest at the bottom. Only the items in view
// are measured exactly (the others carry an estimate until they come into view) and measured
// contents are cached per record, so opening a long conversation costs one pass over its rows. The
// view keeps its distance from the bottom when the messages change and when items above it grow.
class ThreadView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ThreadView(ThreadMedia* media, QWidget* parent = nullptr);
    ~ThreadView() override;
    // Other media services: the bubbles are measured and painted again with them.
    void setMedia(ThreadMedia* media);

    struct Content {
        const MessageSet* set = nullptr;
        std::shared_ptr<const std::vector<qint32>> rows;  // shown rows, oldest first
        bool whatsapp = false;
        bool isGroup = false;
        QString foldedQuery;
    };
    // Shows other messages; the distance from the bottom is kept within the new extent.
    void setContent(Content content);
    const Content& content() const { return _content; }

    // The day in the floating pill; none when it is hidden. While it shows, the band at the top that
    // it stands in shows no message.
    std::optional<QDate> stickyDay() const { return _stickyDay; }
    bool pillShown() const;
    void setPillSuppressed(bool suppressed);

    // Scroll position counted from the newest end.
    double distanceFromBottom() const { return _fromBottom; }
    void setDistanceFromBottom(double d);
    // Brings an item (index in the shown rows) to the middle of the view, clamped at the ends.
    void centreOn(qsizetype index);

    // Where an item lies in viewport coordinates (for tests and captures).
    QRectF itemRect(qsizetype index);
    QRectF bubbleRect(qsizetype index);
    // The message the keyboard is on (Up and Down move it, Ctrl+C copies its text), or -1. It
    // starts on the newest message in view when the focus comes.
    qsizetype currentMessage() const { return _current; }
    void setCurrentMessage(qsizetype index);

    // Draws what the view shows, in viewport coordinates: its paint event and the captures alike. A
    // picture of the thread leaves out the messages whose bubble the view shows only in part (at the
    // band under the day pill or at an edge), so that it shows whole bubbles.
    enum class Cut { AsInView, WholeBubbles };
    void paintThread(QPainter& p, Cut cut = Cut::AsInView);

signals:
    void stickyDayChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Item : ThreadItemRole {
        qint32 row = 0;
        bool measured = false;
    };

    const MessageRow& rowOf(qsizetype i) const;
    qreal maxContentWidth() const;
    ThreadColors colors() const;
    // The height of an item from its content's kinds and length, or its measured content when
    // `measured` and cached.
    double itemHeight(const Item& item, bool senderShown, quint8 kinds, qsizetype units, bool measured,
                      double perLine) const;
    // The height of item i from the lengths alone, then with its measured content when cached.
    double estimateText(qsizetype i, double perLine) const;
    double estimate(qsizetype i, double perLine) const;
    static bool sameHandle(const MessageRow& a, const MessageRow& b);
    double measure(qsizetype i);
    ThreadItemGeometry geometry(qsizetype i);
    const BubbleContent& contentOf(const MessageRow& row);
    double freeSpace() const;
    double contentHeight() const;
    double itemTop(qsizetype i) const;  // content coordinates
    int scrollMax() const;
    void syncScrollBar();
    void prepareView();
    void updateSticky();
    // Arrivals of thumbnails are taken together: the paths are noted, and the next pass that lays
    // out the view (before its next frame) measures their messages again, once.
    void forgetPath(const QString& path);
    void forgetArrived();
    void openSelectable(const QString& text, const QRectF& rect, const QColor& color, const QColor& fill,
                        const QString& whole = {});
    void closeSelectable();
    struct Hit {
        qsizetype item = -1;
        int element = -1;
        enum { None, Element, Save, Play, Time, Text } what = None;
    };
    Hit hitTest(const QPoint& pos);

    ThreadMedia* _media;
    Content _content;
    std::vector<Item> _items;
    HeightIndex _heights;
    double _fromBottom = 0;
    bool _syncing = false;
    std::optional<QDate> _stickyDay;
    bool _pillSuppressed = false;
    qreal _cacheWidth = -1;
    QHash<const MessageRow*, BubbleContent> _cache;
    TextLayoutCache _texts;
    ThreadLines _lines;
    SelectableCopy _selectable;
    QSet<QString> _arrived;
    qsizetype _current = -1;
};

}
