#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

class QWidget;

namespace tw {

// The named colours every screen reads; screens never hard-code a colour that differs between themes.
struct AppColors {
    QColor accent;
    QColor accentSoft;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor background;
    QColor sidebar;
    QColor panel;
    QColor field;
    QColor border;
    QColor hover;
    QColor success;
    QColor danger;
    QColor warning;
    QColor warningSoft;
    QColor bubbleIncoming;

    static const AppColors& light();
    static const AppColors& dark();
};

// The accent value, the same in both themes (AppColors::accent).
inline constexpr QRgb kAccentRgb = 0xFF0A84FF;

enum class Brightness { Light, Dark };

// Everything one brightness needs: the palette, the widget palette and the application style sheet.
struct AppTheme {
    Brightness brightness = Brightness::Light;
    AppColors colors;
    QPalette palette;
    QString styleSheet;
};

AppTheme buildTheme(Brightness brightness);

// The font with the colour emoji font, then the fonts of the scripts people write in, after its own.
QFont withEmojiFallback(QFont font);

// Gives a widget's text a colour of the theme through its own style sheet.
void setTextColor(QWidget* widget, const QColor& color);

// A font at a size in logical pixels (style sheets ignore fractional px, so sizes go through points).
QFont appFont(qreal px, int weight = QFont::Normal, qreal letterSpacing = 0);

// The theme in force for the whole application; widgets read colours from it when they paint.
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& instance();

    const AppTheme& current() const { return _theme; }
    const AppColors& colors() const { return _theme.colors; }
    bool isDark() const { return _theme.brightness == Brightness::Dark; }

    // Installs the palette and style sheet of that brightness on the application; no-op when unchanged.
    void apply(Brightness brightness);

signals:
    void changed();

private:
    Theme();
    AppTheme _theme;
    bool _applied = false;
};

// A colour named by its role in AppColors (so it follows the theme) or a fixed value.
class ColorRef {
public:
    ColorRef(QColor AppColors::*role) : _role(role) {}
    ColorRef(QColor fixed) : _fixed(fixed) {}
    ColorRef(Qt::GlobalColor fixed) : _fixed(fixed) {}
    QColor resolve() const;

private:
    QColor AppColors::*_role = nullptr;
    QColor _fixed;
};

// The colours of the theme in force around a widget (one theme for the whole window).
struct AppColorsX {
    static const AppColors& c(const QWidget* context = nullptr);
};

}
