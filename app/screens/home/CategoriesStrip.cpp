#include "screens/home/CategoriesStrip.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconTile.h"
#include "widgets/Panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

namespace {

QWidget* tile(Category category, const QString& title, const QString& description)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new CategoryTile(category, 34), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new ElidedLabel(title);
    titleLabel->setTextFont(appFont(13.5, QFont::DemiBold));
    auto* descriptionLabel = new ElidedLabel(description);
    descriptionLabel->setTextFont(appFont(12));
    descriptionLabel->setColor(&AppColors::textSecondary);
    descriptionLabel->setMaxLines(4);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto* panel = new Panel(content, QMargins(12, 12, 12, 12));
    panel->setObjectName(QStringLiteral("category-") + categoryKey(category));
    panel->setFixedWidth(CategoriesStrip::kTileWidth);
    panel->setMinimumHeight(66);
    return panel;
}

}

CategoriesStrip::CategoriesStrip(QWidget* parent)
    : QWidget(parent)
    , _grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("categoriesStrip"));
    const l10n::AppLocalizations& t = l10n::tr();
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(kGap);
    for (const CategoryTraits& c : categoryTable())
        _tiles.push_back(tile(c.category, categoryHomeLabel(c.category, t), (t.*c.homeDescription)()));
    reflow(3);
}

void CategoriesStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int fit = std::max(1, (event->size().width() + kGap) / (kTileWidth + kGap));
    if (fit != _columns)
        reflow(fit);
}

void CategoriesStrip::reflow(int columns)
{
    _columns = columns;
    for (QWidget* w : _tiles)
        _grid->removeWidget(w);
    for (qsizetype i = 0; i < _tiles.size(); ++i)
        _grid->addWidget(_tiles[i], int(i) / columns, int(i) % columns, Qt::AlignLeft | Qt::AlignTop);
    for (int c = 0; c < 8; ++c)
        _grid->setColumnStretch(c, 0);
    _grid->setColumnStretch(columns, 1);
}

}
