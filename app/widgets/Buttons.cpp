#include "widgets/Buttons.h"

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

}
