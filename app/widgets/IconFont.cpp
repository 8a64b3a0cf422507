/*
 * Registers the bundled icon font on first use and draws its glyphs by name into fonts and icons.
 * iconFont() calls loadIconFont() itself, so callers need no set-up step, and the two share the
 * family name stored by the first successful load.
 */
#include "widgets/IconFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

namespace tw {

namespace {

QString& family()
{
    static QString name;
    return name;
}

}

bool loadIconFont()
{
    // The name is stored only after a successful load, so a failed one is tried again on the next
    // call.
    if (!family().isEmpty())
        return true;
    initShellResources();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/tallywick/fonts/MaterialIcons-Regular.ttf"));
    if (id < 0)
        return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    family() = families.constFirst();
    return true;
}

QFont iconFont(qreal px)
{
    loadIconFont();
    QFont font(family());
    font.setPixelSize(qMax(1, qRound(px)));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

namespace {

void addGlyph(QIcon& icon, const QString& name, int px, int gap, const QColor& color, QIcon::Mode mode)
{
    for (int ratio : {1, 2}) {
        // With px 20, gap 6 and ratio 2 this is 52 by 40 device pixels, while the drawing below
        // keeps to 26 by 20 logical units.
        QPixmap pixmap((px + gap) * ratio, px * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(iconFont(px));
        painter.setPen(color);
        painter.drawText(QRectF(0, 0, px, px), Qt::AlignCenter, name);
        painter.end();
        icon.addPixmap(pixmap, mode);
    }
}

}

QIcon glyphIcon(const QString& name, int px, const QColor& color, const QColor& disabled, int gap)
{
    QIcon icon;
    addGlyph(icon, name, px, gap, color, QIcon::Normal);
    if (disabled.isValid())
        addGlyph(icon, name, px, gap, disabled, QIcon::Disabled);
    return icon;
}

}
