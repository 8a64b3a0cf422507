#include "widgets/DialogParts.h"

#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace tw {

QHBoxLayout* dialogTitleRow(const QString& icon, ColorRef iconColour, const QString& title)
{
    auto* label = new ElidedLabel(title);
    label->setTextFont(appFont(17, QFont::Bold));
    label->setMaxLines(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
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

}
