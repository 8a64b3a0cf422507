/*
 * Shows one of two faces, chosen by job.busy in refresh: the still phone with the buttons, or the
 * filling phone with percentage, status and meter. All the widgets are built once by the
 * constructor and its section methods, and refresh only changes their content and visibility. Two
 * things are remembered between refreshes: a copy of the backup shown, which the read button sends
 * with exploreRequested, and whether the job was busy, which marks the start of a new one.
 */
#include "screens/home/HeroCard.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlowRow.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/Meter.h"
#include "widgets/Panel.h"
#include "widgets/PhoneGlyph.h"
#include "widgets/PhoneProgress.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

// The backup button starts without a text because refresh words it by whether a backup exists,
// while the read button keeps one wording.
HeroCard::HeroCard(QWidget* parent)
    : QWidget(parent)
    , _glyph(new PhoneGlyph(100, true))
    , _phone(new PhoneProgress)
    , _title(new ElidedLabel)
    , _line(new ElidedLabel)
    , _percent(new ElidedLabel)
    , _status(new ElidedLabel)
    , _meter(new Meter(0, std::nullopt, 8))
    , _backup(filledButton(QString()))
    , _read(outlinedButton(l10n::tr().homeReadMessages()))
    , _resultIcon(new IconGlyph(QStringLiteral("check_circle"), 18, &AppColors::success))
    , _result(new ElidedLabel)
{
    setObjectName(QStringLiteral("heroCard"));
    _title->setTextFont(appFont(20, QFont::Bold, -0.3));
    _line->setTextFont(appFont(13));
    _line->setColor(&AppColors::textSecondary);
    _line->setMaxLines(0);
    // These three pointers have no initial value in the class, so the sections must be built
    // before the layout below uses them. The section methods in turn rely on the widgets made in
    // the initializer list.
    _progress = progressSection();
    _actions = actionsSection();
    _resultRow = resultSection();

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(phoneSection(), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(_title);
    texts->addWidget(_line);
    texts->addSpacing(14);
    texts->addWidget(_progress);
    texts->addWidget(_actions);
    texts->addSpacing(6);
    texts->addWidget(_resultRow);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Panel(content, QMargins(16, 16, 22, 16)));

    connect(_backup, &QPushButton::clicked, this, &HeroCard::backupRequested);
    // The signal carries the stored copy, since the backup pointer given to refresh is not kept.
    // Without a backup, a click does nothing.
    connect(_read, &QPushButton::clicked, this, [this] {
        if (_shownBackup)
            emit exploreRequested(*_shownBackup);
    });
}

// Percentage, status and meter are members because refresh updates them; the line about keeping
// the phone plugged in is fixed, so a local pointer is enough.
QWidget* HeroCard::progressSection()
{
    _percent->setObjectName(QStringLiteral("heroPercent"));
    _percent->setTextFont(appFont(28, QFont::Bold));
    _status->setTextFont(appFont(13));
    _status->setColor(&AppColors::textSecondary);
    _status->setMaxLines(0);
    auto* keepPlugged = new ElidedLabel(l10n::tr().homeKeepPlugged());
    keepPlugged->setTextFont(appFont(12));
    keepPlugged->setColor(&AppColors::textTertiary);
    keepPlugged->setMaxLines(0);

    auto* progress = new QWidget;
    auto* progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    numbers->addWidget(_percent);
    numbers->addWidget(_status, 1, Qt::AlignVCenter);
    progressLayout->addLayout(numbers);
    progressLayout->addWidget(_meter);
    progressLayout->addWidget(keepPlugged);
    return progress;
}

QWidget* HeroCard::actionsSection()
{
    _backup->setObjectName(QStringLiteral("backupButton"));
    setLeadingGlyph(_backup, QStringLiteral("download"), Qt::white);
    _read->setObjectName(QStringLiteral("readMessagesButton"));
    setLeadingGlyph(_read, QStringLiteral("chat_bubble"), Theme::instance().colors().textPrimary);
    // The buttons wrap onto a second line rather than widen the card past the page.
    auto* actions = new QWidget;
    auto* flow = new FlowRow(10, actions);
    flow->addWidget(_backup);
    flow->addWidget(_read);
    return actions;
}

