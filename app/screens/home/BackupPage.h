#pragma once

#include "screens/home/JobProgress.h"
#include "backup/BackupLibrary.h"
#include "device/DeviceScan.h"

#include <QWidget>

class QPushButton;

namespace tw {

class ButtonSpinner;
class CategoriesStrip;
class ElidedLabel;
class EmptyState;
class HeroCard;
class OptionsCard;

// The home screen's first page: the chosen device with its last backup, the backup options and what a
// backup lets the user read, or the progress of a running job; else the invitation to connect a device,
// or the problem of the last scan with its repairs.
class BackupPage : public QWidget {
    Q_OBJECT
public:
    explicit BackupPage(QWidget* parent = nullptr);

    struct View {
        const device::DeviceMap* device = nullptr;
        const BackupListEntry* backup = nullptr;
        const device::DeviceScan* lastScan = nullptr;
        JobProgress job;
        bool hasSelectedDevice = false;
        QString outputDir;
        bool encryptionRequested = false;
        QString encryptionPassword;
        bool pairing = false;
        bool installingApple = false;
    };
    void refresh(const View& view);

    // "device", "plug" or "problem".
    QString shownName() const;
    EmptyState* problemState() const { return _problem; }
    HeroCard* heroCard() const { return _hero; }
    OptionsCard* optionsCard() const { return _options; }
    QPushButton* backupButton() const;
    QPushButton* readButton() const;
    QPushButton* retryButton() const { return _retry; }
    QPushButton* pairButton() const { return _pair; }
    QPushButton* installButton() const { return _install; }
    QPushButton* itunesButton() const { return _itunes; }
    // The spinner of the pair or install button.
    ButtonSpinner* actionSpinner() const { return _mainSpinner; }
    ElidedLabel* heroTitle() const;
    ElidedLabel* heroLine() const;

signals:
    void backupRequested();
    void exploreRequested(const BackupListEntry& backup);
    void retryRequested();
    void changeFolderRequested();
    void disableEncryptionRequested();
    void encryptionToggled(bool on);
    void passwordEdited(const QString& password);
    void pairRequested(const QString& udid);
    void installAppleRequested();
    void itunesRequested();

private:
    void showPane(QWidget* pane);
    void showProblem(const device::DeviceScan& scan);
    void refreshProblemActions(const View& view);

    QWidget* _stack;
    QWidget* _shown = nullptr;
    QWidget* _devicePane;
    HeroCard* _hero;
    OptionsCard* _options;
    CategoriesStrip* _categories;
    EmptyState* _plug;
    EmptyState* _problem = nullptr;
    QWidget* _problemHolder;
    QString _problemKey;
    QString _pairUdid;
    QPushButton* _retry = nullptr;
    QPushButton* _pair = nullptr;
    QPushButton* _install = nullptr;
    QPushButton* _itunes = nullptr;
    ButtonSpinner* _mainSpinner = nullptr;
};

}
