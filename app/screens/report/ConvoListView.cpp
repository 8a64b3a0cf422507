/*
 * Shows conversations as a list of painted tiles and emits `chosen` with a conversation's key on a
 * click or key press. `setConvos` on the view passes the list to the model, which keeps the
 * conversation pointers plus a snapshot of each title and newest message; the snapshot lets a
 * repeated call with unchanged data end early. The delegate takes the conversation straight from
 * the model and keeps its laid-out lines in a cache. Choosing does not change which tile is
 * selected: that follows the open key given to the next `setConvos`.
 */
#include "screens/report/ConvoListView.h"
#include "formats/BidiText.h"

#include "theme/EmojiText.h"
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "report/RecordDate.h"
#include "screens/report/PaintedArea.h"
#include "screens/report/ReportPaint.h"
#include "screens/report/ReportTexts.h"
#include "formats/TextCut.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/ListKeys.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace tw::report {

ConvoListModel::Shown ConvoListModel::shownOf(const Convo& convo)
{
    // The message pointer serves as an identity to compare with later; an empty conversation has
    // null.
    return {convo.title, convo.size() > 0 ? &convo.last() : nullptr};
}

void ConvoListModel::setConvos(const ConvoList& convos, const QString& openKey)
{
    // A reset drops the view's current index, which is why the view sets it again afterwards.
    beginResetModel();
    _convos = convos;
    _shown.clear();
    _shown.reserve(convos.size());
    for (const Convo* c : convos)
        _shown.push_back(shownOf(*c));
    _openKey = openKey;
    endResetModel();
}

// Compares conversations by address first, then the title and newest message against the snapshot,
// since a conversation can change in place behind the same pointer. The size check comes first
// because the loop indexes both lists with one counter.
bool ConvoListModel::holds(const ConvoList& convos, const QString& openKey) const
{
    if (convos.size() != _convos.size() || openKey != _openKey)
        return false;
    for (size_t i = 0; i < convos.size(); ++i) {
        if (convos[i] != _convos[i])
            return false;
        const Shown now = shownOf(*convos[i]);
        if (now.last != _shown[i].last || now.title != _shown[i].title)
            return false;
    }
    return true;
}

int ConvoListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_convos.size());
}

QVariant ConvoListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The model reads through the pointers it was given, so the conversations must outlive their
    // place in the list.
    const Convo* c = _convos[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cutAtGrapheme(c->title, kLineTextUnits);
    case KeyRole:
        return c->key;
    case SelectedRole:
        return c->key == _openKey;
    default:
        return {};
    }
}

QString ConvoTileDelegate::lastLine(const Convo& convo)
{
    const MessageRow& last = convo.last();
    const QString text = messageSummary(last);
    return last.isSent() ? l10n::tr().reportYouPrefix(isolatedIn(text)) : text;
}

// Returns the cached lines of a tile, or lays them out again when the title, summary, fonts or
// widths differ from those stored. The cache is keyed by the conversation's address, so the
// comparison also catches changed content at the same address. The cache owns the result: use the
// reference before the next call, which may evict it.
const ConvoTileDelegate::Texts& ConvoTileDelegate::textsOf(const Convo& convo, const QFont& titleFont, qreal titleRoom,
                                                           const QFont& lineFont, qreal lineRoom) const
{
    QString summary = lastLine(convo);
    // Done before the cache comparison, because the stored summary has its newlines replaced too;
    // comparing the raw text would miss on every message with several lines.
    summary.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (const Texts* t = _texts.object(&convo); t && t->title == convo.title && t->summary == summary &&
                                                 t->titleRoom == titleRoom && t->lineRoom == lineRoom &&
                                                 t->titleFont == titleFont && t->lineFont == lineFont)
        return *t;
    auto* t = new Texts;
    t->title = convo.title;
    t->summary = summary;
    t->titleFont = titleFont;
    t->lineFont = lineFont;
    t->titleRoom = titleRoom;
    t->lineRoom = lineRoom;
    t->titleLine = PreparedLine(elideLine(cutAtGrapheme(convo.title, kLineTextUnits), titleFont, titleRoom), titleFont);
    // Only the first line is laid out here, to learn where it breaks. If it takes 25 of 60
    // characters, the second line is made from the remaining 35, cut to the room; with nothing
    // left, `second` stays empty.
    QTextLayout layout(summary, lineFont);
    layout.setFormats(emojiFormats(summary, lineFont));
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    int secondStart = -1;
    if (first.isValid()) {
        first.setLineWidth(lineRoom);
        secondStart = first.textStart() + first.textLength();
    }
    layout.endLayout();
    if (first.isValid()) {
        t->first = PreparedLine(summary.mid(first.textStart(), first.textLength()).trimmed(), lineFont);
        if (secondStart < summary.size())
            t->second = PreparedLine(elideLine(summary.mid(secondStart), lineFont, lineRoom), lineFont);
    }
    // Replaces and deletes a stale entry of the same conversation. Each entry costs 1, so the
    // limit of 512 counts tiles.
    _texts.insert(&convo, t);
    return *t;
}

QSize ConvoTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), kHeight);
}

void ConvoTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppColors& c = Theme::instance().colors();
    // The cast is unchecked: this delegate works only on a view whose model is a `ConvoListModel`
    // itself, not a proxy over one.
    const auto* model = static_cast<const ConvoListModel*>(index.model());
    const Convo& convo = *model->convo(index.row());
    const bool selected = index.data(ConvoListModel::SelectedRole).toBool();
    const bool hover = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const QRectF tile = QRectF(option.rect).adjusted(8, 2, -8, -2);
    if (selected || hover) {
        p->setPen(Qt::NoPen);
        p->setBrush(selected ? c.accent : c.hover);
        p->drawRoundedRect(tile, 10, 10);
    }
    if ((option.state & QStyle::State_HasFocus) && hasKeyboardFocus(option.widget))
        paintFocusRing(*p, tile, 10, selected);
    const QColor primary = selected ? QColor(Qt::white) : c.textPrimary;
    QColor secondary = selected ? QColor(255, 255, 255, 204) : c.textSecondary;
    paintAvatar(*p, QRectF(tile.left() + 8, tile.top() + (tile.height() - 38) / 2, 38, 38), convo.title);

    // For a row 300 wide the tile spans 8 to 292, so the text runs from 64 to 282. A time 40 wide
    // takes 46 with its gap, leaving 172 for the title, while the summary lines get the full 218.
    const qreal left = tile.left() + 8 + 38 + 10;
    const qreal right = tile.right() - 10;
    const QString when = shortWhen(now.isValid() ? now : QDateTime::currentDateTime(), civilFields(convo.last().civil));
    const QFont whenFont = appFont(11.5);
    const qreal whenWidth = when.isEmpty() ? 0 : QFontMetricsF(whenFont).horizontalAdvance(when) + 6;
    const QFont titleFont = appFont(14, QFont::DemiBold);
    const QRectF titleBox(left, tile.top() + 9, right - left - whenWidth, 20);
    // Two lines at most, the second cut with an ellipsis.
    const QFont lineFont = appFont(12.5);
    const Texts& texts = textsOf(convo, titleFont, titleBox.width(), lineFont, right - left);
    p->setPen(primary);
    const QFontMetricsF titleMetrics(titleFont);
    // `draw` is given a baseline, so the title is centred by shifting down half the difference of
    // ascent and descent: with 14 and 4 the baseline lies 5 below the box's centre.
    texts.titleLine.draw(*p, QPointF(titleBox.left(),
                                     titleBox.center().y() + (titleMetrics.ascent() - titleMetrics.descent()) / 2));
    if (!when.isEmpty()) {
        p->setFont(whenFont);
        p->setPen(secondary);
        p->drawText(QRectF(right - whenWidth, titleBox.top(), whenWidth, titleBox.height()),
                    Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, when);
    }
    const QFontMetricsF fm(lineFont);
    p->setFont(lineFont);
    p->setPen(secondary);
    const qreal y = titleBox.bottom() + 2;
    texts.first.draw(*p, QPointF(left, y + fm.ascent()));
    texts.second.draw(*p, QPointF(left, y + fm.height() + fm.ascent()));
    p->restore();
}

ConvoListView::ConvoListView(QWidget* parent)
    : QListView(parent)
    , _model(new ConvoListModel)
    , _delegate(new ConvoTileDelegate(this))
{
    setObjectName(QStringLiteral("convoList"));
    // The model is created without a parent; this makes the view its owner.
    _model->setParent(this);
    setModel(_model);
    setItemDelegate(_delegate);
    setUpPaintedList(*this);
    // Holds because `sizeHint` gives each tile the same height; tiles of differing heights would
    // be misplaced with this set.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setViewportMargins(0, 6, 0, 6);
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit chosen(index.data(ConvoListModel::KeyRole).toString()); });
}

void ConvoListView::setConvos(const ConvoList& convos, const QString& openKey, quint64 generation)
{
    // The same conversations of the same data, shown as they are: nothing to lay out or paint again.
    if (generation == _generation && _model->holds(convos, openKey))
        return;
    _generation = generation;
    // The scroll position and the comparison with the old list are both taken before the model is
    // reset, which replaces that list and can move the scroll bar. The position is restored only
    // for the same conversations; in a different list it would point at unrelated tiles.
    const int value = verticalScrollBar()->value();
    const bool same = convos == _model->convos();
    _model->setConvos(convos, openKey);
    // Keyboard moves start from the open conversation.
    for (int i = 0; i < _model->rowCount(); ++i)
        if (_model->convo(i)->key == openKey) {
            // `NoUpdate` moves the current row without touching the selection. `chosen` is not
            // emitted, as that happens only on clicks and in the key handling.
            selectionModel()->setCurrentIndex(_model->index(i), QItemSelectionModel::NoUpdate);
            break;
        }
    if (same)
        verticalScrollBar()->setValue(value);
}

// Skips the conversation that is already open, so a move key pressed at the end of the list, where
// the current row stays put, does not open it again.
void ConvoListView::chooseCurrent()
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.data(ConvoListModel::KeyRole).toString() != _model->openKey())
        emit chosen(current.data(ConvoListModel::KeyRole).toString());
}

void ConvoListView::keyPressEvent(QKeyEvent* event)
{
    switch (listKeyOf(event->key())) {
    case ListKey::Choose:
        // Unlike a move, an explicit choice is emitted even for the conversation already open.
        if (currentIndex().isValid())
            emit chosen(currentIndex().data(ConvoListModel::KeyRole).toString());
        event->accept();
        return;
    case ListKey::Move:
        // The base class has to move the current row first, because `chooseCurrent` reads the row
        // it arrives at.
        QListView::keyPressEvent(event);
        chooseCurrent();
        return;
    case ListKey::Other:
        QListView::keyPressEvent(event);
    }
}

}
