/*
 * Sets a glyph icon on a button or action and sets it anew on theme changes, through one template
 * for both overloads.
 */
#include "widgets/ThemedIcon.h"

#include "widgets/IconFont.h"

#include <QAbstractButton>
#include <QAction>

namespace tw {

namespace {

template <typename Target>
void bind(Target* target, const QString& glyph, int px, ColorRef color, std::optional<ColorRef> disabled)
{
    // Keeps the colour references and resolves them on each run; resolved colours would stay those
    // of the old theme.
    auto paint = [target, glyph, px, color, disabled] {
        target->setIcon(glyphIcon(glyph, px, color.resolve(), disabled ? disabled->resolve() : QColor()));
    };
    paint();
    // The target as context ends the connection when it is destroyed. A second call for a target
    // would add another connection beside the first.
    QObject::connect(&Theme::instance(), &Theme::changed, target, paint);
}

}

void setThemedIcon(QAbstractButton* button, const QString& glyph, int px, ColorRef color, std::optional<ColorRef> disabled)
{
    bind(button, glyph, px, color, disabled);
}

void setThemedIcon(QAction* action, const QString& glyph, int px, ColorRef color, std::optional<ColorRef> disabled)
{
    bind(action, glyph, px, color, disabled);
}

}
