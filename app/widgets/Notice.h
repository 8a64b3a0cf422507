#pragma once

#include <QWidget>

namespace tw {

class ElidedLabel;
class IconGlyph;

// A rounded box with an icon and a wrapped text: information style on the soft accent, warning style
// on the soft warning colour.
class Notice : public QWidget {
    Q_OBJECT
public:
    Notice(const QString& icon, const QString& text, bool warning = false, QWidget* parent = nullptr);

    bool isWarning() const { return _warning; }
    QColor background() const;
    ElidedLabel* textLabel() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconGlyph* _icon;
    ElidedLabel* _text;
    bool _warning;
};

}
