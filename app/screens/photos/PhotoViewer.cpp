/*
 * Shows one photo or video at a time on a black page, with stepping, zoom and file buttons. A
 * thumbnail stands in first; for a photo the file is then fetched, decoded on a background pool to
 * fit the canvas, and the part in view is decoded again more sharply once a zoom rests. Results
 * come back to the UI thread later, so each carries the value of _shown, and detail results also
 * that of _details, and is dropped when the counter has moved on. Videos stop at the thumbnail and
 * a play button that opens the file.
 */
#include "screens/photos/PhotoViewer.h"

#include "platform/BackgroundPool.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/UiContext.h"
#include "report/RecordDate.h"
#include "l10n/Catalog.h"
#include "media/MediaFiles.h"
#include "media/ScaledImage.h"
#include "photos/MapLink.h"
#include "photos/PhotoThumbnails.h"
#include "platform/DesktopLauncher.h"
#include "screens/photos/ZoomCanvas.h"
#include "theme/Theme.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/MediaFileOpen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace tw::photos {

namespace {

const QColor kDim(255, 255, 255, 179);       // white at 70 %
const QColor kDisabled(255, 255, 255, 61);   // white at 24 %

QPushButton* barButton(const QString& icon, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(glyphIcon(icon, 18, kDim), text, parent);
    b->setProperty("variant", QStringLiteral("onMedia"));  // the theme's look on the black backdrop
    // Focus by Tab alone means that a mouse click on a button does not take the focus away from
    // the viewer.
    b->setFocusPolicy(Qt::TabFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton* iconButton(const QString& icon, int px, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setProperty("onMedia", true);
    b->setIcon(glyphIcon(icon, px, Qt::white, kDisabled));
    b->setIconSize(QSize(px, px));
    b->setFocusPolicy(Qt::TabFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    return b;
}

// The pause in milliseconds after the last zoom change before the detail is decoded.
constexpr int kDetailRestMs = 120;
// One step in multiplies by 1.25 and one step out by 1 / 1.25 = 0.8, so the two cancel out.
constexpr qreal kKeyZoom = 1.25;

// The image as scaled for the canvas, together with the upright size of the whole file, which the
// canvas gets alongside it.
struct Decoded {
    QImage image;
    QSize full;
};

// Runs on a pool thread, so it works on its arguments alone and touches no widget.
Decoded decodeFitted(const QString& file, QSize box)
{
    return {media::readScaled(file, box), media::uprightSize(file)};
}

}

// _pos takes its count from _items and not from the parameter, which has been moved from by then,
// so _items must be initialised first. The viewer has a thumbnail store of its own, limited to 8
// << 20 = 8388608 bytes. An empty list shows no record, as record() needs one.
PhotoViewer::PhotoViewer(PhotoItems items, qsizetype index, Save onSave, QWidget* parent)
    : QWidget(parent)
    , _items(std::move(items))
    , _pos(index, qsizetype(_items.size()))
    , _onSave(std::move(onSave))
    , _thumbs(new PhotoThumbnails(qint64(8) << 20, this))
    , _detailTimer(new QTimer(this))
{
    _detailTimer->setSingleShot(true);
    connect(_detailTimer, &QTimer::timeout, this, &PhotoViewer::decodeDetail);
    setObjectName(QStringLiteral("photoViewer"));
    // It takes the focus when it opens and on a click, but it is no Tab stop: it has no mark of its
    // own, and its keys work from its buttons as well.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(topBar());
    column->addLayout(pictureRow(), 1);
    // Done after both rows are built, so that the search finds all the buttons, the play button
    // inside the canvas included.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        b->installEventFilter(this);
    connectControls();
    if (!_items.empty())
        show(record());
}

QHBoxLayout* PhotoViewer::topBar()
{
    const auto& t = l10n::tr();
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 12, 12, 12);
    bar->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A long name is elided, so the buttons beside it stay in the window at any width.
    _title = new ElidedLabel(QString(), this);
    _title->setTextFont(appFont(15, QFont::Bold));
    _title->setColor(Qt::white);
    _info = new QLabel(this);
    _info->setTextFormat(Qt::PlainText);
    _info->setFont(appFont(12.5));
    _info->setStyleSheet(QStringLiteral("color: rgba(255,255,255,179);"));
    texts->addWidget(_title);
    texts->addWidget(_info);
    bar->addLayout(texts, 1);
    _place = barButton(QStringLiteral("place"), t.photosPlace(), this);
    _open = barButton(QStringLiteral("open_in_new"), t.photosOpen(), this);
    _save = barButton(QStringLiteral("download"), t.photosSave(), this);
    _close = iconButton(QStringLiteral("close"), 24, this);
    _close->setToolTip(t.photosCloseEsc());
    for (QWidget* w : {static_cast<QWidget*>(_place), static_cast<QWidget*>(_open), static_cast<QWidget*>(_save),
                       static_cast<QWidget*>(_close)})
        bar->addWidget(w);
    return bar;
}

QHBoxLayout* PhotoViewer::pictureRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 16);
    row->setSpacing(8);
    _previous = iconButton(QStringLiteral("chevron_left"), 40, this);
    _next = iconButton(QStringLiteral("chevron_right"), 40, this);
    _canvas = new ZoomCanvas(this);
    row->addWidget(_previous);
    row->addWidget(_canvas, 1);
    row->addWidget(_next);
    // A child of the canvas outside any layout, so placePlay() has to centre it whenever the
    // canvas changes size.
    _play = iconButton(QStringLiteral("play_circle_filled"), 72, _canvas);
    _play->setToolTip(l10n::tr().photosPlayVideo());
    _canvas->installEventFilter(this);
    return row;
}

