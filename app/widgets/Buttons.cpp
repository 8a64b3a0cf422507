#include "widgets/Buttons.h"

#include "widgets/IconFont.h"

#include <QPushButton>

namespace tw {

namespace {

QPushButton* make(const char* variant, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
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

void setLeadingGlyph(QPushButton* button, const QString& glyph, const QColor& color, const QColor& disabled)
{
    // The style puts 4 pixels between the icon and the label; the icon carries the other 4.
    constexpr int px = 16, gap = 4;
    button->setIcon(glyphIcon(glyph, px, color, disabled, gap));
    button->setIconSize(QSize(px + gap, px));
}

}
