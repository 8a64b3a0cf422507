#pragma once

#include "backup/BackupLibrary.h"

#include <QWidget>

class QPushButton;

namespace tw {

class ButtonSpinner;
class ElidedLabel;

// One backup of the library: the device's name (with a badge when encrypted, and one when it is a
// generated sample), its iOS version, size and date, a restore button and an explore button.
class BackupTile : public QWidget {
    Q_OBJECT
public:
    explicit BackupTile(BackupListEntry backup, QWidget* parent = nullptr);

    const BackupListEntry& backup() const { return _backup; }
    // Restoring needs a chosen device and no running job or other restore; `working` shows that the
    // restore of this backup is under way (its checks, its dialog or its run).
    void setRestoreState(bool enabled, bool working, bool hasDevice);
    bool restoreWorking() const;

    ElidedLabel* title() const { return _title; }
    ElidedLabel* line() const { return _line; }
    QWidget* encryptedBadge() const { return _badge; }
    QWidget* sampleBadge() const { return _sampleBadge; }
    QPushButton* restoreButton() const { return _restore; }
    QPushButton* exploreButton() const { return _explore; }

    // The line under the title: "iOS …", the size and the date.
    static QString lineText(const BackupListEntry& backup);

    // The width the name and the line may ask beside the buttons before these go below.
    static constexpr int kTextsRoom = 320;

signals:
    void restoreRequested(const BackupListEntry& backup);
    void exploreRequested(const BackupListEntry& backup);

private:
    BackupListEntry _backup;
    ElidedLabel* _title;
    ElidedLabel* _line;
    QWidget* _badge = nullptr;
    QWidget* _sampleBadge = nullptr;
    QPushButton* _restore;
    ButtonSpinner* _restoreSpinner;
    QPushButton* _explore;
};

}
