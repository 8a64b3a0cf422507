#include "theme/Theme.h"

#include "theme/EmojiText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

#include <vector>

namespace tw {

namespace {

QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

QString css(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// Style sheets take decimal points but silently drop fractional pixel sizes.
QString pt(qreal px)
{
    return QString::number(px * 0.75, 'g', 6) + QStringLiteral("pt");
}

QPalette buildPalette(const AppColors& c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.textPrimary);
    p.setColor(QPalette::Base, c.field);
    p.setColor(QPalette::AlternateBase, c.hover);
    p.setColor(QPalette::Text, c.textPrimary);
    p.setColor(QPalette::Button, c.panel);
    p.setColor(QPalette::ButtonText, c.textPrimary);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, c.textTertiary);
    p.setColor(QPalette::ToolTipBase, c.textPrimary);
    p.setColor(QPalette::ToolTipText, c.background);
    p.setColor(QPalette::Link, c.accent);
    p.setColor(QPalette::LinkVisited, c.accent);
    p.setColor(QPalette::Light, c.panel);
    p.setColor(QPalette::Midlight, c.hover);
    p.setColor(QPalette::Mid, c.border);
    p.setColor(QPalette::Dark, c.border);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.textTertiary);
    return p;
}

QString buildStyleSheet(const AppColors& c)
{
    const QString accent = css(rgb(kAccentRgb));
    QColor accentHover = rgb(kAccentRgb).lighter(112);
    QColor accentTint = rgb(kAccentRgb);
    accentTint.setAlphaF(0.10);

    QString s;
    s += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; padding: 4px 8px;"
                        " font-size: %3; }\n")
             .arg(css(c.textPrimary), css(c.background), pt(12));

    s += QStringLiteral("QPushButton[variant=\"filled\"] { background-color: %1; color: #ffffff; border: none;"
                        " border-radius: 9px; padding: 12px 16px; font-size: %2; font-weight: 600; }\n")
             .arg(accent, pt(13.5));
    s += QStringLiteral("QPushButton[variant=\"filled\"]:hover { background-color: %1; }\n").arg(css(accentHover));
    s += QStringLiteral("QPushButton[variant=\"filled\"][tone=\"danger\"] { background-color: %1; }\n")
             .arg(css(c.danger));
    s += QStringLiteral("QPushButton[variant=\"filled\"]:disabled { background-color: %1; color: %2; }\n")
             .arg(css(c.field), css(c.textTertiary));

    s += QStringLiteral("QPushButton[variant=\"outlined\"] { background-color: %1; color: %2;"
                        " border: 1px solid %3; border-radius: 9px; padding: 11px 15px; font-size: %4;"
                        " font-weight: 500; }\n")
             .arg(css(c.panel), css(c.textPrimary), css(c.border), pt(13));
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:hover { background-color: %1; }\n").arg(css(c.hover));
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:disabled { color: %1; }\n").arg(css(c.textTertiary));

    s += QStringLiteral("QPushButton[variant=\"text\"] { background-color: transparent; color: %1; border: none;"
                        " border-radius: 9px; padding: 8px 12px; font-size: %2; font-weight: 600; }\n")
             .arg(accent, pt(13));
    s += QStringLiteral("QPushButton[variant=\"text\"]:hover { background-color: %1; }\n").arg(css(accentTint));
    s += QStringLiteral("QPushButton[variant=\"text\"]:disabled { color: %1; }\n").arg(css(c.textTertiary));
    // A button whose work runs (widgets/ButtonSpinner) is disabled but keeps its colours, so that its
    // spinner shows in both themes.
    s += QStringLiteral("QPushButton[variant=\"filled\"][working=\"true\"]:disabled { background-color: %1; color: #ffffff; }\n")
             .arg(accent);
    s += QStringLiteral("QPushButton[variant=\"outlined\"][working=\"true\"]:disabled { color: %1; }\n").arg(css(c.textPrimary));
    s += QStringLiteral("QPushButton[variant=\"text\"][working=\"true\"]:disabled { color: %1; }\n").arg(accent);

    // A transparent border at rest keeps the text still when the focus border appears.
    s += QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 2px solid transparent;"
                        " border-radius: 9px; padding: 9px 10px; font-size: %3;"
                        " lineedit-password-character: 8226; }\n")
             .arg(css(c.field), css(c.textPrimary), pt(13));
    s += QStringLiteral("QLineEdit:focus { border: 2px solid %1; }\n").arg(accent);
    s += QStringLiteral("QLineEdit:disabled { color: %1; }\n").arg(css(c.textTertiary));
    // The same for a text of several lines (the evidence goal, the assistant's question).
    s += QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; border: 2px solid transparent;"
                        " border-radius: 9px; }\n"
                        "QPlainTextEdit:focus { border-color: %3; }\n")
             .arg(css(c.field), css(c.textPrimary), accent);

    // Drop-downs drawn as fields (widgets/FieldComboBox paints the glyph in the room at the right).
    s += QStringLiteral("QComboBox[field=\"true\"] { background-color: %1; color: %2; border: 2px solid transparent;"
                        " border-radius: 9px; padding: 7px 10px; font-size: %3; }\n")
             .arg(css(c.field), css(c.textPrimary), pt(13));
    s += QStringLiteral("QComboBox[field=\"true\"]:disabled { color: %1; }\n").arg(css(c.textTertiary));
    s += QStringLiteral("QComboBox[field=\"true\"][keyFocus=\"true\"] { border-color: %1; }\n").arg(accent);
    s += QStringLiteral("QComboBox[field=\"true\"]::drop-down { border: none; width: 32px; }\n"
                        "QComboBox[field=\"true\"]::down-arrow { image: none; width: 0; height: 0; }\n");
    s += QStringLiteral("QComboBox[field=\"true\"] QAbstractItemView { background-color: %1; color: %2;"
                        " border: 1px solid %3; outline: 0; selection-background-color: %4; selection-color: %2; }\n")
             .arg(css(c.panel), css(c.textPrimary), css(c.border), css(c.accentSoft));

    // An outlined button that is checkable (a choice among several) looks chosen in the accent.
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:checked { background-color: %1; border-color: %2; color: %2; }\n")
             .arg(css(c.accentSoft), accent);
    // Icon buttons on the snack bar's inverted box, and buttons on the black backdrop of a photo.
    s += QStringLiteral("QPushButton[variant=\"icon\"] { background: transparent; border: 2px solid transparent;"
                        " border-radius: 8px; padding: 0; }\n");
    s += QStringLiteral("QPushButton[variant=\"onMedia\"] { color: rgba(255,255,255,179); background: transparent;"
                        " border: 2px solid transparent; padding: 4px 8px; border-radius: 8px; font-size: %1; font-weight: 600; }\n"
                        "QPushButton[variant=\"onMedia\"]:hover { background: rgba(255,255,255,26); }\n")
             .arg(pt(13));
    s += QStringLiteral("QToolButton[onMedia=\"true\"] { background: transparent; border: 2px solid transparent; padding: 2px; }\n"
                        "QToolButton[onMedia=\"true\"]:hover { background: rgba(255,255,255,26); }\n");

    // Keyboard focus: a mark only when the focus came from the keyboard (the property keyFocus, set by widgets/KeyboardFocus).
    // The style's own dotted focus frame would show after a click too; the mark below replaces it.
    s += QStringLiteral("QPushButton[variant] { outline: none; }\n");
    s += QStringLiteral("QPushButton[variant][keyFocus=\"true\"] { border: 2px solid %1; }\n").arg(css(c.textPrimary));
    s += QStringLiteral("QPushButton[variant=\"filled\"][keyFocus=\"true\"] { padding: 10px 14px; }\n");
    s += QStringLiteral("QPushButton[variant=\"outlined\"][keyFocus=\"true\"] { padding: 10px 14px; border-color: %1; }\n").arg(accent);
    s += QStringLiteral("QPushButton[variant=\"text\"][keyFocus=\"true\"] { padding: 6px 10px; border-color: %1; }\n").arg(accent);
    // The chosen one rings in the text colour, around its accent border.
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:checked[keyFocus=\"true\"] { border-color: %1; }\n").arg(css(c.textPrimary));
    s += QStringLiteral("QPushButton[variant=\"icon\"][keyFocus=\"true\"] { border-color: %1; padding: 0; }\n").arg(accent);
    // On the black backdrop the ring is white.
    s += QStringLiteral("QPushButton[variant=\"onMedia\"][keyFocus=\"true\"] { border-color: white; padding: 4px 8px; }\n");
    // A control disabled under the focus (its work started) takes no input: no mark.
    s += QStringLiteral("QPushButton[variant][keyFocus=\"true\"]:disabled { border-color: transparent; }\n");
    s += QStringLiteral("QPushButton[variant=\"text\"][compact=\"true\"] { padding-left: 2px; padding-right: 2px; }\n"
                        "QPushButton[variant=\"text\"][compact=\"true\"][keyFocus=\"true\"] { padding-left: 0; padding-right: 0; }\n");
    // Chips (widgets/Buttons chipButton): a pill, highlighted when chosen; the keyboard's ring is
    // 2 pixels wide as on the other buttons.
    s += QStringLiteral("QPushButton[variant=\"chip\"] { color: %1; background: transparent; border: 1px solid %2;"
                        " border-radius: 12px; padding: 4px 12px; font-size: %3; font-weight: 400; }\n")
             .arg(css(c.textSecondary), css(c.border), pt(12.5));
    s += QStringLiteral("QPushButton[variant=\"chip\"]:hover { background-color: %1; }\n").arg(css(c.hover));
    s += QStringLiteral("QPushButton[variant=\"chip\"][highlighted=\"true\"] { color: %1; background-color: %2;"
                        " border-color: %2; font-weight: 600; }\n")
             .arg(accent, css(c.accentSoft));
    s += QStringLiteral("QPushButton[variant=\"chip\"][keyFocus=\"true\"] { border: 2px solid %1; padding: 3px 11px; }\n")
             .arg(accent);
    s += QStringLiteral("QToolButton { background: transparent; border: 2px solid transparent; border-radius: 8px; }\n");
    s += QStringLiteral("QToolButton:hover { background-color: %1; }\n").arg(css(c.hover));
    s += QStringLiteral("QToolButton[keyFocus=\"true\"] { border-color: %1; }\n").arg(accent);
    s += QStringLiteral("QToolButton[onMedia=\"true\"][keyFocus=\"true\"] { border-color: white; }\n");
    // A scroll area that is a stop of its own (widgets/KeyboardFocus makeScrollStop).
    s += QStringLiteral("QScrollArea[scrollStop=\"true\"] { border: 2px solid transparent; border-radius: 8px; }\n"
                        "QScrollArea[scrollStop=\"true\"][keyFocus=\"true\"] { border-color: %1; }\n")
             .arg(accent);

    // Scroll bars: a slim handle clearly apart from its groove, in both themes.
    const QColor groove = c.background;
    const QColor handle = c.textTertiary;
    const QColor handleHover = c.textSecondary;
    s += QStringLiteral("QScrollBar:vertical { background: %1; width: 10px; margin: 0; border: none; }\n"
                        "QScrollBar:horizontal { background: %1; height: 10px; margin: 0; border: none; }\n")
             .arg(css(groove));
    s += QStringLiteral("QScrollBar::handle:vertical { background: %1; min-height: 28px; border-radius: 3px; margin: 2px; }\n"
                        "QScrollBar::handle:horizontal { background: %1; min-width: 28px; border-radius: 3px; margin: 2px; }\n")
             .arg(css(handle));
    s += QStringLiteral("QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %1; }\n").arg(css(handleHover));
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n");

    s += QStringLiteral("QLabel[tone=\"primary\"] { color: %1; }\n").arg(css(c.textPrimary));
    s += QStringLiteral("QLabel[tone=\"secondary\"] { color: %1; }\n").arg(css(c.textSecondary));
    s += QStringLiteral("QLabel[tone=\"tertiary\"] { color: %1; }\n").arg(css(c.textTertiary));
    return s;
}

}

