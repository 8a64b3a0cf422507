#pragma once

#include "theme/Theme.h"

#include <QString>

#include <optional>

class QAbstractButton;
class QAction;

namespace tw {

// Gives a button or an action a glyph icon in a theme colour and paints it again whenever the theme
// changes, so icons never keep the colours of the theme they were made in. Once per target.
void setThemedIcon(QAbstractButton* button, const QString& glyph, int px, ColorRef color,
                   std::optional<ColorRef> disabled = std::nullopt);
void setThemedIcon(QAction* action, const QString& glyph, int px, ColorRef color,
                   std::optional<ColorRef> disabled = std::nullopt);

}