QWidget* HeroCard::resultSection()
{
    _result->setObjectName(QStringLiteral("heroResult"));
    _result->setTextFont(appFont(13));
    _result->setMaxLines(3);
    auto* result = new QWidget;
    auto* resultRow = new QHBoxLayout(result);
    resultRow->setContentsMargins(0, 0, 0, 0);
    resultRow->setSpacing(8);
    resultRow->addWidget(_resultIcon, 0, Qt::AlignTop);
    resultRow->addWidget(_result, 1);
    return result;
}

// Both phones share one box of fixed size, so swapping them at the start or end of a job does not
// shift the texts beside them. The filling phone starts hidden, or both would show until the first
// refresh.
QWidget* HeroCard::phoneSection()
{
    auto* phoneBox = new QWidget;
    phoneBox->setFixedSize(PhoneProgress::kSide, PhoneProgress::kSide);
    auto* phoneLayout = new QVBoxLayout(phoneBox);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    phoneLayout->addWidget(_glyph, 0, Qt::AlignCenter);
    phoneLayout->addWidget(_phone, 0, Qt::AlignCenter);
    _phone->hide();
    return phoneBox;
}

void HeroCard::refresh(const View& view)
{
    const l10n::AppLocalizations& t = l10n::tr();
    const JobProgress& job = view.job;
    // Without a device the title falls back to a generic name, so the card can still present a
    // backup while no phone is connected.
    _title->setText(view.device ? view.device->name : QStringLiteral("iPhone"));
    _line->setText(view.backup ? t.homeLastBackup(fmtAgo(view.backup->date), fmtGb(view.backup->size))
                               : t.homeNeverBackedUp());
    // The entry is copied because a click may come long after the caller's pointer has ceased to
    // be valid.
    _shownBackup = view.backup ? std::optional<BackupListEntry>(*view.backup) : std::nullopt;

    // One phone for the whole job, so that its level glides and never falls back.
    if (job.busy && !_wasBusy)
        _phone->reset();
    // Stored after the comparison above, so that reset() runs at the change from idle to busy and
    // not on each progress report.
    _wasBusy = job.busy;
    _glyph->setVisible(!job.busy);
    _phone->setVisible(job.busy);
    // At 0 percent the phone gets no value rather than zero, while the meter below gets 0.0. At 42
    // both get 0.42.
    if (job.busy)
        _phone->setProgress(job.pct > 0 ? std::optional<qreal>(job.pct / 100.0) : std::nullopt);

    _progress->setVisible(job.busy);
    _percent->setText(t.homePercent(job.pct));
    _status->setText(job.status);
    _meter->setValue(job.pct / 100.0);

    // The buttons and the progress section have opposite conditions, so exactly one of them takes
    // the space under the title.
    _actions->setVisible(!job.busy);
    _backup->setText(view.backup ? t.homeUpdateBackup() : t.homeStartBackup());
    _backup->setEnabled(view.canBackUp);
    _read->setVisible(view.backup != nullptr);

    // An earlier result stays hidden while a new job runs.
    _resultRow->setVisible(!job.busy && job.lastResult.has_value());
    // This tests whether a result exists, not whether it is good: a failed job holds false and
    // enters here too. The text is job.status, the same field that carries the progress wording
    // during the run.
    if (job.lastResult) {
        const bool ok = *job.lastResult;
        _resultIcon->setName(ok ? QStringLiteral("check_circle") : QStringLiteral("error"));
        // Success colours only the icon and leaves the text subdued; failure gives both the danger
        // colour.
        _resultIcon->setColor(ok ? ColorRef(&AppColors::success) : ColorRef(&AppColors::danger));
        _result->setColor(ok ? ColorRef(&AppColors::textSecondary) : ColorRef(&AppColors::danger));
        _result->setText(job.status);
    }
}

}
