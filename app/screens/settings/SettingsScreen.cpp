/*
 * Builds the settings page once, in the constructor, from section methods that each wrap controls
 * in a panel and connect them. User choices go either to the stored preferences through save(),
 * which reports a failed write, or to the desktop service for folders and links. The folder shown
 * and its button's state come from outside through refresh(), while the language and statistics
 * controls are set from the running services. Texts are fetched while the page is built, so
 * another language needs a new screen.
 */
#include "screens/settings/SettingsScreen.h"

#include "theme/Theme.h"
#include "l10n/LocaleController.h"
#include "platform/Desktop.h"
#include "widgets/PageScaffold.h"
#include "screens/settings/MakerContact.h"
#include "screens/settings/SettingsRow.h"
#include "telemetry/Telemetry.h"
#include "widgets/Buttons.h"
#include "widgets/Divider.h"
#include "widgets/FieldComboBox.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconTile.h"
#include "widgets/Notice.h"
#include "widgets/Overlay.h"
#include "widgets/PageHeader.h"
#include "widgets/Panel.h"
#include "widgets/SectionLabel.h"
#include "widgets/FailureShown.h"
#include "widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {

// An icon tile, a title (with an optional explanation below) and a control at the right.
QWidget* optionPanel(QWidget* tile, const QString& title, ElidedLabel* below, QWidget* control)
{
    // The row gets its children without parents; adding them to the layout and handing the content
    // to the panel is what gives them one. A control can therefore stand in only one panel.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    // Centred on the tile and the control, whether alone or with an explanation.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // This stretch and its twin below the labels share the spare height equally, which keeps one
    // line or two centred.
    texts->addStretch(1);
    auto* titleLabel = new ElidedLabel(title);
    titleLabel->setTextFont(appFont(14, QFont::DemiBold));
    titleLabel->setMaxLines(0);
    texts->addWidget(titleLabel);
    if (below) {
        below->setTextFont(appFont(12.5));
        below->setColor(&AppColors::textSecondary);
        texts->addWidget(below);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    return new Panel(content, QMargins(16, 14, 16, 14));
}

}

// Pairs of stored value and label, in the order the picker shows them. The automatic entry must
// stay first, because showSavedLanguage() falls back to index 0. The other labels are written in
// their own language and are not translated, so that readers can find theirs whatever language is
// running.
QList<std::pair<QString, QString>> SettingsScreen::languages()
{
    return {
        {QString(), l10n::tr().commonLanguageAuto()},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("pt"), QStringLiteral("Português (Brasil)")},
    };
}

