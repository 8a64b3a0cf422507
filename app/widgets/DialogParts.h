#pragma once

#include "theme/Theme.h"
#include "widgets/Overlay.h"

#include <QColor>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tw {

class ElidedLabel;

// The title line of a dialog: an icon in the given colour, then the title in bold.
QHBoxLayout* dialogTitleRow(const QString& icon, ColorRef iconColour, const QString& title);

// A wrapped paragraph of a dialog's body, with the body's line height.
ElidedLabel* dialogParagraph(const QString& text, qreal px, ColorRef colour);

// Orders Tab through the focusable widgets under `root` as its layouts place them, top to bottom
// and left to right, the contents of a scroll area included; gives them in that order.
QList<QWidget*> orderTabsByLayout(QWidget* root);

// Makes the field a password field: characters shown as "•", the hint, and a key icon in front.
void makePasswordField(QLineEdit* field, const QString& hint);

// Plain text (never markup) in a font and colour, wrapped; selectable when asked.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, bool selectable = false);

// A flat icon button with a tooltip.
QToolButton* iconButton(const QString& icon, const QString& tooltip, const QColor& color, int size = 20);

// A modal dialog sized from the surface: a share of its width clamped to [minWidth, maxWidth], a
// share of its height, centred. No padding: the content lays out its own margins.
OverlayOptions surfaceSizedDialog(qreal widthShare, int minWidth, int maxWidth, qreal heightShare);

// A modal dialog of a fixed width whose height follows the content.
OverlayOptions fixedWidthDialog(int width);

// Closes the overlay that holds a dialog's content (and every overlay above it).
void closeOverlayOf(QWidget* content);

// A dialog's header bar: icon, title and subtitle, one action button beside them and a close icon
// that closes the overlay holding `dialog`. The close button is returned through `close`.
QWidget* dialogHeader(QWidget* dialog, const QString& icon, const QString& title, QWidget* subtitle, QWidget* action,
                      QToolButton** close);

// The dialog title row: a coloured icon, the title and (optionally) a line under it.
QWidget* titleBlock(const QString& icon, const QString& title, QWidget* subtitle = nullptr);

}