const AppColors& AppColors::light()
{
    static const AppColors colors{
        rgb(kAccentRgb), rgb(0xFFEAF3FF), rgb(0xFF1D1D1F), rgb(0xFF6E6E73), rgb(0xFFA1A1A6), rgb(0xFFFFFFFF),
        rgb(0xFFF4F4F6), rgb(0xFFFFFFFF), rgb(0xFFF2F2F5), rgb(0xFFE3E3E8), rgb(0xFFF5F5F8), rgb(0xFF28A745),
        rgb(0xFFFF3B30), rgb(0xFF9A6A12), rgb(0xFFFFF6E6), rgb(0xFFE9E9EB),
    };
    return colors;
}

const AppColors& AppColors::dark()
{
    static const AppColors colors{
        rgb(kAccentRgb), rgb(0xFF15273D), rgb(0xFFF5F5F7), rgb(0xFFA1A1A6), rgb(0xFF6E6E73), rgb(0xFF1E1E20),
        rgb(0xFF26262A), rgb(0xFF2C2C30), rgb(0xFF34343A), rgb(0xFF3A3A40), rgb(0xFF303035), rgb(0xFF32D74B),
        rgb(0xFFFF453A), rgb(0xFFFFC966), rgb(0xFF3A2E17), rgb(0xFF3A3A3C),
    };
    return colors;
}