// The member controls are created before the body runs because the section methods fill, connect
// and place them. Each section method is meant to run once: a second call to languageSection(),
// for instance, would add all entries again and connect the picker twice.
SettingsScreen::SettingsScreen(Desktop& desktop, QWidget* parent)
    : QWidget(parent)
    , _desktop(desktop)
    , _language(new FieldComboBox)
    , _stats(new ToggleSwitch)
    , _folder(outlinedButton(l10n::tr().homeChangeFolder()))
    , _folderText(new ElidedLabel)
{
    setObjectName(QStringLiteral("settingsScreen"));
    const l10n::AppLocalizations& t = l10n::tr();
    auto* scaffold = new PageScaffold(new PageHeader(t.settingsTitle()));
    QVBoxLayout* body = scaffold->body();
    // Appends to the page body in call order, so the calls below set the order of the sections. An
    // empty label gives a panel without a heading, as for the about panel.
    auto section = [body](const QString& label, QWidget* panel) {
        if (!label.isEmpty())
            body->addWidget(new SectionLabel(label));
        body->addWidget(panel);
        body->addSpacing(22);
    };
    section(t.commonLanguage(), languageSection());
    section(QString(), aboutSection());
    section(t.homeDestinationFolder(), folderSection());
    section(t.settingsSectionPrivacy(), privacySection());
    section(t.settingsSectionContact(), contactSection());
    body->addWidget(new Notice(QStringLiteral("shield"), t.settingsPrivacyNotice(QStringLiteral("Tallywick"))));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

QWidget* SettingsScreen::languageSection()
{
    _language->setObjectName(QStringLiteral("languagePicker"));
    _language->setFixedWidth(240);
    for (const auto& [value, label] : languages())
        _language->addItem(label, value);
    // The entries must be in the picker by now, since the saved value is looked up among them.
    showSavedLanguage();
    // The activated signal comes only from a choice by the user, so setting the index in
    // showSavedLanguage() doesn't lead back here.
    connect(_language, &QComboBox::activated, this, [this](int index) {
        const QString value = _language->itemData(index).toString();
        // Choosing the current entry again ends here, without a write.
        if (value == l10n::LocaleController::instance().value())
            return;
        // The root rebuilds later, not inside this call. Unsaved, the running language stays.
        if (!save(prefs::uiLocale, value))
            showSavedLanguage();
    });
    return optionPanel(new IconTile(QStringLiteral("translate"), QColor::fromRgba(0xFF007AFF), 40),
                       l10n::tr().settingsLanguageTitle(), nullptr, _language);
}

QWidget* SettingsScreen::aboutSection()
{
    const l10n::AppLocalizations& t = l10n::tr();
    auto* about = new QWidget;
    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(0, 8, 0, 8);
    aboutLayout->setSpacing(6);
    // The accent is read as a plain colour when the panel is built, whereas the labels below are
    // given a member of AppColors to use.
    aboutLayout->addWidget(new IconTile(QStringLiteral("forum"), Theme::instance().colors().accent, 76), 0, Qt::AlignHCenter);
    aboutLayout->addSpacing(6);
    auto* product = new ElidedLabel(QStringLiteral("Tallywick"));
    product->setTextFont(appFont(20, QFont::Bold));
    product->setAlignment(Qt::AlignHCenter);
    auto* tagline = new ElidedLabel(t.settingsTagline());
    tagline->setTextFont(appFont(13));
    tagline->setColor(&AppColors::textSecondary);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setMaxLines(0);
    auto* version = new ElidedLabel(t.settingsVersion(QString::fromLatin1(Telemetry::kVersion)));
    version->setTextFont(appFont(12));
    version->setColor(&AppColors::textTertiary);
    version->setAlignment(Qt::AlignHCenter);
    aboutLayout->addWidget(product);
    aboutLayout->addWidget(tagline);
    aboutLayout->addWidget(version);
    return new Panel(about, QMargins(16, 16, 16, 16));
}

QWidget* SettingsScreen::folderSection()
{
    _folder->setObjectName(QStringLiteral("changeFolderButton"));
    connect(_folder, &QPushButton::clicked, this, &SettingsScreen::pickFolder);
    // The label has no text until the first refresh().
    _folderText->setMaxLines(2);
    return optionPanel(new IconTile(QStringLiteral("folder"), Theme::instance().colors().accent, 40),
                       l10n::tr().homeDestinationFolder(), _folderText, _folder);
}

QWidget* SettingsScreen::privacySection()
{
    _stats->setObjectName(QStringLiteral("statsSwitch"));
    // Set before the connection is made, so showing the initial state doesn't write the
    // preference.
    _stats->setChecked(Telemetry::enabled());
    connect(_stats, &ToggleSwitch::toggled, this, [this](bool on) {
        // The switch holds for this run even when it could not be saved.
        save(prefs::statsEnabled, on);
        // Setting the switch from its own toggled handler could emit the signal again and save a
        // second time. With signals blocked it just shows what telemetry reports: if that is still
        // off after a switch to on, the switch goes back without another write.
        const QSignalBlocker block(_stats);
        _stats->setChecked(Telemetry::enabled());
    });
    auto* explanation = new ElidedLabel(l10n::tr().settingsAnonymousStatsDescription());
    explanation->setMaxLines(0);
    return optionPanel(new IconTile(QStringLiteral("insights"), QColor::fromRgba(0xFF5856D6), 40),
                       l10n::tr().settingsAnonymousStats(), explanation, _stats);
}

QWidget* SettingsScreen::contactSection()
{
    const l10n::AppLocalizations& t = l10n::tr();
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    auto* site = new SettingsRow(QStringLiteral("language"), kAccentRgb, t.settingsWebsite(), MakerContact::siteDomain());
    auto* mail = new SettingsRow(QStringLiteral("mail"), 0xFF30B0C7, t.settingsWriteUs(), MakerContact::email());
    auto* shareRow = new SettingsRow(QStringLiteral("share"), 0xFF34C759, t.settingsShareApp(), t.settingsShareAppSubtitle());
    site->setObjectName(QStringLiteral("siteRow"));
    mail->setObjectName(QStringLiteral("emailRow"));
    shareRow->setObjectName(QStringLiteral("shareRow"));
    connect(site, &QAbstractButton::clicked, this, &SettingsScreen::openSite);
    connect(mail, &QAbstractButton::clicked, this, &SettingsScreen::email);
    connect(shareRow, &QAbstractButton::clicked, this, &SettingsScreen::share);
    _contactRows = {site, mail, shareRow};
    rowsLayout->addWidget(site);
    rowsLayout->addWidget(new Divider(Qt::Horizontal, 54));
    rowsLayout->addWidget(mail);
    rowsLayout->addWidget(new Divider(Qt::Horizontal, 54));
    rowsLayout->addWidget(shareRow);
    return new Panel(rows, QMargins(0, 4, 0, 4));
}

void SettingsScreen::showSavedLanguage()
{
    // A saved code that is none of the six shows the automatic entry.
    const int index = _language->findData(l10n::LocaleController::instance().value());
    // With the list above, "de" is found at index 3. A value not in the list gives -1, which is
    // raised to 0.
    _language->setCurrentIndex(std::max(index, 0));
}

// Returns whether the write succeeded, after showing the failure if it did not; undoing the change
// in the control is left to the caller. T is deduced from both arguments, so the value must have
// exactly the preference's type: a string literal for a QString preference would not compile. The
// body stands in this source file, so only code here can instantiate it.
template <typename T>
bool SettingsScreen::save(const Preference<T>& preference, const T& value)
{
    if (Preferences::write(preference, value))
        return true;
    showFailure(this, preferenceNotSaved());
    return false;
}

void SettingsScreen::pickFolder()
{
    // The home state lists the folder chosen, which serves this run even when it is not saved.
    QPointer<SettingsScreen> self(this);
    // The callback may run after this screen is gone, for instance when the page was rebuilt
    // meanwhile, so it holds a guarded pointer, not `this`. An empty optional writes nothing. The
    // label is not touched here: it changes with the next refresh().
    _desktop.pickFolder(l10n::tr().homeChooseFolderButton(), _outputDir, [self](std::optional<QString> folder) {
        if (self && folder)
            self->save(prefs::outputDir, *folder);
    });
}

// Brings the folder part in line with the given state. The path is also kept because pickFolder()
// passes it on when the button is clicked. While the state is busy the folder can't be changed,
// but the other controls stay usable.
void SettingsScreen::refresh(const View& view)
{
    _outputDir = view.outputDir;
    _folderText->setText(view.outputDir);
    _folder->setEnabled(!view.busy);
}

void SettingsScreen::openSite()
{
    _desktop.openUrl(QUrl(MakerContact::site()));
}

void SettingsScreen::email()
{
    _desktop.openUrl(MakerContact::emailUrl());
}

void SettingsScreen::share()
{
    // The site address travels inside the translated text, which shareUrl() encodes as a whole for
    // the message body.
    _desktop.openUrl(MakerContact::shareUrl(l10n::tr().settingsShareText(QStringLiteral("Tallywick"), MakerContact::site())));
}

}
