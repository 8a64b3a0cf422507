/*
 * Maps a key code alone to its list action; modifiers are not part of the input, and unlisted keys
 * give Other.
 */
#include "widgets/ListKeys.h"

#include <Qt>

namespace tw {

ListKey listKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return ListKey::Choose;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return ListKey::Move;
    default:
        return ListKey::Other;
    }
}

}
