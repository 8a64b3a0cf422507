#pragma once

#include "widgets/ElidedLabel.h"

namespace tw {

// A section caption: the text in upper case, small semibold secondary type, 8 pixels above what follows.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
    QString shownText() const { return _label->text(); }

private:
    ElidedLabel* _label;
};

}
