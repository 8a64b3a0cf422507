#pragma once

#include <QRect>

class QLabel;
class QWidget;

namespace tw {

// A picture of what `source` shows now, laid over `parent` at `geometry`; start() fades it out over
// the new content and deletes it. Clicks go through it to the new content.
class CrossFade {
public:
    CrossFade(QWidget* source, QWidget* parent, const QRect& geometry);
    void start(int durationMs);

private:
    QLabel* _picture;
};

}
