/*
 * Presents evidence items as rows with a checkbox, message details, text, reason and an editable
 * theme. The model maps each row to an index among the EvidenceState's items and reads and edits
 * them there, while the details line is prepared once per listing. The delegate derives painting,
 * row height and checkbox hits from one layout function, so what is drawn and what reacts stay in
 * step. A click on the theme box opens a line editor over it, and every keystroke travels through
 * the delegate back into the model.
 */
#include "screens/evidence/EvidenceReviewList.h"

#include "formats/BidiText.h"
#include "report/RecordDate.h"
#include "theme/Theme.h"
#include "widgets/TextLines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace tw {

using evidence::EvidencePick;
using evidence::EvidenceState;

EvidenceReviewModel::EvidenceReviewModel(EvidenceState& state, QObject* parent)
    : QAbstractListModel(parent)
    , _state(state)
{
}

// Replaces the listing within a model reset, so views drop their old indexes. `_details` runs
// parallel to `_shown`: entry n of both belongs to row n. Each index must be valid in the state's
// items until the next call, and each item's id must resolve to a pick, since neither is checked
// here.
void EvidenceReviewModel::show(std::vector<size_t> shown, const evidence::EvidenceDates& dates, const QString& me)
{
    beginResetModel();
    _shown = std::move(shown);
    _details.clear();
    for (size_t i : _shown) {
        const EvidencePick* pick = _state.pick(_state.items()[i].id);
        QStringList parts;
        // A record whose date cannot be read loses only the date part; its line starts with the
        // source label.
        if (const auto when = report::civilDateTime(pick->record->civil))
            parts << dates.dayShort(*when) + QLatin1Char(' ') + dates.time(*when);
        // Label and author are isolated one by one, so that a right-to-left name does not reorder
        // its neighbours.
        parts << isolatedIn(pick->source->sourceLabel()) << isolatedIn(EvidenceState::author(*pick, me));
        _details << parts.join(QStringLiteral(" · "));
    }
    endResetModel();
}

int EvidenceReviewModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the invalid root index has rows, and no row has children.
    return parent.isValid() ? 0 : int(_shown.size());
}

QVariant EvidenceReviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= _shown.size())
        return {};
    const assistant::EvidenceItem& item = _state.items()[_shown[size_t(index.row())]];
    switch (role) {
    case Qt::CheckStateRole: return item.keep ? Qt::Checked : Qt::Unchecked;
    case DetailsRole: return _details[index.row()];
    case TextRole: return _state.pick(item.id)->record->text();
    case WhyRole: return item.why;
    case ThemeRole:
    case Qt::EditRole: return item.theme;
    case IdRole: return item.id;
    default: return {};
    }
}

bool EvidenceReviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || size_t(index.row()) >= _shown.size())
        return false;
    assistant::EvidenceItem& item = _state.items()[_shown[size_t(index.row())]];
    // A tick sends keepChanged besides dataChanged, for listeners that follow the kept items as a
    // whole rather than one row. A theme edit leaves the marks alone and sends dataChanged only.
    if (role == Qt::CheckStateRole) {
        item.keep = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {role});
        emit keepChanged();
        return true;
    }
    if (role == Qt::EditRole) {
        item.theme = value.toString();
        emit dataChanged(index, index, {role});
        return true;
    }
    return false;
}

Qt::ItemFlags EvidenceReviewModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
}

// Places of a row's parts, in the same coordinates as the row rectangle they were computed from.
// `why` stays a null rectangle when the item has no reason, and `height` is relative to the row's
// top.
struct EvidenceReviewDelegate::Layout {
    QRect check;
    QRect details;
    QRect text;
    QRect why;
    QRect theme;
    int height = 0;
};

namespace {

constexpr int kPad = 12;
constexpr int kMaxTextLines = 4;

QFont detailsFont() { return appFont(11.5); }
QFont textFont() { return appFont(13); }
QFont whyFont()
{
    QFont f = appFont(12);
    f.setItalic(true);
    return f;
}

// A few lines never show more than this much of a text.
constexpr qsizetype kShownChars = 4000;

// The lines of a text wrapped to a width between words, and anywhere within a run longer than a line,
// at most `lines` of them.
void wrapLines(QTextLayout& layout, int width, int lines, qreal step, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // The cap ends long texts; an invalid line means the text ran out earlier.
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Lines advance by a fixed step, not by their own heights. With a step of 18 they sit at
        // 0, 18 and 36, so n lines take exactly n × 18 pixels, which wrappedHeight and drawWrapped
        // both count on.
        y += step;
    }
    layout.endLayout();
}