void PhotoViewer::connectControls()
{
    connect(_previous, &QToolButton::clicked, this, [this] { go(-1); });
    connect(_next, &QToolButton::clicked, this, [this] { go(+1); });
    connect(_close, &QToolButton::clicked, this, &PhotoViewer::closeRequested);
    connect(_place, &QPushButton::clicked, this, [this] { platform::DesktopLauncher::current().openUrl(mapLink(record().geo)); });
    auto open = [this] { openMediaFile(this, record().path, record().ext); };
    connect(_open, &QPushButton::clicked, this, open);
    connect(_play, &QToolButton::clicked, this, open);
    connect(_save, &QPushButton::clicked, this, [this] {
        if (_onSave)
            _onSave(record());
    });
    // A thumbnail that arrives for a photo already left behind is ignored.
    connect(_thumbs, &PhotoThumbnails::changed, this, [this](const QString& path) {
        if (path == record().path)
            showStandIn();
    });
    connect(_canvas, &ZoomCanvas::zoomChanged, this, [this] {
        if (!_canvas->zoom().isIdentity())
            _pos.zoomed();
        // The detail is asked for once the zoom rests.
        ++_details;
        // Starting a running timer restarts it: zoom changes at 0, 50 and 100 ms lead to one
        // decode at about 220 ms. The raised counter also voids a detail decode still under way.
        if (_canvas->needsDetail())
            _detailTimer->start(kDetailRestMs);
        else
            _detailTimer->stop();
    });
}

QString PhotoViewer::titleText() const
{
    return _title->text();
}

QString PhotoViewer::shownTitleText() const
{
    return _title->shownText();
}

QString PhotoViewer::infoText() const
{
    return _info->text();
}

// At either end the position does not move and nothing else happens, so the current picture keeps
// its zoom.
void PhotoViewer::go(qsizetype delta)
{
    if (!_pos.go(delta))
        return;
    _canvas->resetZoom();
    show(record());
}

// Switches to a record. Raising _shown first makes results still on their way for the previous
// record stale. Clearing _file and _decodedFor keeps a resize from decoding the old file and lets
// the new one decode even for an unchanged canvas size.
void PhotoViewer::show(const PhotoRecord& r)
{
    const quint64 shown = ++_shown;
    _file.clear();
    _decodedFor = {};
    _detailTimer->stop();
    QStringList info;
    if (const auto when = report::recordDateTime(r.datetime))
        info << fmtDate(when->toString(Qt::ISODate), true);
    if (!r.dimensions.isEmpty())
        info << r.dimensions;
    // The position counts from 0 and the text from 1, so index 0 of 3 reads "1 / 3".
    info << QString::number(_pos.index() + 1) + QStringLiteral(" / ") + fmtCount(_pos.count());
    _title->setText(r.filename);
    _info->setText(info.join(QStringLiteral(" · ")));
    const bool present = isPresent(r);
    _place->setVisible(!r.geo.isEmpty());
    _open->setVisible(present);
    _save->setVisible(present);
    _previous->setEnabled(!_pos.atFirst());
    _next->setEnabled(!_pos.atLast());
    _play->setVisible(present && isVideo(r));
    _canvas->clear();
    const auto& t = l10n::tr();
    if (!present) {
        _thumbs->want({});
        _canvas->setMessage(t.photosNotInBackup(), QStringLiteral("cloud_queue"));
        return;
    }
    _thumbs->want({{r.path, r.ext}});
    // Shows the thumbnail if it is already there; if not, the changed signal leads here again when
    // it arrives.
    showStandIn();
    // A video ends here with _file still empty, which keeps the decode functions from doing
    // anything for it.
    if (isVideo(r)) {
        placePlay();
        return;
    }
    thenOnUi(media::MediaFiles::large(r.path, r.ext), this, [shown](PhotoViewer& self, QFuture<media::MaybePath> f) {
        if (self._shown != shown)
            return;
        media::MaybePath file;
        // result() rethrows what went wrong in the background. The failure is logged and `file`
        // stays empty, so it ends in the same message as a file that could not be provided.
        try {
            file = f.result();
        } catch (...) {
            Failure::caught(lcPhotos(), "copying a photo for the viewer");
        }
        if (!file) {
            self._canvas->setMessage(l10n::tr().photosUnreadable());
            return;
        }
        // Set only now, so resizes before this point find no file; decodeShown() then uses the
        // canvas size of this moment.
        self._file = *file;
        self.decodeShown();
    });
}

