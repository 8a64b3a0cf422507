/*
 * Builds a progress panel whose bar, text line and change signal are all driven by setProcessed().
 * The short constructor delegates to the general one with the catalog's texts and a matching
 * formatter. The panel does no counting or stopping of its own: progress has to be reported to it,
 * and a click on Stop only emits stopRequested().
 */
#include "widgets/MediaExportDialog.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "widgets/Buttons.h"
#include "widgets/Meter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::report {

MediaExportDialog::MediaExportDialog(qsizetype total, QWidget* parent)
    : MediaExportDialog(total, l10n::tr().reportMediaExportTitle(), l10n::tr().reportMediaStop(),
                        [](qint64 done, qint64 all) { return l10n::tr().reportMediaProgress(done, all); }, parent)
{
}

MediaExportDialog::MediaExportDialog(qsizetype total, const QString& titleText, const QString& stopText,
                                     Progress progress, QWidget* parent)
    : QWidget(parent)
    , _total(total)
    , _progress(std::move(progress))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new QLabel(titleText, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(appFont(16, QFont::Bold));
    column->addWidget(title);
    _bar = new Meter(0, std::nullopt, 6, this);
    _bar->setFixedWidth(360);
    column->addWidget(_bar);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText);
    _text->setFont(appFont(13));
    setTextColor(_text, Theme::instance().colors().textSecondary);
    column->addWidget(_text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    _stop = textButton(stopText, this);
    actions->addWidget(_stop);
    column->addLayout(actions);
    connect(_stop, &QPushButton::clicked, this, &MediaExportDialog::stopRequested);
    // Comes last because it uses _bar and _text. It writes the first progress line; the signal it
    // emits here is too early for a caller of the constructor to receive.
    setProcessed(0);
}

void MediaExportDialog::setProcessed(qsizetype processed)
{
    // A total of zero shows an empty bar instead of dividing by zero; 30 of 120 gives 0.25.
    _bar->setValue(_total > 0 ? qreal(processed) / qreal(_total) : 0);
    _text->setText(_progress(processed, _total));
    emit processedChanged(processed);
}

QString MediaExportDialog::progressText() const
{
    return _text->text();
}

}