// What the lines show of a text from the backup or the server: its start, its line breaks kept
// within the paragraph, its bidi controls ended at its end.
QString shownText(const QString& text)
{
    // The cut comes first, so that bidi controls are closed at the end of what is really shown.
    return bidiContained(withLineSeparators(text.left(kShownChars)));
}

// The why of an item is a sentence of the interface's language, whatever name it starts with.
Qt::LayoutDirection whyDirection()
{
    return QGuiApplication::layoutDirection();
}

// Height of a text wrapped to a width, at most `lines` lines.
int wrappedHeight(const QString& text, const QFont& font, int width, int lines,
                  Qt::LayoutDirection direction = Qt::LayoutDirectionAuto)
{
    const QFontMetrics m(font);
    QTextLayout layout(shownText(text), font);
    wrapLines(layout, width, lines, m.lineSpacing(), direction);
    // Even an empty text takes one line. With 18 pixels of line spacing and a limit of 4, a text
    // of six lines gets 72 pixels.
    return std::max(1, layout.lineCount()) * m.lineSpacing();
}

// The text wrapped into the rectangle, the last line that fits cut with an ellipsis when more follows.
void drawWrapped(QPainter* p, const QRect& rect, QString text, const QFont& font,
                 Qt::LayoutDirection direction = Qt::LayoutDirectionAuto)
{
    text = shownText(text);
    const QFontMetrics m(font);
    // Reverses wrappedHeight: 72 pixels at a spacing of 18 give 4 lines again. Fonts, width and
    // direction must match those used for measuring, or the lines break elsewhere.
    const int maxLines = std::max(1, rect.height() / m.lineSpacing());
    QTextLayout layout(text, font);
    wrapLines(layout, rect.width(), maxLines, m.lineSpacing(), direction);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Only the last line laid out can have text left after it. It is then redrawn from its own
        // start with everything that follows, line breaks turned into spaces, and elided to the
        // width. The appended ellipsis keeps the mark even when that remainder would fit, as it
        // can after a line break.
        if (i == layout.lineCount() - 1 && line.textStart() + line.textLength() < text.size()) {
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            p->drawText(QRect(rect.left(), rect.top() + int(line.y()), rect.width(), m.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, rect.width()));
        } else {
            line.draw(p, rect.topLeft());
        }
    }
}

}

// Measured from the row's right edge. Painting, clicks and the editor's geometry all use this one
// rectangle, so they cannot drift apart.
QRect EvidenceReviewDelegate::themeRect(const QRect& row)
{
    return QRect(row.right() - kPad - kThemeWidth, row.top() + kPad, kThemeWidth, 30);
}

EvidenceReviewDelegate::Layout EvidenceReviewDelegate::layOut(const QRect& row, const QModelIndex& index) const
{
    Layout l;
    l.check = QRect(row.left() + kPad, row.top() + kPad + 2, 18, 18);
    l.theme = themeRect(row);
    // In a row starting at 0 the box spans 12 to 29, since QRect::right() is the last pixel
    // inside, and the text column starts at 41.
    const int left = l.check.right() + 12;
    // The floor of 40 pixels keeps the wrapping width positive in a very narrow row, where the
    // column may then reach under the theme box.
    const int width = std::max(40, l.theme.left() - 12 - left);
    const QFontMetrics dm(detailsFont());
    int y = row.top() + kPad;
    l.details = QRect(left, y, width, dm.height());
    y += dm.height() + 4;
    const int textHeight = wrappedHeight(index.data(EvidenceReviewModel::TextRole).toString(), textFont(), width, kMaxTextLines);
    l.text = QRect(left, y, width, std::max(textHeight, QFontMetrics(textFont()).height()));
    // QRect::bottom() is the last pixel inside, so one is added: a text at 30 with a height of 72
    // ends at 101 and the next part starts from 102.
    y = l.text.bottom() + 1;
    const QString why = index.data(EvidenceReviewModel::WhyRole).toString();
    if (!why.isEmpty()) {
        y += 4;
        l.why = QRect(left, y, width, wrappedHeight(why, whyFont(), width, 3, whyDirection()));
        y = l.why.bottom() + 1;
    }
    // The theme box sets the minimum: in a row at 0 its bottom is 12 + 30 - 1 = 41, which with the
    // padding makes 53 pixels, however short the text is.
    l.height = std::max(y, l.theme.bottom()) + kPad - row.top();
    return l;
}

