#pragma once

#include "screens/photos/PhotoPaint.h"

#include <QImage>
#include <QTransform>
#include <QWidget>

namespace tw::photos {

// The viewer's picture area: the image fitted inside and centred, zoomed with the wheel about the
// pointer, panned by dragging, back to the fit on a double click. Without an image it shows a
// stand-in picture, or a centred message. The image may be a smaller decode of a larger picture
// (its full size given apart); a zoomed view can then lay a sharper decode of the part in view over
// it.
class ZoomCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ZoomCanvas(QWidget* parent = nullptr);

    // The picture, zoomable: `image` is a decode of a picture of `full` pixels (empty: the image's
    // own size).
    void setImage(QImage image, QSize full = {});
    // A sharper decode of the part `source` (in the full picture's pixels), drawn over the image.
    void setDetail(QImage image, QRect source);
    void clearDetail();
    // A picture shown contained while the full one loads (not zoomable).
    void setStandIn(QImage image);
    // A centred message with an optional icon above it (empty: none).
    void setMessage(const QString& text, const QString& icon = QString());
    void clear();

    const QTransform& zoom() const { return _zoom; }
    void resetZoom();
    void zoomBy(qreal factor, QPointF around);
    bool hasImage() const { return !_image.isNull(); }
    const QImage& image() const { return _image; }
    QSize fullSize() const { return _full; }
    const QImage& detail() const { return _detail; }
    QRect detailSource() const { return _detailSource; }
    // The part of the full picture in view, in its pixels.
    QRect visibleSource() const;
    // Device pixels per full-picture pixel at the present zoom.
    qreal shownScale() const;
    // Whether the zoom shows the image at more pixels than it has, and the picture has more.
    bool needsDetail() const;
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
    QRectF pictureRect() const;

    QImage _image;
    QSize _full;
    QImage _detail;
    QRect _detailSource;
    QImage _standIn;
    QString _message;
    QString _icon;
    QTransform _zoom;
    QPointF _drag;
};

}
