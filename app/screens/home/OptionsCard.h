#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tw {

class ElidedLabel;
class Notice;
class ToggleSwitch;

// The backup page's options: the destination folder and the encryption, either the switch with its
// password or, for a device that already encrypts, the button that turns it off.
class OptionsCard : public QWidget {
    Q_OBJECT
public:
    explicit OptionsCard(QWidget* parent = nullptr);

    struct View {
        QString outputDir;
        bool busy = false;
        bool deviceEncrypts = false;
        bool encryptionRequested = false;
        QString password;
    };
    void refresh(const View& view);

    QPushButton* changeFolderButton() const { return _changeFolder; }
    QPushButton* disableEncryptionButton() const { return _disable; }
    ToggleSwitch* encryptionSwitch() const { return _switch; }
    QLineEdit* passwordField() const { return _password; }
    // "switch" or "encrypts": which encryption row shows.
    QString encryptionRowName() const;
    bool passwordShown() const;

    // An icon tile, a title, a subtitle and a trailing control, which goes below the texts when they
    // would get less than kTextsRoom beside it.
    static QWidget* optionRow(const QString& icon, QRgb tileColour, const QString& title, ElidedLabel* subtitle,
                              QWidget* trailing);
    static constexpr int kTextsRoom = 220;

signals:
    void changeFolderRequested();
    void disableEncryptionRequested();
    void encryptionToggled(bool on);
    void passwordEdited(const QString& password);

private:
    ElidedLabel* _folder;
    QPushButton* _changeFolder;
    QWidget* _encryptsRow;
    QPushButton* _disable;
    QWidget* _switchRow;
    ToggleSwitch* _switch;
    QWidget* _passwordBlock;
    QLineEdit* _password;
};

}
