/*
 * Shows one tile per entry of the category table in a grid whose column count follows the strip's
 * width. The tiles are created once in the constructor; resizeEvent() works out how many fit and
 * reflow() only moves them to other cells.
 */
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
    titleLabel->setMaxLines(0);
    auto* descriptionLabel = new ElidedLabel(description);
    descriptionLabel->setTextFont(appFont(12));
    descriptionLabel->setColor(&AppColors::textSecondary);
    descriptionLabel->setMaxLines(0);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto* panel = new Panel(content, QMargins(12, 12, 12, 12));
    panel->setObjectName(QStringLiteral("category-") + categoryKey(category));
    panel->setMinimumWidth(CategoriesStrip::kTileWidth);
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
    // The grid of the current columns must not hold the strip at their width.
    _grid->setSizeConstraint(QLayout::SetNoConstraint);
    // The tiles keep the order of the table. homeDescription is a pointer to a member function of
    // the localizations, hence the call through t.
    for (const CategoryTraits& c : categoryTable())
        _tiles.push_back(tile(c.category, categoryHomeLabel(c.category, t), (t.*c.homeDescription)()));
    reflow(3);
}

// Only the width is replaced; the height still comes from the layout with its current lines.
QSize CategoriesStrip::minimumSizeHint() const
{
    return QSize(kTileWidth, QWidget::minimumSizeHint().height());
}

void CategoriesStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // n tiles need n * 252 + (n - 1) * 12, so one gap is added to the width before dividing by
    // 264: 780 gives 3 columns, 779 gives 2. The minimum of 1 also keeps reflow() from dividing by
    // zero.
    const int fit = std::max(1, (event->size().width() + kGap) / (kTileWidth + kGap));
    if (fit != _columns)
        reflow(fit);
}

void CategoriesStrip::reflow(int columns)
{
    // Equal columns over the whole width, so the strip ends where the cards above end; the tiles of
    // a line take the line's height.
    _columns = columns;
    for (QWidget* w : _tiles)
        _grid->removeWidget(w);
    for (qsizetype i = 0; i < _tiles.size(); ++i)
        _grid->addWidget(_tiles[i], int(i) / columns, int(i) % columns);
    // Columns no longer used must lose their stretch: going from 3 to 2, the third would otherwise
    // keep a share of the width while empty.
    for (int c = 0; c < 8; ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
}

}
