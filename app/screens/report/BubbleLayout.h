#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <optional>
#include <utility>
#include <vector>

namespace tw::report {

struct MessageRow;
class ThreadMedia;

// Sizes of the thread, in logical pixels.
namespace thread {
inline constexpr qreal kMaxBubble = 480;
inline constexpr qreal kPadX = 13;
inline constexpr qreal kPadY = 8;
inline constexpr qreal kRadius = 17;
inline constexpr qreal kSideMargin = 16;
inline constexpr qreal kTimeGap = 6;
inline constexpr qreal kTimeRoom = 40;  // kept free beside a bubble for its time
inline constexpr qreal kPillSpace = 40;
inline constexpr qreal kBottomSpace = 10;
inline constexpr qreal kTileGap = 4;
inline constexpr qreal kMediaGap = 6;
inline constexpr qreal kFileTileWidth = 260;
inline constexpr qreal kFileTileHeight = 52;
inline constexpr qreal kAudioWidth = 270;
inline constexpr qreal kAudioHeight = 30;
inline constexpr qreal kSaveButton = 24;
inline constexpr qreal kSeparatorAbove = 16;
inline constexpr qreal kSeparatorBelow = 8;
inline constexpr qreal kSenderHeight = 14;
inline constexpr qreal kSenderGap = 2;
QFont textFont();
QFont timeFont();
QFont senderFont();
QFont separatorFont();
qreal textLineStep();
qreal separatorHeight();
}

// One drawn part of a bubble, in the bubble's content coordinates.
struct BubbleElement {
    enum Type { Text, Image, File, Audio, Missing, Caption };
    Type type;
    QRectF rect;
    int media = -1;  // index in the record's media list
};

// The content of one bubble: its parts and size. Computed for sizing, painting and hit tests alike.
struct BubbleContent {
    QSizeF size;
    std::vector<BubbleElement> elements;
};

BubbleContent layoutBubble(const MessageRow& row, const ThreadMedia& media, qreal maxContentWidth);

// How a message stands among its neighbours in the thread.
struct ThreadItemRole {
    bool newDay = false;      // opens a day: the day separator above it
    bool continued = false;   // same direction and handle as the one before: the small gap
    bool showSender = false;  // a group's first of a run: the sender's name above it
};

// Where the parts of one message lie in a thread of a given width, in the item's coordinates (its
// top at 0, its height the bubble's bottom).
struct ThreadItemGeometry {
    qreal separatorTop = -1;  // the day separator's text top, -1 without one
    qreal senderTop = -1;     // the sender's name, -1 without one
    QRectF bubble;
    QRectF time;
    BubbleContent content;
};

ThreadItemGeometry placeThreadItem(const MessageRow& row, ThreadItemRole role, BubbleContent content, qreal width);
// The height above the bubble: the gap, the separator and the sender's name.
qreal threadItemHead(const MessageRow& row, ThreadItemRole role);
qreal threadItemHead(ThreadItemRole role, bool senderShown);
// The name above a group message: the contact's name, else the handle.
QString senderLabel(const MessageRow& row);
// Whether the sender's name is drawn above that message.
bool showsSender(const MessageRow& row, ThreadItemRole role);
// The longest line of a bubble in a thread of that width.
qreal maxBubbleContentWidth(qreal width);

// Marked pieces of a text for a folded query: (start, length) pairs, left to right.
std::vector<std::pair<qsizetype, qsizetype>> searchMarks(const QString& text, const QString& foldedQuery);

// A text laid out in lines of the thread's line height, wrapped at the width and broken at its line
// feeds (the layout's text gets line separators in their place, positions unchanged).
int layoutText(QTextLayout& layout, qreal width);  // returns the number of lines
QSizeF measureText(const QString& text, qreal width);

// The save button's rectangle inside an element.
QRectF saveButtonRect(const BubbleElement& e);
// The play button of a voice row.
QRectF playButtonRect(const BubbleElement& e);

// The tile width of the image attachments of a message (150 with several, 260 with one).
qreal imageTileWidth(const MessageRow& row);
// An image tile's box height: by its ratio when known (at most 1.25 × width), else 0.75 × width.
qreal imageTileHeight(qreal width, std::optional<double> ratio);

}
