/*
 * Wraps one upper-cased ElidedLabel in a layout whose margins place the caption.
 */
#include "widgets/SectionLabel.h"

#include <QHBoxLayout>

namespace tw {

SectionLabel::SectionLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , _label(new ElidedLabel(text.toUpper()))
{
    _label->setTextFont(appFont(11, QFont::DemiBold, 0.6));
    // Names a palette entry rather than passing a colour value.
    _label->setColor(&AppColors::textSecondary);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 0, 8);
    layout->addWidget(_label);
}

}
