/*
 * Builds the backup page's option rows once and keeps them in step with a View that the owner
 * passes in. The constructor creates both encryption rows and the password block together; refresh
 * then shows, hides, enables and fills them without rebuilding anything. What the user does leaves
 * the card as signals, and the card keeps no settings of its own beyond what its controls display.
 * The owner answers a signal by calling refresh with the new state.
 */
#include "screens/home/OptionsCard.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/DialogParts.h"
#include "widgets/Divider.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/IconTile.h"
#include "widgets/Notice.h"
#include "widgets/Panel.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/TrailingRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tw {

namespace {

// The destination folder is the one subtitle here that passes a limit, two lines; the others keep
// the default of 0.
ElidedLabel* subtitle(const QString& text, int maxLines = 0)
{
    auto* label = new ElidedLabel(text);
    label->setTextFont(appFont(12.5));
    label->setColor(&AppColors::textSecondary);
    label->setMaxLines(maxLines);
    return label;
}

}

// The row is returned without a parent, so the caller must put it in a layout. A widget sits in
// one layout at a time, so `sub` and `trailing` have to be fresh for each row.
QWidget* OptionsCard::optionRow(const QString& icon, QRgb tileColour, const QString& title, ElidedLabel* sub,
                                QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(14);
    layout->addWidget(new IconTile(icon, QColor::fromRgba(tileColour), 36), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->setSpacing(2);
    auto* titleLabel = new ElidedLabel(title);
    titleLabel->setTextFont(appFont(14, QFont::DemiBold));
    titleLabel->setMaxLines(0);
    textsLayout->addWidget(titleLabel);
    textsLayout->addWidget(sub);
    // Below this width the control goes under the texts.
    texts->setMinimumWidth(kTextsRoom);
    layout->addLayout(new TrailingRow(texts, trailing, 14), 1);
    return row;
}

OptionsCard::OptionsCard(QWidget* parent)
    : QWidget(parent)
    , _folder(subtitle(QString(), 2))
    , _changeFolder(outlinedButton(l10n::tr().homeChangeFolder()))
    , _disable(outlinedButton(l10n::tr().homeEncryptDisableButton()))
    , _switch(new ToggleSwitch)
    , _password(new QLineEdit)
{
    setObjectName(QStringLiteral("optionsCard"));
    const l10n::AppLocalizations& t = l10n::tr();
    _changeFolder->setObjectName(QStringLiteral("changeFolderButton"));
    _disable->setObjectName(QStringLiteral("disableEncryptionButton"));
    _switch->setObjectName(QStringLiteral("encryptionSwitch"));
    _password->setObjectName(QStringLiteral("backupPassword"));
    makePasswordField(_password, t.homeEncryptPasswordHint());

    _encryptsRow = optionRow(QStringLiteral("lock"), 0xFFFF9500, t.homeEncryptOnDeviceTitle(),
                             subtitle(t.homeEncryptOnDeviceSubtitle()), _disable);
    _switchRow = optionRow(QStringLiteral("lock"), 0xFF8E8E93, t.homeEncryptTitle(), subtitle(t.homeEncryptSubtitle()),
                           _switch);
    _passwordBlock = new QWidget;
    auto* passwordLayout = new QVBoxLayout(_passwordBlock);
    // The left margin of 50 is the 36 pixel tile plus the row spacing of 14, which starts the
    // field under the rows' texts. Change these numbers together with those in optionRow.
    passwordLayout->setContentsMargins(50, 4, 0, 6);
    passwordLayout->setSpacing(10);
    passwordLayout->addWidget(_password);
    passwordLayout->addWidget(new Notice(QStringLiteral("warning"), t.homeEncryptWarning(), true));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(optionRow(QStringLiteral("folder"), kAccentRgb, t.homeDestinationFolder(), _folder, _changeFolder));
    layout->addWidget(new Divider(Qt::Horizontal));
    // Both encryption rows stay in the layout for good; refresh leaves exactly one of them
    // showing.
    layout->addWidget(_encryptsRow);
    layout->addWidget(_switchRow);
    layout->addWidget(_passwordBlock);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(content, QMargins(16, 10, 16, 10)));

    connect(_changeFolder, &QPushButton::clicked, this, &OptionsCard::changeFolderRequested);
    connect(_disable, &QPushButton::clicked, this, &OptionsCard::disableEncryptionRequested);
    // Qt emits clicked for a press but not for setChecked, so refresh cannot come back as a
    // request from the user.
    connect(_switch, &QAbstractButton::clicked, this, &OptionsCard::encryptionToggled);
    // textEdited follows typing only, while textChanged would also fire for the setText in
    // refresh.
    connect(_password, &QLineEdit::textEdited, this, &OptionsCard::passwordEdited);
}

// A busy view disables all four controls but still updates the values they show.
void OptionsCard::refresh(const View& view)
{
    _folder->setText(view.outputDir);
    _changeFolder->setEnabled(!view.busy);
    _encryptsRow->setVisible(view.deviceEncrypts);
    _disable->setEnabled(!view.busy);
    _switchRow->setVisible(!view.deviceEncrypts);
    {
        // setChecked emits toggled when the state changes; the blocker keeps that from reaching
        // listeners on the switch.
        const QSignalBlocker block(_switch);
        _switch->setChecked(view.encryptionRequested);
    }
    _switch->setEnabled(!view.busy);
    // A device that already encrypts wins over the request: with both flags true, the row with the
    // disable button shows and the password block stays hidden.
    _passwordBlock->setVisible(view.encryptionRequested && !view.deviceEncrypts);
    // Only a change from elsewhere is written back, so typing keeps its caret.
    if (_password->text() != view.password)
        _password->setText(view.password);
    _password->setEnabled(!view.busy);
}

// isHidden reads the row's own flag, whereas isVisible would also be false while the card or a
// parent is not on screen.
QString OptionsCard::encryptionRowName() const
{
    return _encryptsRow->isHidden() ? QStringLiteral("switch") : QStringLiteral("encrypts");
}

bool OptionsCard::passwordShown() const
{
    return !_passwordBlock->isHidden();
}

}