// Converts widget units to screen pixels: 800 x 600 at a ratio of 1.5 gives 1200 x 900. Each side
// is at least 1, so a decode is never asked for an empty box.
QSize PhotoViewer::deviceSize(QSize logical) const
{
    return (QSizeF(logical) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

void PhotoViewer::decodeShown()
{
    // Decoded for the area it shows in, so a picture of any size costs what the screen holds.
    // Not laid out yet: its first resize decodes.
    const QSize box = deviceSize(_canvas->size());
    if (_file.isEmpty() || box == _decodedFor || !_canvas->isVisible())
        return;
    // Noted before the decode starts, so a second call for the same size does not queue the same
    // work again.
    _decodedFor = box;
    thenOnUi(QtConcurrent::run(&platform::backgroundPool(), decodeFitted, _file, box), this, [shown = _shown](PhotoViewer& self, Decoded d) {
        if (self._shown != shown)
            return;
        if (d.image.isNull())
            self._canvas->setMessage(l10n::tr().photosUnreadable());
        else
            self._canvas->setImage(std::move(d.image), d.full);
        // A zoom may already be in place when the picture arrives; its detail is then asked for
        // without the usual rest.
        if (self._canvas->needsDetail())
            self._detailTimer->start(0);
    });
}

void PhotoViewer::decodeDetail()
{
    // Checked again because the record or the zoom may have changed since the timer was started.
    if (_file.isEmpty() || !_canvas->needsDetail())
        return;
    const QRect source = _canvas->visibleSource();
    if (source.isEmpty())
        return;
    // The part in view at the pixels it covers on the screen, never more than the file holds.
    const qreal scale = _canvas->shownScale();
    // A source part of 1000 x 800 shown at a scale of 0.5 is decoded to 500 x 400.
    const QSize box = (QSizeF(source.size()) * scale).toSize().expandedTo(QSize(1, 1));
    // The result fits only the view it was asked for, so a newer record or a zoom change in the
    // meantime discards it. A failed decode leaves the coarser picture in place.
    thenOnUi(QtConcurrent::run(&platform::backgroundPool(), media::readScaled, _file, box, source), this,
             [shown = _shown, asked = _details, source](PhotoViewer& self, QImage image) {
                 if (self._shown != shown || self._details != asked || image.isNull())
                     return;
                 self._canvas->setDetail(std::move(image), source);
             });
}

void PhotoViewer::showStandIn()
{
    if (const QImage* thumb = _thumbs->image(record().path))
        _canvas->setStandIn(*thumb);
}

// Centres the button by its size hint: in a canvas 900 wide, a button 100 wide starts at (900 -
// 100) / 2 = 400.
void PhotoViewer::placePlay()
{
    const QSize s = _play->sizeHint();
    _play->move((_canvas->width() - s.width()) / 2, (_canvas->height() - s.height()) / 2);
    _play->raise();
}

// Watches the canvas for size changes and the buttons for arrow keys. The Show event matters
// because decodeShown() gives up while the canvas is hidden, so a file that was ready earlier is
// decoded here.
bool PhotoViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _canvas && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placePlay();
        // A larger area than the one decoded for gets a new decode.
        const QSize box = deviceSize(_canvas->size());
        // One larger side is enough. After a decode for 1200 x 900, a box of 1300 x 800 decodes
        // again, while 1000 x 800 keeps the picture it has.
        if (!_file.isEmpty() && (box.width() > _decodedFor.width() || box.height() > _decodedFor.height()))
            decodeShown();
    }
    // A focused button would take the arrows to move the focus: they step through the photos here.
    if (event->type() == QEvent::KeyPress && watched != _canvas) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            // Returning true keeps the key from the button, which would otherwise handle it a
            // second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Handles the viewer's keys, both its own and the arrows passed on by eventFilter(). Keys it does
// not know go to the base class and return before accept(), so a parent can still receive them.
void PhotoViewer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        go(-1);
        break;
    case Qt::Key_Right:
        go(+1);
        break;
    case Qt::Key_Escape:
        emit closeRequested();
        break;
    // Zoom in, out and back to fit, about the middle of the picture.
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so this lets zooming in work without
    // Shift.
    case Qt::Key_Equal:
        if (_canvas->hasImage())
            _canvas->zoomBy(kKeyZoom, QRectF(_canvas->rect()).center());
        break;
    case Qt::Key_Minus:
        if (_canvas->hasImage())
            _canvas->zoomBy(1 / kKeyZoom, QRectF(_canvas->rect()).center());
        break;
    case Qt::Key_0:
        _canvas->resetZoom();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Gives the bars and the margins around the canvas their black backdrop, on which the white texts
// and icons are read.
void PhotoViewer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

}
