#pragma once

#include "screens/photos/PhotoPaint.h"

#include <QImage>
#include <QTransform>
#include <QWidget>

namespace tw::photos {

// The viewer's picture area: the image fitted inside and centred, zoomed with the wheel about the
// pointer, panned by dragging, back to the fit on a double click. Without an image it shows a
// stand-in picture, or a centred message.
class ZoomCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ZoomCanvas(QWidget* parent = nullptr);

    // The full picture, zoomable.
    void setImage(QImage image);
    // A picture shown contained while the full one loads (not zoomable).
    void setStandIn(QImage image);
    // A centred message with an optional icon above it (empty: none).
    void setMessage(const QString& text, const QString& icon = QString());
    void clear();

    const QTransform& zoom() const { return _zoom; }
    void resetZoom();
    void zoomBy(qreal factor, QPointF around);
    bool hasImage() const { return !_image.isNull(); }
    QString message() const { return _message; }

signals:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage _image;
    QImage _standIn;
    QString _message;
    QString _icon;
    QTransform _zoom;
    QPointF _drag;
};

}
