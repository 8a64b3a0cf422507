#include "screens/report/KindBar.h"

#include "theme/Theme.h"
#include "report/ReportFilters.h"
#include "screens/report/EdgeFade.h"
#include "screens/report/ReportTexts.h"
#include "widgets/Buttons.h"
#include "widgets/Formatters.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace tw::report {

KindBar::KindBar(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("kindBar"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // the chips take the focus, not the row
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No bar: it would cover the chips' lower edges. The wheel and the focus scroll the row instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(44);
    auto* inner = new QWidget(this);
    inner->setAutoFillBackground(false);
    _row = new QHBoxLayout(inner);
    _row->setContentsMargins(16, 4, 16, 8);
    _row->setSpacing(6);
    for (const QString& kind : kindOrder()) {
        QPushButton* chip = chipButton(QString(), inner);
        chip->setObjectName(QStringLiteral("kind_") + kind);
        chip->installEventFilter(this);
        connect(chip, &QPushButton::clicked, this, [this, kind] { emit chosen(kind); });
        _row->addWidget(chip);
        _chips.push_back(chip);
    }
    _row->addStretch(1);
    setWidget(inner);
    viewport()->setAutoFillBackground(false);
    inner->setObjectName(QStringLiteral("kindRow"));
    inner->setStyleSheet(QStringLiteral("#kindRow { background: transparent; }"));
    _fadeLeft = new EdgeFade(Qt::LeftEdge, this);
    _fadeLeft->setObjectName(QStringLiteral("kindFadeLeft"));
    _fadeRight = new EdgeFade(Qt::RightEdge, this);
    _fadeRight->setObjectName(QStringLiteral("kindFadeRight"));
    QScrollBar* bar = horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &KindBar::placeFades);
    connect(bar, &QScrollBar::rangeChanged, this, &KindBar::placeFades);
    placeFades();
}

void KindBar::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeFades();
}

void KindBar::placeFades()
{
    const QRect area = viewport()->geometry();
    const QScrollBar* bar = horizontalScrollBar();
    _fadeLeft->setGeometry(area.left(), area.top(), EdgeFade::kWidth, area.height());
    _fadeRight->setGeometry(area.right() + 1 - EdgeFade::kWidth, area.top(), EdgeFade::kWidth, area.height());
    _fadeLeft->setVisible(bar->value() > bar->minimum());
    _fadeRight->setVisible(bar->value() < bar->maximum());
    _fadeLeft->raise();
    _fadeRight->raise();
}

void KindBar::setState(const KindCounts& counts, const QString& current)
{
    const QStringList& kinds = kindOrder();
    for (size_t i = 0; i < _chips.size(); ++i) {
        const QString& kind = kinds[qsizetype(i)];
        const qint64 n = counts.count(kind);
        QPushButton* chip = _chips[i];
        chip->setVisible(kind == QLatin1String("all") || n >= 1);
        chip->setText(kindLabel(kind) + QStringLiteral("  ") + fmtCount(n));
        setChipHighlighted(chip, kind == current);
    }
}

void KindBar::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (bar->maximum() > 0 && steps != 0) {
        bar->setValue(bar->value() - steps * bar->singleStep() / 40);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

bool KindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* chip = qobject_cast<QWidget*>(watched))
            ensureWidgetVisible(chip, 16, 0);
    return QScrollArea::eventFilter(watched, event);
}

std::vector<QPushButton*> KindBar::chips() const
{
    std::vector<QPushButton*> shown;
    for (QPushButton* chip : _chips)
        if (!chip->isHidden())
            shown.push_back(chip);
    return shown;
}

}
