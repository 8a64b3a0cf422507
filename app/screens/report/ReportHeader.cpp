#include "screens/report/ReportHeader.h"

#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/ThemedIcon.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::report {

ReportHeader::ReportHeader(const QString& deviceName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 16, 12);
    row->setSpacing(8);
    row->addWidget(makeBackButton());
    row->addLayout(names(deviceName), 1);
    row->addLayout(actions());
    applyCompact();
}

QToolButton* ReportHeader::makeBackButton()
{
    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAutoRaise(true);
    setThemedIcon(_back, QStringLiteral("chevron_left"), 26, &AppColors::textPrimary);
    _back->setIconSize(QSize(26, 26));
    _back->setToolTip(l10n::tr().reportBack());
    connect(_back, &QToolButton::clicked, this, &ReportHeader::back);
    return _back;
}

QVBoxLayout* ReportHeader::names(const QString& deviceName)
{
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Centred on the back button, with or without the subtitle.
    names->addStretch(1);
    _title = new ElidedLabel(deviceName, this);
    _title->setTextFont(appFont(20, QFont::Bold, -0.3));
    _subtitle = new ElidedLabel({}, this);
    _subtitle->setTextFont(appFont(12.5));
    _subtitle->setColor(&AppColors::textSecondary);
    _subtitle->setMaxLines(2);
    _subtitle->hide();
    names->addWidget(_title);
    names->addWidget(_subtitle);
    names->addStretch(1);
    return names;
}

QHBoxLayout* ReportHeader::actions()
{
    _actionsRow = new QHBoxLayout;
    _actionsRow->setSpacing(8);
    _askAi = action(QStringLiteral("auto_awesome"), l10n::tr().reportAskAi(), true);
    _evidence = action(QStringLiteral("checklist"), l10n::tr().evidenceButton(), true);
    _csv = action(QStringLiteral("table_chart"), QStringLiteral("CSV"), false);
    _pdf = action(QStringLiteral("description"), QStringLiteral("PDF"), false);
    _media = action(QStringLiteral("perm_media"), l10n::tr().reportMediaButton(), false);
    _askAi->setObjectName(QStringLiteral("askAiButton"));
    _evidence->setObjectName(QStringLiteral("evidenceButton"));
    _csv->setObjectName(QStringLiteral("csvButton"));
    _pdf->setObjectName(QStringLiteral("pdfButton"));
    _media->setObjectName(QStringLiteral("mediaButton"));
    connect(_askAi, &QPushButton::clicked, this, &ReportHeader::askAi);
    connect(_evidence, &QPushButton::clicked, this, &ReportHeader::evidence);
    connect(_csv, &QPushButton::clicked, this, &ReportHeader::exportCsv);
    connect(_pdf, &QPushButton::clicked, this, &ReportHeader::exportPdf);
    addMediaMenu();
    for (QPushButton* b : {_askAi, _evidence, _csv, _pdf, _media}) {
        _actionsRow->addWidget(b);
        b->hide();
    }
    return _actionsRow;
}

void ReportHeader::addMediaMenu()
{
    _mediaMenu = new QMenu(this);
    _mediaMenu->addAction(l10n::tr().reportMediaThisConvo(), this, [this] { emit exportMedia(false); });
    _mediaMenu->addAction(l10n::tr().reportMediaAllConvos(), this, [this] { emit exportMedia(true); });
    connect(_media, &QPushButton::clicked, this, [this] {
        if (_mediaMenu->isVisible())
            _mediaMenu->close();
        else
            _mediaMenu->popup(_media->mapToGlobal(QPoint(0, _media->height())));
    });
}

QPushButton* ReportHeader::action(const QString& icon, const QString& label, bool filled)
{
    QPushButton* b = filled ? filledButton(label, this) : outlinedButton(label, this);
    // Disabled, the icon takes the label's colour so that it stays legible on the disabled fill.
    setThemedIcon(b, icon, 18, filled ? ColorRef(Qt::white) : ColorRef(&AppColors::accent), &AppColors::textTertiary);
    b->setIconSize(QSize(18, 18));
    b->setProperty("label", label);
    return b;
}

void ReportHeader::setSubtitle(const QString& subtitle)
{
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

void ReportHeader::setActions(const Actions& a)
{
    _askAi->setVisible(a.shown && a.messaging);
    _evidence->setVisible(a.shown && a.messaging);
    _csv->setVisible(a.shown);
    _pdf->setVisible(a.shown);
    _media->setVisible(a.shown && a.messaging);
    _askAi->setEnabled(a.askAi);
    _evidence->setEnabled(true);
    _csv->setEnabled(a.exports);
    _pdf->setEnabled(a.exports);
    _media->setEnabled(a.media);
    updateCompact(width());
}

void ReportHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateCompact(event->size().width());
}

int ReportHeader::labelledActionsWidth() const
{
    int width = 0, shown = 0;
    for (QPushButton* b : {_askAi, _evidence, _csv, _pdf, _media}) {
        if (b->isHidden())
            continue;
        const QString label = b->property("label").toString();
        b->ensurePolished();
        if (b->text() == label) {
            width += b->sizeHint().width();
        } else {
            const QSignalBlocker quiet(b);
            b->setText(label);
            width += b->sizeHint().width();
            b->setText(QString());
        }
        ++shown;
    }
    return width + (shown > 1 ? (shown - 1) * 8 : 0);
}

void ReportHeader::updateCompact(int width)
{
    // Labels give way before the device name does: the title keeps its whole width, up to kTitleRoom.
    bool compact = width < kCompactWidth;
    if (!compact) {
        const QMargins m = layout()->contentsMargins();
        const int spacing = static_cast<QHBoxLayout*>(layout())->spacing();
        const int title = qMin(_title->sizeHint().width(), kTitleRoom);
        const int needed = m.left() + _back->sizeHint().width() + spacing + title + spacing + labelledActionsWidth() + m.right();
        compact = needed > width;
    }
    if (compact != _compact) {
        _compact = compact;
        applyCompact();
    }
}

void ReportHeader::applyCompact()
{
    _actionsRow->setSpacing(_compact ? 4 : 8);
    for (QPushButton* b : {_askAi, _evidence, _csv, _pdf, _media}) {
        const QString label = b->property("label").toString();
        b->setText(_compact ? QString() : label);
        b->setToolTip(_compact ? label : QString());
    }
}

}
