/*
 * Feeds, draws and drives the list of answered questions. The model holds borrowed entry pointers
 * and the id of the displayed one and hands both out through roles; the delegate paints a row from
 * those roles, and the view reads them to turn keys into the chosen signal. Choosing a row changes
 * nothing here: the accent fill moves only once setEntries is called with the new id. Since a
 * model reset drops the view's current index, followDisplayed has to run after setEntries for the
 * arrows to start from the displayed row.
 */
#include "screens/assistant/HistoryList.h"

#include "theme/Theme.h"
#include "widgets/Formatters.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/ListKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

namespace tw::assistant {

// The pointers are kept, not the entries, and data() reads through them whenever a row is painted.
// They must therefore stay valid until the next call replaces them.
void HistoryListModel::setEntries(std::vector<const AiHistoryEntry*> shown, const QString& displayedId)
{
    beginResetModel();
    _shown = std::move(shown);
    _displayed = displayedId;
    endResetModel();
}

const AiHistoryEntry* HistoryListModel::entry(int row) const
{
    return row >= 0 && row < int(_shown.size()) ? _shown[std::size_t(row)] : nullptr;
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_shown.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which entry() gives null, so the answer is an empty
    // variant.
    const AiHistoryEntry* e = entry(index.row());
    if (!e)
        return {};
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return e->convoTitle;
    case DayRole:
        return fmtDayShort(e->at());
    case QuestionRole:
        return e->question;
    case DisplayedRole:
        return e->id == _displayed;
    case IdRole:
        return e->id;
    default:
        return {};
    }
}

namespace {

// The text in at most `lines` lines of the width, the last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int lines)
{
    QStringList out;
    // Two lines never need more than this much of the text.
    QString flat = text.left(400);
    // Line breaks become spaces, so a blank line in the question cannot use up one of the few
    // lines. One character replaces one, and the text keeps its length.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line breaks, so it has to be set before textLength() is read
        // below.
        line.setLineWidth(width);
        // The last allowed line takes the whole rest of the text, not just what fits on it; only
        // then does elidedText see an overflow and add the ellipsis. With lines = 2, the first
        // pass adds a plain line and the second, at size 1, ends here.
        if (out.size() == lines - 1) {
            out << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

}

HistoryListView::HistoryListView(QWidget* parent)
    : QListView(parent)
{
}

void HistoryListView::followDisplayed()
{
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (index.data(HistoryListModel::DisplayedRole).toBool()) {
            // NoUpdate moves the current index without selecting the row. No chosen signal
            // follows, as that is emitted from key presses only. When no row is displayed, the
            // current index stays as it was.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            return;
        }
    }
}

void HistoryListView::keyPressEvent(QKeyEvent* event)
{
    switch (listKeyOf(event->key())) {
    case ListKey::Choose:
        if (currentIndex().isValid())
            emit chosen(currentIndex().data(HistoryListModel::IdRole).toString());
        // Accepted even without a current row, so that the key does not travel on to the parent
        // widget.
        event->accept();
        return;
    case ListKey::Move:
        // The base class moves the current index first, so the check below sees the new row. Where
        // the move leads nowhere, as with Up on the first row, the current row is still the
        // displayed one and nothing is emitted.
        QListView::keyPressEvent(event);
        if (currentIndex().isValid() && !currentIndex().data(HistoryListModel::DisplayedRole).toBool())
            emit chosen(currentIndex().data(HistoryListModel::IdRole).toString());
        return;
    case ListKey::Other:
        QListView::keyPressEvent(event);
    }
}

void HistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppColors& c = Theme::instance().colors();
    const bool displayed = index.data(HistoryListModel::DisplayedRole).toBool();
    const QRectF box = QRectF(option.rect).adjusted(6, 3, -6, -3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (displayed) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.accent);
        painter->drawRoundedRect(box, 10, 10);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.hover);
        painter->drawRoundedRect(box, 10, 10);
    }
    if ((option.state & QStyle::State_HasFocus) && hasKeyboardFocus(option.widget))
        paintFocusRing(*painter, box, 10, displayed);
    // In a row 300 wide and 74 high the box is 288 by 68, and this inner area 264 by 52.
    const QRectF inner = box.adjusted(12, 8, -12, -8);
    const QFont titleFont = appFont(13.5, QFont::Bold);
    const QFont dayFont = appFont(11.5);
    const QFont questionFont = appFont(12.5);
    const QString day = index.data(HistoryListModel::DayRole).toString();
    const qreal dayWidth = QFontMetricsF(dayFont).horizontalAdvance(day);

    painter->setFont(dayFont);
    painter->setPen(displayed ? QColor(Qt::white) : c.textTertiary);
    const QRectF firstLine(inner.left(), inner.top(), inner.width(), 20);
    painter->drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter, day);
    painter->setFont(titleFont);
    painter->setPen(displayed ? QColor(Qt::white) : c.textPrimary);
    // The day is measured first and the title gets what is left, less a gap of 8: with 264 inside
    // and a day 40 wide, that is 216. The floor of 0 covers a row too narrow for both.
    const qreal titleWidth = qMax<qreal>(0, inner.width() - dayWidth - 8);
    const QString title = QFontMetricsF(titleFont).elidedText(index.data(HistoryListModel::TitleRole).toString(),
                                                              Qt::ElideRight, titleWidth);
    painter->drawText(QRectF(inner.left(), inner.top(), titleWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, title);

    painter->setFont(questionFont);
    painter->setPen(displayed ? QColor(Qt::white) : c.textSecondary);
    const qreal step = QFontMetricsF(questionFont).lineSpacing();
    qreal y = inner.top() + 22;
    for (const QString& line : wrapped(index.data(HistoryListModel::QuestionRole).toString(), questionFont, inner.width(), 2)) {
        painter->drawText(QRectF(inner.left(), y, inner.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
    painter->restore();
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The fixed offsets in paint() are laid out for this height, so change them together.
    return QSize(300, kRowHeight);
}

}
