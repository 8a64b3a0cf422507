/*
 * Builds the content of a message bar and paints its rounded background. The constructor lays out
 * the text and, when an action label is given, an action and a close button. Nothing is connected
 * here: the owner reaches the buttons through the accessors and wires them itself.
 */
#include "widgets/SnackBar.h"

#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace tw {

SnackBar::SnackBar(const QString& text, const QString& actionLabel, QWidget* parent)
    : QWidget(parent)
    , _text(new ElidedLabel(text))
{
    _text->setTextFont(appFont(13));
    _text->setColor(&AppColors::background);
    _text->setMaxLines(0);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(8);
    // The stretch of 1 gives the text the spare width and pushes the buttons to the right edge.
    row->addWidget(_text, 1, Qt::AlignVCenter);
    // With an empty label both button pointers stay null, so callers must know there is an action
    // before they connect to them.
    if (!actionLabel.isEmpty()) {
        _action = textButton(actionLabel);
        _action->setObjectName(QStringLiteral("snackAction"));
        _close = new QPushButton;
        _close->setObjectName(QStringLiteral("snackClose"));
        _close->setProperty("variant", QStringLiteral("icon"));  // the theme's look, with its keyboard ring
        _close->setCursor(Qt::PointingHandCursor);
        // Reachable with Tab, but a mouse click does not move the focus here.
        _close->setFocusPolicy(Qt::TabFocus);
        _close->setFixedSize(28, 28);
        _close->setIcon(glyphIcon(QStringLiteral("close"), 18, Theme::instance().colors().background));
        row->addWidget(_action, 0, Qt::AlignVCenter);
        row->addWidget(_close, 0, Qt::AlignVCenter);
    }
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::instance().colors().textPrimary);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

}
