#include "widgets/Toolkit.h"

#include "theme/Theme.h"
#include "widgets/IconFont.h"

#include <QApplication>

namespace tw {

void bindToolkit()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font = QApplication::font();
    font.setPointSizeF(10.5); // 14 logical pixels, the body size of the design
    QApplication::setFont(withEmojiFallback(font));
    loadIconFont();
}

}