QSize EvidenceReviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width is part of the key because it decides the wrapping, so a resized view measures
    // again. The texts are not in the key: a stored height holds only while the id keeps its text
    // and reason.
    const QPair<int, int> key(index.data(EvidenceReviewModel::IdRole).toInt(), option.rect.width());
    auto it = _heights.find(key);
    if (it == _heights.end())
        it = _heights.insert(key, layOut(QRect(0, 0, option.rect.width(), 0), index).height);
    return QSize(option.rect.width(), *it);
}

void EvidenceReviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppColors& c = Theme::instance().colors();
    const Layout l = layOut(option.rect, index);
    // The view's painter serves other rows too, so pen, brush, font and render hint are restored
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QStyleOptionButton box;
    box.rect = l.check;
    box.state = QStyle::State_Enabled
        | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);

    painter->setFont(detailsFont());
    painter->setPen(c.textSecondary);
    painter->drawText(l.details, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(detailsFont()).elidedText(index.data(EvidenceReviewModel::DetailsRole).toString(),
                                                             Qt::ElideRight, l.details.width()));
    painter->setPen(c.textPrimary);
    drawWrapped(painter, l.text, index.data(EvidenceReviewModel::TextRole).toString(), textFont());
    if (!l.why.isEmpty()) {
        painter->setPen(c.textSecondary);
        drawWrapped(painter, l.why, index.data(EvidenceReviewModel::WhyRole).toString(), whyFont(), whyDirection());
    }
    painter->setPen(QPen(c.border, 1));
    painter->setBrush(c.field);
    // The half-pixel inset centres the one-pixel pen on whole pixels; with antialiasing the border
    // would otherwise blur over two.
    painter->drawRoundedRect(QRectF(l.theme).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter->setFont(appFont(12));
    painter->setPen(c.textPrimary);
    const QRect inner = l.theme.adjusted(8, 0, -8, 0);
    painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(appFont(12)).elidedText(index.data(EvidenceReviewModel::ThemeRole).toString(),
                                                           Qt::ElideRight, inner.width()));
    painter->setPen(QPen(c.border, 1));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

bool EvidenceReviewDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                         const QModelIndex& index)
{
    // Returning true consumes the event. Presses and double clicks outside the theme box are
    // consumed, so they cannot start an edit there; inside it they are left to the view's own edit
    // triggers. The row acts on release.
    if (event->type() != QEvent::MouseButtonRelease)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            ? !themeRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())
            : false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (themeRect(option.rect).contains(at)) {
        if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget)))
            view->edit(index);
        return true;
    }
    // The margin of 6 on each side turns the 18-pixel box into a 30-pixel target.
    if (layOut(option.rect, index).check.adjusted(-6, -6, 6, 6).contains(at)) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Toggling goes through setData, so the model's signals follow as for any other change of
        // the mark.
        model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true;
}

QWidget* EvidenceReviewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("evidenceThemeEdit"));
    // The field as painted (12 px text, 8 px in from its sides), not the tall padding of the other
    // fields, so its text stays whole inside the row's theme box.
    edit->setStyleSheet(QStringLiteral("QLineEdit#evidenceThemeEdit { padding: 0px 6px; border-radius: 6px; font-size: %1pt; }")
                            .arg(12 * 0.75));
    // createEditor is const but commitData is a non-const signal, hence the cast. The signal makes
    // the view call setModelData while the editor stays open. textEdited fires for the user's
    // typing only, so the setText in setEditorData does not trigger another commit.
    auto* self = const_cast<EvidenceReviewDelegate*>(this);
    // Every edit goes into the item at once.
    connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
    return edit;
}

void EvidenceReviewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    // Each committed keystroke comes back here through the model's dataChanged. Setting an equal
    // text again would move the cursor to the end while the user types in the middle, so only a
    // different text is set.
    if (edit->text() != index.data(Qt::EditRole).toString())
        edit->setText(index.data(Qt::EditRole).toString());
}

void EvidenceReviewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void EvidenceReviewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    // Called again when the row moves or is resized, which keeps the editor on the painted theme
    // box.
    editor->setGeometry(themeRect(option.rect));
}

}
