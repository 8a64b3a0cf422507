/*
 * Builds a centred placeholder from an inner column, which stacks the given parts, and an outer
 * layout, which keeps that column in the middle. Everything is put together once in the
 * constructor. Without a message no label is made, so messageLabel() then returns null.
 */
#include "widgets/EmptyState.h"

#include "widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tw {

EmptyState::EmptyState(QWidget* icon, const QString& title, const std::optional<QString>& message, QWidget* action,
                       QWidget* parent)
    : QWidget(parent)
    , _title(new ElidedLabel(title))
{
    _title->setTextFont(appFont(16, QFont::DemiBold));
    _title->setColor(&AppColors::textPrimary);
    _title->setAlignment(Qt::AlignHCenter);
    _title->setMaxLines(0);

    auto* column = new QWidget;
    column->setMaximumWidth(360);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each optional part brings its own spacing, so an absent one leaves no gap.
    if (icon) {
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addSpacing(16);
    }
    layout->addWidget(_title);
    if (message) {
        _message = new ElidedLabel(*message);
        _message->setTextFont(appFont(13));
        _message->setColor(&AppColors::textSecondary);
        _message->setAlignment(Qt::AlignHCenter);
        _message->setMaxLines(0);
        _message->setLineHeight(1.45);
        layout->addSpacing(6);
        layout->addWidget(_message);
    }
    if (action) {
        layout->addSpacing(16);
        layout->addWidget(action, 0, Qt::AlignHCenter);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The large factor gives the column nearly all the width until it reaches its maximum; the
    // rest is shared equally by the two stretches.
    row->addWidget(column, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

}
