/*
 * Supplies the pieces dialogs are put together from: title rows, paragraphs, labels, icon buttons,
 * a header with a close button, and overlay options for two ways of sizing. Most builders return
 * widgets or layouts without a parent, which the caller must place in a layout to give them an
 * owner. Two helpers work on a finished widget tree instead: orderTabsByLayout walks down through
 * the layouts to chain keyboard focus, and closeOverlayOf walks up through the parents to find the
 * overlay to close.
 */
#include "widgets/DialogParts.h"

#include "l10n/Catalog.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// Walks depth first in the layout's item order, adding a widget before those inside it. Widgets
// that take focus by click alone are left out, and spacers, being neither widget nor layout, are
// passed over. A scroll area holds its content as a widget outside any layout, so it needs a
// branch of its own or its fields would be missed.
void collectFocusable(const QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->focusPolicy() & Qt::TabFocus)
                out << w;
            if (w->layout())
                collectFocusable(w->layout(), out);
            else if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->layout())
                collectFocusable(area->widget()->layout(), out);
        } else if (const QLayout* sub = item->layout()) {
            collectFocusable(sub, out);
        }
    }
}

}

// Child widgets that sit in no layout are not found and keep their place in the tab order. Without
// a layout on the root the list comes back empty and nothing changes.
QList<QWidget*> orderTabsByLayout(QWidget* root)
{
    QList<QWidget*> order;
    if (!root->layout())
        return order;
    collectFocusable(root->layout(), order);
    // Links neighbours in pairs: for a, b, c it sets a before b, then b before c. The i + 1 test
    // also makes an empty or single-entry list do nothing.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    return order;
}

QHBoxLayout* dialogTitleRow(const QString& icon, ColorRef iconColour, const QString& title)
{
    auto* label = new ElidedLabel(title);
    label->setTextFont(appFont(17, QFont::Bold));
    label->setMaxLines(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // Top alignment keeps the icon beside the first line when the title wraps.
    row->addWidget(new IconGlyph(icon, 22, iconColour), 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}

ElidedLabel* dialogParagraph(const QString& text, qreal px, ColorRef colour)
{
    auto* label = new ElidedLabel(text);
    label->setTextFont(appFont(px));
    label->setColor(colour);
    label->setMaxLines(0);
    label->setLineHeight(1.45);
    return label;
}

void makePasswordField(QLineEdit* field, const QString& hint)
{
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(hint);
    field->addAction(glyphIcon(QStringLiteral("key"), 18, Theme::instance().colors().textTertiary),
                     QLineEdit::LeadingPosition);
}


QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, bool selectable)
{
    auto* label = new QLabel;
    // Plain text shows any markup in the string as typed; the default format would guess and might
    // render it.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QToolButton* iconButton(const QString& icon, const QString& tooltip, const QColor& color, int size)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(icon, size, color));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The caller's minimum must not exceed its maximum. The surface's own width is applied last and
// beats the minimum: with a share of 0.5, a minimum of 480 and a maximum of 900, a surface 1200
// wide gives 600, one of 800 gives 480 and one of 400 gives 400. The height is a plain share
// without bounds.
OverlayOptions surfaceSizedDialog(qreal widthShare, int minWidth, int maxWidth, qreal heightShare)
{
    OverlayOptions options;
    options.padding = QMargins(0, 0, 0, 0);
    options.maxWidth = QWIDGETSIZE_MAX;
    // Captures by value, because the function is called after this one has returned.
    options.place = [=](const QRect& surface, const QSize&) {
        const int width = qMin(qBound(minWidth, int(surface.width() * widthShare), maxWidth), surface.width());
        const int height = int(surface.height() * heightShare);
        QRect panel(0, 0, width, height);
        panel.moveCenter(surface.center());
        return panel;
    };
    return options;
}

OverlayOptions fixedWidthDialog(int width)
{
    OverlayOptions options;
    options.maxWidth = width;
    options.padding = QMargins(24, 22, 24, 18);
    return options;
}

// Starts at the content itself and stops at the nearest overlay, so an outer overlay stays open. A
// null content, or one outside any overlay, does nothing.
void closeOverlayOf(QWidget* content)
{
    for (QWidget* w = content; w; w = w->parentWidget())
        if (auto* overlay = qobject_cast<Overlay*>(w)) {
            overlay->close();
            return;
        }
}

QWidget* titleBlock(const QString& icon, const QString& title, QWidget* subtitle)
{
    const AppColors& c = Theme::instance().colors();
    auto* block = new QWidget;
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconGlyph(icon, 24, &AppColors::accent), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* heading = plainLabel(title, appFont(17, QFont::Bold), c.textPrimary);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    texts->addWidget(heading);
    // The subtitle is optional; when given, it becomes a child of the block.
    if (subtitle)
        texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    return block;
}

QWidget* dialogHeader(QWidget* dialog, const QString& icon, const QString& title, QWidget* subtitle, QWidget* action,
                      QToolButton** close)
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 18, 16, 14);
    row->setSpacing(8);
    row->addWidget(titleBlock(icon, title, subtitle), 1);
    row->addWidget(action, 0, Qt::AlignTop);
    QToolButton* button = iconButton(QStringLiteral("close"), l10n::tr().commonClose(), Theme::instance().colors().textSecondary);
    // The overlay is looked up at the click, so the header can be built before the dialog is
    // placed in one.
    QObject::connect(button, &QToolButton::clicked, dialog, [dialog] { closeOverlayOf(dialog); });
    row->addWidget(button, 0, Qt::AlignTop);
    // Callers that need the button, for instance to disable it, pass a pointer to receive it; the
    // others pass null.
    if (close)
        *close = button;
    return bar;
}

}