AppTheme buildTheme(Brightness brightness)
{
    AppTheme theme;
    theme.brightness = brightness;
    theme.colors = brightness == Brightness::Dark ? AppColors::dark() : AppColors::light();
    theme.palette = buildPalette(theme.colors);
    theme.styleSheet = buildStyleSheet(theme.colors);
    return theme;
}

const QStringList& fallbackFamilies()
{
    // The colour emoji font first, so that an emoji the interface font lacks is never taken from a
    // symbol font; then a font for each script people write in (those installed).
    static const QStringList families = [] {
        static const char* const wanted[] = {
            "Noto Color Emoji",      "Noto Sans Symbols2", "Noto Sans Thai",      "Noto Sans Devanagari",
            "Noto Sans Bengali",     "Noto Sans Gurmukhi",  "Noto Sans Gujarati",  "Noto Sans Oriya",
            "Noto Sans Tamil",       "Noto Sans Telugu",    "Noto Sans Kannada",   "Noto Sans Malayalam",
            "Noto Sans Sinhala",     "Noto Sans Lao",       "Noto Sans Khmer",     "Noto Sans Myanmar",
            "Noto Sans Arabic",      "Noto Sans Hebrew",    "Noto Sans Armenian",  "Noto Sans Georgian",
            "Noto Sans Ethiopic",    "Noto Sans CJK JP",    "Noto Sans CJK KR",    "Noto Sans CJK SC",
            "Noto Sans CJK TC",
        };
        QStringList found;
        for (const char* name : wanted)
            if (QFontDatabase::hasFamily(QLatin1String(name)))
                found << QLatin1String(name);
        return found;
    }();
    return families;
}

