#pragma once

#include "photos/PhotoItems.h"
#include "photos/ViewerPosition.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QTimer;
class QPushButton;
class QToolButton;

namespace tw {
class ElidedLabel;
}

namespace tw::photos {

class PhotoThumbnails;
class ZoomCanvas;

// The full-screen viewer: one photo or video at a time with its name, date, size and position, the
// arrows and the keys to move, the place on a map, opening in the system's application, saving,
// and closing. Images show their large copy, zoomable; videos play in the system's player. A
// picture is decoded at the size it shows, whatever its pixels; zooming in decodes the part in
// view at the detail asked for.
class PhotoViewer : public QWidget {
    Q_OBJECT
public:
    using Save = std::function<void(const PhotoRecord&)>;

    PhotoViewer(PhotoItems items, qsizetype index, Save onSave, QWidget* parent = nullptr);

    const ViewerPosition& position() const { return _pos; }
    const PhotoRecord& record() const { return *_items[size_t(_pos.index())].record; }
    void go(qsizetype delta);

    QString titleText() const;
    // The title as it shows at the viewer's width now (elided when long).
    QString shownTitleText() const;
    QString infoText() const;
    ZoomCanvas* canvas() const { return _canvas; }
    QPushButton* placeButton() const { return _place; }
    QPushButton* openButton() const { return _open; }
    QPushButton* saveButton() const { return _save; }
    QToolButton* closeButton() const { return _close; }
    QToolButton* previousButton() const { return _previous; }
    QToolButton* nextButton() const { return _next; }
    QToolButton* playButton() const { return _play; }

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* topBar();
    QHBoxLayout* pictureRow();
    void connectControls();
    void show(const PhotoRecord& r);
    void showStandIn();
    void placePlay();
    void decodeShown();
    void decodeDetail();
    QSize deviceSize(QSize logical) const;

    PhotoItems _items;
    ViewerPosition _pos;
    Save _onSave;
    PhotoThumbnails* _thumbs;
    quint64 _shown = 0;  // counts the records shown, so late answers for another one are dropped
    quint64 _details = 0;  // counts the detail decodes asked for, so only the last one lands
    QString _file;       // the large copy of the record shown, once known
    QSize _decodedFor;   // the area (device pixels) the image shown was decoded for
    QTimer* _detailTimer;
    ElidedLabel* _title;
    QLabel* _info;
    QPushButton* _place;
    QPushButton* _open;
    QPushButton* _save;
    QToolButton* _close;
    QToolButton* _previous;
    QToolButton* _next;
    QToolButton* _play;
    ZoomCanvas* _canvas;
};

}
