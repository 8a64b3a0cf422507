/*
 * Builds a bare home screen from a glyph and a title, in the shape of a HomeFactory; the navigator
 * argument goes unused.
 */
#include "MessageExplorerApp.h"

#include "widgets/EmptyState.h"
#include "widgets/PhoneGlyph.h"

namespace tw {

QWidget* createPlaceholderHome(AppNavigator&)
{
    auto* home = new EmptyState(new PhoneGlyph(64, true), QStringLiteral("Tallywick"));
    home->setObjectName(QStringLiteral("homeScreen"));
    return home;
}

}
