#pragma once

#include <QCache>
#include <QString>
#include <QTextLayout>

namespace tw::report {

// The bubble texts drawn lately, laid out at a width: a repaint draws them again without shaping
// them again. An entry counts only for the same text at the same width.
class TextLayoutCache {
public:
    // The layout of `text` as a bubble lays it out at `width`, made on the first call; it stays
    // valid until the next call.
    const QTextLayout& layout(const void* key, const QString& text, qreal width);

private:
    struct Entry {
        QString text;  // as asked for: the layout holds it with its breaks replaced
        qreal width = 0;
        QTextLayout layout;
    };
    // About this many UTF-16 units of text, a few screens of bubbles.
    QCache<const void*, Entry> _entries{200'000};
};

}
