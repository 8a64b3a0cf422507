#include "screens/report/TextLayoutCache.h"

#include "screens/report/BubbleLayout.h"

namespace tw::report {

const QTextLayout& TextLayoutCache::layout(const void* key, const QString& text, qreal width)
{
    if (Entry* e = _entries.object(key); e && e->width == width && e->text == text)
        return e->layout;
    auto* e = new Entry;
    e->text = text;
    e->width = width;
    e->layout.setText(text);
    layoutText(e->layout, width);
    // A shown text is cut far below the cache's size, so the entry is kept at least until the next.
    _entries.insert(key, e, qMax<qsizetype>(1, text.size()));
    return e->layout;
}

}
