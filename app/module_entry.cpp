// The exported entry of the application module; the host resolves it by name.
#include "entry.h"

#include <QtGlobal>

class QWidget;

extern "C" Q_DECL_EXPORT int tallywick_start(QWidget* window)
{
    return tw::startApplication(window);
}
