/*
 * Draws one cited message as a chat bubble. The constructor settles side, colours and width from
 * the message's direction and text, and places the labels in an inner card. The bubble's
 * background is painted by the outer widget, at the card's geometry, so the labels appear on top
 * of it.
 */
#include "screens/assistant/CitedBubble.h"

#include "screens/assistant/AnswerMarkup.h"
#include "widgets/DialogParts.h"
#include "theme/Theme.h"
#include "widgets/Formatters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tw::assistant {

namespace {

// The message's date as ISO text for the formatter; the raw text when it is no date.
QString dateText(const CitedMessage& message)
{
    const std::optional<QDateTime> when = citedDateTime(message);
    return when ? when->toString(Qt::ISODate) : message.datetime.value_or(QString());
}

}

CitedBubble::CitedBubble(const CitedMessage& message, bool isTarget, QWidget* parent)
    : QWidget(parent)
    , _sent(message.direction.value_or(QString()) == QStringLiteral("envoyé"))
    , _target(isTarget)
    , _card(new QWidget)
{
    setObjectName(isTarget ? QStringLiteral("citedTarget") : QStringLiteral("citedBubble"));
    const AppColors& c = Theme::instance().colors();
    QColor dateColor = _sent ? QColor(Qt::white) : c.textTertiary;
    if (_sent)
        dateColor.setAlphaF(0.7);
    const QColor textColor = _sent ? QColor(Qt::white) : c.textPrimary;

    auto* inner = new QVBoxLayout(_card);
    inner->setContentsMargins(14, 9, 14, 10);
    inner->setSpacing(3);
    inner->addWidget(plainLabel(fmtDate(dateText(message), true), appFont(11), dateColor));
    QLabel* text = plainLabel(message.text.value_or(QString()), appFont(14), textColor, true);
    text->setObjectName(QStringLiteral("citedText"));
    inner->addWidget(text);
    // As wide as the text needs, up to the maximum, where it wraps.
    int natural = 0;
    // The widest single line counts, not the whole text, because line breaks in the message are
    // kept.
    for (const QString& line : message.text.value_or(QString()).split(QLatin1Char('\n')))
        natural = qMax(natural, text->fontMetrics().horizontalAdvance(line));
    // The 30 covers the side margins of 14 each and 2 to spare. A longest line of 200 gives a
    // minimum of 230; one of 500 would give 530 and is cut to 420, where the text wraps.
    _card->setMinimumWidth(qMin(natural + 30, kMaxWidth));
    _card->setMaximumWidth(kMaxWidth);
    _card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free width on the side opposite the bubble.
    if (_sent)
        row->addStretch(1);
    row->addWidget(_card);
    if (!_sent)
        row->addStretch(1);
}

void CitedBubble::paintEvent(QPaintEvent*)
{
    const AppColors& c = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 2.5 pen falls outside the path, so an inset of 1.25 keeps the whole frame within
    // the card's rectangle. Bubbles without a frame get the same inset and so the same size.
    QRectF box = QRectF(_card->geometry()).adjusted(1.25, 1.25, -1.25, -1.25);
    painter.setBrush(_sent ? c.accent : c.bubbleIncoming);
    if (_target)
        painter.setPen(QPen(c.warning, 2.5));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, 14, 14);
}

}