QFont withEmojiFallback(QFont font)
{
    const QStringList& fallbacks = fallbackFamilies();
    if (fallbacks.isEmpty() || font.families().mid(1) == fallbacks)
        return font;
    // A generic name such as "Sans Serif" is no family of its own: in a list, the first fallback would
    // take its place. The family it resolves to goes first.
    font.setFamilies(QStringList{QFontInfo(font).family()} + fallbacks);
    return font;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

QFont appFont(qreal px, int weight, qreal letterSpacing)
{
    // Each font is made once per thread and handed out as copies: they share the engines Qt looks up
    // for it through the fallback families, which painting would otherwise look up again each time.
    struct Made {
        qreal px;
        int weight;
        qreal letterSpacing;
        QFont font;
    };
    thread_local QFont base;
    thread_local std::vector<Made> made;
    const QFont app = QApplication::font();
    if (made.empty() || !(app == base)) {
        base = app;
        made.clear();
    }
    for (const Made& m : made)
        if (m.px == px && m.weight == weight && m.letterSpacing == letterSpacing)
            return m.font;
    QFont font = withEmojiFallback(app);
    font.setPointSizeF(px * 0.75);
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    made.push_back({px, weight, letterSpacing, font});
    return font;
}

Theme& Theme::instance()
{
    static Theme theme;
    return theme;
}

Theme::Theme()
    : _theme(buildTheme(Brightness::Light))
{
}

void Theme::apply(Brightness brightness)
{
    if (_applied && _theme.brightness == brightness)
        return;
    _theme = buildTheme(brightness);
    _applied = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(_theme.palette);
        qApp->setStyleSheet(_theme.styleSheet);
    }
    emit changed();
}

QColor ColorRef::resolve() const
{
    return _role ? Theme::instance().colors().*_role : _fixed;
}

const AppColors& AppColorsX::c(const QWidget*)
{
    return Theme::instance().colors();
}

}
