#pragma once

#include "screens/home/JobProgress.h"
#include "backup/BackupLibrary.h"
#include "device/DeviceMap.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace tw {

class ElidedLabel;
class IconGlyph;
class Meter;
class PhoneGlyph;
class PhoneProgress;

// The chosen device with its last backup and the backup button, or the progress of the running job.
class HeroCard : public QWidget {
    Q_OBJECT
public:
    explicit HeroCard(QWidget* parent = nullptr);

    struct View {
        const device::DeviceMap* device = nullptr;
        const BackupListEntry* backup = nullptr;
        JobProgress job;
        bool canBackUp = false;
    };
    void refresh(const View& view);

    ElidedLabel* title() const { return _title; }
    ElidedLabel* line() const { return _line; }
    QPushButton* backupButton() const { return _backup; }
    QPushButton* readButton() const { return _read; }
    ElidedLabel* resultLabel() const { return _result; }
    PhoneProgress* phoneProgress() const { return _phone; }

signals:
    void backupRequested();
    void exploreRequested(const BackupListEntry& backup);

private:
    // The parts of the card: the phone at the left, then below the title the progress, the buttons
    // and the last result.
    QWidget* phoneSection();
    QWidget* progressSection();
    QWidget* actionsSection();
    QWidget* resultSection();

    PhoneGlyph* _glyph;
    PhoneProgress* _phone;
    ElidedLabel* _title;
    ElidedLabel* _line;
    QWidget* _progress;
    ElidedLabel* _percent;
    ElidedLabel* _status;
    Meter* _meter;
    QWidget* _actions;
    QPushButton* _backup;
    QPushButton* _read;
    QWidget* _resultRow;
    IconGlyph* _resultIcon;
    ElidedLabel* _result;
    std::optional<BackupListEntry> _shownBackup;
    bool _wasBusy = false;
};

}
