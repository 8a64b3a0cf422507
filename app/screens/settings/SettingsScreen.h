#pragma once

#include "platform/Preferences.h"

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QPushButton;

namespace tw {

class Desktop;
class ElidedLabel;
class ToggleSwitch;

// The settings page: the interface language, what the application is, the backup folder, the
// anonymous statistics switch, the contact actions and the privacy notice. Its three settings are
// written to the preference table, and the locale controller, the statistics and the home state
// follow the table.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(Desktop& desktop, QWidget* parent = nullptr);

    struct View {
        QString outputDir;
        bool busy = false;
    };
    void refresh(const View& view);

    QComboBox* languagePicker() const { return _language; }
    ToggleSwitch* statsSwitch() const { return _stats; }
    QPushButton* folderButton() const { return _folder; }
    ElidedLabel* folderText() const { return _folderText; }
    // Web site, e-mail and share, top to bottom.
    const QList<QAbstractButton*>& contactRows() const { return _contactRows; }

    // The entries of the language list: value and label.
    static QList<std::pair<QString, QString>> languages();

    void openSite();
    void email();
    void share();

private:
    // Every setting of the page goes to the preference table, which what uses it follows; an unsaved
    // one is said on the snack bar.
    template <typename T>
    bool save(const Preference<T>& preference, const T& value);
    void pickFolder();

    // The panels of the page, top to bottom.
    QWidget* languageSection();
    QWidget* aboutSection();
    QWidget* folderSection();
    QWidget* privacySection();
    QWidget* contactSection();
    // Selects the controller's language in the list.
    void showSavedLanguage();

    Desktop& _desktop;
    QComboBox* _language;
    ToggleSwitch* _stats;
    QPushButton* _folder;
    ElidedLabel* _folderText;
    QString _outputDir;
    QList<QAbstractButton*> _contactRows;
};

}
