#pragma once

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QPushButton;

namespace tw {

class Desktop;
class ElidedLabel;
class ToggleSwitch;

// The settings page: the interface language, what the application is, the backup folder, the
// anonymous statistics switch, the contact actions and the privacy notice.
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

signals:
    void folderChangeRequested();

private:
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
    QList<QAbstractButton*> _contactRows;
};

}
