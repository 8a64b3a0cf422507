#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <list>

namespace tw::photos {

// Decoded thumbnails, least recently used first out, bounded by their bytes.
class ThumbnailCache {
public:
    explicit ThumbnailCache(qint64 maxBytes) : _max(maxBytes) {}

    // The image and marks it as used; null when not held.
    const QImage* find(const QString& key);
    bool contains(const QString& key) const { return _index.contains(key); }
    void insert(const QString& key, QImage image);

    qint64 bytes() const { return _bytes; }
    qint64 maxBytes() const { return _max; }
    qsizetype size() const { return _index.size(); }

private:
    struct Entry {
        QString key;
        QImage image;
    };
    void evict();

    qint64 _max;
    qint64 _bytes = 0;
    std::list<Entry> _order;  // most recent first
    QHash<QString, std::list<Entry>::iterator> _index;
};

}
