#pragma once

#include "theme/Theme.h"

#include <QWidget>

namespace tw {

// Plain text painted in a theme colour: cut with an ellipsis after maxLines lines (0: wrap without
// limit), with an optional line height as a multiple of the font size. Never interprets markup.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return _text; }
    void setTextFont(const QFont& font);
    void setColor(ColorRef color);
    void setAlignment(Qt::Alignment alignment);
    void setMaxLines(int lines);
    void setLineHeight(qreal factor);

    // The text as painted at the current width (with its ellipsis, lines joined by '\n').
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Line {
        QString text;
        qreal width;
    };
    QList<Line> layoutLines(qreal width) const;
    qreal lineStep() const;
    void changed();

    QString _text;
    ColorRef _color{&AppColors::textPrimary};
    Qt::Alignment _alignment = Qt::AlignLeft;
    int _maxLines = 1;
    qreal _lineHeight = 0;
};

}
