/*
 * Builds the header and the thread view once, then fills them anew for each conversation shown.
 * show() sets the names and the count in the header and hands the rows, with the folded query, to
 * the view, which does the layout. For a capture, setCapturing() hides the button and
 * paintPicture() joins the view's own painting with a render of the remaining widgets.
 */
#include "screens/report/ThreadPane.h"
#include "formats/BidiText.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "formats/TextCut.h"
#include "screens/report/Avatar.h"
#include "report/Convo.h"
#include "report/SearchFold.h"
#include "widgets/Divider.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/ThemedIcon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::report {

ThreadPane::ThreadPane(ThreadMedia* media, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("threadPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    _avatar = new Avatar(34, header);
    row->addWidget(_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    _title = new ElidedLabel({}, header);
    _title->setTextFont(appFont(14.5, QFont::DemiBold));
    _subtitle = new ElidedLabel({}, header);
    _subtitle->setTextFont(appFont(12));
    _subtitle->setColor(&AppColors::textSecondary);
    names->addWidget(_title);
    names->addWidget(_subtitle);
    row->addLayout(names, 1);
    _camera = new QToolButton(header);
    _camera->setObjectName(QStringLiteral("captureButton"));
    _camera->setAutoRaise(true);
    setThemedIcon(_camera, QStringLiteral("photo_camera"), 20, &AppColors::textSecondary);
    _camera->setIconSize(QSize(20, 20));
    _camera->setToolTip(l10n::tr().reportCaptureTooltip());
    // The hidden button keeps its place, so the title has the same width in a capture as on screen
    // and is cut at the same point.
    QSizePolicy keep = _camera->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _camera->setSizePolicy(keep);
    connect(_camera, &QToolButton::clicked, this, &ThreadPane::captureRequested);
    row->addWidget(_camera);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, 0, this));

    _view = new ThreadView(media, this);
    column->addWidget(_view, 1);
}

void ThreadPane::show(const Convo& convo, std::shared_ptr<const std::vector<qint32>> shown, qsizetype total,
                      bool whatsapp, const QString& query)
{
    // Names and keys come from the phone's databases: a huge one is cut before it is laid out.
    const QString title = cutAtGrapheme(convo.title, kLineTextUnits);
    _avatar->setName(title);
    _title->setText(title);
    QStringList sub;
    if (!convo.subtitle.isEmpty())
        sub << isolatedIn(cutAtGrapheme(convo.subtitle, kLineTextUnits));
    sub << l10n::tr().reportMessageCount(total);
    _subtitle->setText(sub.join(QStringLiteral(" · ")));
    ThreadView::Content content;
    content.set = convo.set;
    content.rows = std::move(shown);
    content.whatsapp = whatsapp;
    content.isGroup = convo.isGroup;
    // Folded once here, since the painter needs the folded form for each bubble it draws.
    content.foldedQuery = searchFold(query);
    _view->setContent(std::move(content));
}

void ThreadPane::setCapturing(bool capturing)
{
    _camera->setVisible(!capturing);
}

void ThreadPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::instance().colors().background);
}

void ThreadPane::paintPicture(QPainter& p)
{
    // The viewport's area in the pane's coordinates: the view paints it, and it is cut out of the
    // render below, so the messages are not drawn twice.
    const QWidget* viewport = _view->viewport();
    const QRect thread(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
    // The translation and the clip must be undone before render(), which places the widgets from
    // the pane's own corner.
    p.save();
    p.translate(thread.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), thread.size()), Qt::IntersectClip);
    // Bubbles cut by an edge are left out here, unlike on screen.
    _view->paintThread(p, ThreadView::Cut::WholeBubbles);
    p.restore();
    render(&p, QPoint(), QRegion(rect()).subtracted(thread), DrawWindowBackground | DrawChildren);
}

}
