/*
 * Builds the progress column and keeps bar and text in step. Both are written only in
 * setProcessed, which derives them from the count passed in and the total fixed at construction. A
 * click on Stop is merely passed on as stopRequested; the dialog neither ends the export nor
 * closes itself.
 */
#include "screens/photos/PhotoExportDialog.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/Meter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::photos {

PhotoExportDialog::PhotoExportDialog(qsizetype total, QWidget* parent)
    : QWidget(parent)
    , _total(total)
{
    setObjectName(QStringLiteral("photoExportDialog"));
    const auto& t = l10n::tr();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new QLabel(t.photosExportTitle(), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(appFont(16, QFont::Bold));
    column->addWidget(title);
    _bar = new Meter(0, std::nullopt, 6, this);
    _bar->setFixedWidth(360);
    column->addWidget(_bar);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText);
    _text->setFont(appFont(13));
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::instance().colors().textSecondary.name()));
    column->addWidget(_text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    _stop = textButton(t.photosStop(), this);
    actions->addWidget(_stop);
    column->addLayout(actions);
    connect(_stop, &QPushButton::clicked, this, &PhotoExportDialog::stopRequested);
    // Must come after the bar and the label are made, as it writes to both.
    setProcessed(0);
}

void PhotoExportDialog::setProcessed(qsizetype processed)
{
    // The casts avoid integer division: 3 of 12 gives 0.25. An empty export shows an empty bar
    // instead of dividing by zero.
    _bar->setValue(_total > 0 ? qreal(processed) / qreal(_total) : 0);
    _text->setText(l10n::tr().photosExportProgress(processed, _total));
    emit processedChanged(processed);
}

QString PhotoExportDialog::progressText() const
{
    return _text->text();
}

}
