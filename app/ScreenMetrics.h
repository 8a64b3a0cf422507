#pragma once

#include <QSize>

class QWidget;

namespace tw {

// The logical size that screens should lay themselves out for: ZQ_SIZE in the screenshot mode when it
// is valid, else the size of the window around the widget. Never read the window or screen directly.
QSize logicalScreenSize(const QWidget* widget);

}
