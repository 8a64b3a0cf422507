/*
 * Prefers the snapshot size to the size of the widget's window; with neither, the result is an
 * invalid QSize.
 */
#include "ScreenMetrics.h"

#include "platform/SnapshotSettings.h"

#include <QWidget>

namespace tw {

QSize logicalScreenSize(const QWidget* widget)
{
    if (const auto& size = SnapshotSettings::current().snapshotSize())
        return size->toSize();
    return widget ? widget->window()->size() : QSize();
}

}
