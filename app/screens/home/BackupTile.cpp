/*
 * Lays out one backup as a panel with a phone glyph, the texts with their badges, and the restore
 * and explore buttons. The tile keeps its own copy of the entry and sends it along with both
 * request signals, so a receiver needs no lookup. Exploring is available at once, while restoring
 * stays disabled until the owner calls setRestoreState().
 */
#include "screens/home/BackupTile.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "widgets/ButtonSpinner.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/Panel.h"
#include "widgets/PhoneGlyph.h"
#include "widgets/TrailingRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

namespace {

// A small pill with an icon and a word: encrypted, or a generated sample.
class TileBadge : public QWidget {
public:
    TileBadge(const QString& name, const QString& icon, const QString& word)
    {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(7, 2, 8, 2);
        row->setSpacing(3);
        row->addWidget(new IconGlyph(icon, 12, &AppColors::textSecondary));
        auto* text = new ElidedLabel(word);
        text->setTextFont(appFont(11, QFont::DemiBold));
        text->setColor(&AppColors::textSecondary);
        row->addWidget(text);
        // Fixed in both directions, so the badge keeps its natural size and the stretch at the end
        // of the title row takes the spare width.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is read from the theme at each paint, so a repaint is enough to follow a
        // theme change.
        p.setBrush(Theme::instance().colors().field);
        // A radius of half the height turns both ends into half circles, whatever height the font
        // gives.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

}

// The entry is moved into _backup first, so the initialisers after it read the member and not the
// emptied parameter. This relies on _backup being declared before the labels, and _restore before
// its spinner.
BackupTile::BackupTile(BackupListEntry backup, QWidget* parent)
    : QWidget(parent)
    , _backup(std::move(backup))
    , _title(new ElidedLabel(_backup.deviceName.isEmpty() ? QStringLiteral("iPhone") : _backup.deviceName))
    , _line(new ElidedLabel(lineText(_backup)))
    , _restore(textButton(l10n::tr().homeRestoreButton()))
    , _restoreSpinner(new ButtonSpinner(_restore))
    , _explore(filledButton(l10n::tr().homeExplore()))
{
    setObjectName(QStringLiteral("backupTile"));
    _title->setTextFont(appFont(14.5, QFont::DemiBold));
    _line->setTextFont(appFont(12.5));
    _line->setColor(&AppColors::textSecondary);
    _restore->setObjectName(QStringLiteral("restoreButton"));
    _explore->setObjectName(QStringLiteral("exploreButton"));
    setLeadingGlyph(_explore, _backup.encrypted ? QStringLiteral("lock_open") : QStringLiteral("chat_bubble"),
                    Qt::white);

    _line->setMaxLines(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(_title, 0);
    if (_backup.encrypted) {
        _badge = new TileBadge(QStringLiteral("encryptedBadge"), QStringLiteral("lock"), l10n::tr().homeEncryptedBadge());
        titleRow->addWidget(_badge, 0, Qt::AlignVCenter);
    }
    if (_backup.sample) {
        _sampleBadge = new TileBadge(QStringLiteral("sampleBadge"), QStringLiteral("science"), l10n::tr().homeSampleBadge());
        titleRow->addWidget(_sampleBadge, 0, Qt::AlignVCenter);
    }
    // The badges must be in the row before its size hint is read below. The texts then ask for the
    // wider of title row and line, up to kTextsRoom: 200 and 260 give 260, while 400 and 260 give
    // 320.
    titleRow->addStretch(1);
    auto* texts = new QWidget;
    auto* textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->setSpacing(3);
    textsLayout->addLayout(titleRow);
    textsLayout->addWidget(_line);
    // The buttons go below the texts rather than cut the name or the line.
    texts->setMinimumWidth(std::min(kTextsRoom, std::max(titleRow->sizeHint().width(), _line->sizeHint().width())));

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(14);
    buttonsLayout->addWidget(_restore);
    buttonsLayout->addWidget(_explore);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new PhoneGlyph(40, true), 0, Qt::AlignTop);
    row->addLayout(new TrailingRow(texts, buttons, 14), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Panel(content, QMargins(16, 14, 16, 14)));

    // Both signals pass a reference to the tile's own entry, so a receiver that needs it after the
    // tile is gone has to copy it.
    connect(_restore, &QPushButton::clicked, this, [this] { emit restoreRequested(_backup); });
    connect(_explore, &QPushButton::clicked, this, [this] { emit exploreRequested(_backup); });
    // Until the owner reports otherwise, restoring is off and the tooltip says that a device is
    // needed.
    setRestoreState(false, false, false);
}

// A restore under way disables the button even when enabled is true, which prevents a second
// start. hasDevice only decides the tooltip; the caller must already have counted it into enabled.
void BackupTile::setRestoreState(bool enabled, bool working, bool hasDevice)
{
    _restore->setEnabled(enabled && !working);
    _restoreSpinner->setSpinning(working, Theme::instance().colors().accent);
    _restore->setToolTip(hasDevice ? QString() : l10n::tr().homeRestoreNeedsDevice());
}

// The spinner is the only record of the working state; the tile keeps no flag of its own.
bool BackupTile::restoreWorking() const
{
    return _restoreSpinner->isSpinning();
}

QString BackupTile::lineText(const BackupListEntry& backup)
{
    return QStringLiteral("iOS ") + backup.ios + QStringLiteral(" · ") + fmtGb(backup.size) + QStringLiteral(" · ")
        + fmtDate(backup.date);
}

}
