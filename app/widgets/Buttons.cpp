/*
 * Builds push buttons whose look hangs on dynamic properties instead of on subclasses. The four
 * factories go through make, which sets "variant" for the style sheet to match. setChipHighlighted
 * changes a second property later and has the chip polished again.
 */
#include "widgets/Buttons.h"

#include "widgets/IconFont.h"

#include <QPushButton>
#include <QStyle>

namespace tw {

namespace {

QPushButton* make(const char* variant, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}

QPushButton* filledButton(const QString& text, QWidget* parent)
{
    return make("filled", text, parent);
}

QPushButton* outlinedButton(const QString& text, QWidget* parent)
{
    return make("outlined", text, parent);
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    return make("text", text, parent);
}

QPushButton* chipButton(const QString& text, QWidget* parent)
{
    return make("chip", text, parent);
}

void setChipHighlighted(QPushButton* chip, bool highlighted)
{
    // An unset property also reads as false, so without isValid a first call with false would
    // return before the property was ever set.
    if (chip->property("highlighted").toBool() == highlighted && chip->property("highlighted").isValid())
        return;
    chip->setProperty("highlighted", highlighted);
    // The style sheet reads the property when the chip is polished.
    chip->style()->unpolish(chip);
    chip->style()->polish(chip);
    chip->update();
}

void setLeadingGlyph(QPushButton* button, const QString& glyph, const QColor& color, const QColor& disabled)
{
    // The style puts 4 pixels between the icon and the label; the icon carries the other 4.
    constexpr int px = 16, gap = 4;
    button->setIcon(glyphIcon(glyph, px, color, disabled, gap));
    button->setIconSize(QSize(px + gap, px));
}

}
