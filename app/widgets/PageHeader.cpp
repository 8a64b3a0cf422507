/*
 * Lays out a title with an optional subtitle below it, followed by the action widgets in the same
 * row.
 */
#include "widgets/PageHeader.h"

#include "widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tw {

PageHeader::PageHeader(const QString& title, const std::optional<QString>& subtitle, const QList<QWidget*>& actions,
                       QWidget* parent)
    : QWidget(parent)
    , _title(new ElidedLabel(title))
{
    _title->setTextFont(appFont(24, QFont::Bold, -0.5));
    _title->setColor(&AppColors::textPrimary);
    // Both wrap: a long translation or folder shows whole rather than cut.
    _title->setMaxLines(0);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(_title);
    // An absent subtitle makes no label, so _subtitle stays null and subtitleLabel() returns null;
    // an empty string still makes one.
    if (subtitle) {
        _subtitle = new ElidedLabel(*subtitle);
        _subtitle->setTextFont(appFont(13));
        _subtitle->setColor(&AppColors::textSecondary);
        _subtitle->setMaxLines(0);
        texts->addWidget(_subtitle);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Only the texts stretch, so the actions sit at the far end of the row.
    row->addLayout(texts, 1);
    for (QWidget* action : actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
}

}
