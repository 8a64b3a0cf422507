#pragma once

#include "report/KindCounts.h"

#include <QScrollArea>

#include <vector>

class QHBoxLayout;
class QPushButton;

namespace tw::report {

class EdgeFade;

// The chips that filter by kind: "all" always, the other kinds when some message has them. The row
// scrolls sideways without a bar when the chips do not fit; an edge with more chips beyond it fades.
class KindBar : public QScrollArea {
    Q_OBJECT
public:
    explicit KindBar(QWidget* parent = nullptr);
    void setState(const KindCounts& counts, const QString& current);
    // The chips shown, in order.
    std::vector<QPushButton*> chips() const;

signals:
    void chosen(const QString& kind);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFades();

    EdgeFade* _fadeLeft;
    EdgeFade* _fadeRight;
    QHBoxLayout* _row;
    std::vector<QPushButton*> _chips;  // one per kind of the bar order
};

}
