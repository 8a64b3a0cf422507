#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace tw {

class Desktop;
class OverlayHost;

// Offers an address that the system could not open, for copying.
class OpenUrlDialog : public QWidget {
    Q_OBJECT
public:
    static OpenUrlDialog* open(OverlayHost* host, Desktop& desktop, const QString& address, std::function<void()> closed);

    QPushButton* copyButton() const { return _copy; }
    QPushButton* closeButton() const { return _close; }
    const QString& address() const { return _address; }

private:
    OpenUrlDialog(Desktop& desktop, QString address);

    Desktop& _desktop;
    QString _address;
    QPushButton* _copy;
    QPushButton* _close;
};

// Opens the address with the system's handler; when that fails and `host` is given, shows the copy
// dialog. `done` gets whether the system opened it, once the dialog (if any) has closed.
void openUrl(OverlayHost* host, Desktop& desktop, const QString& address, std::function<void(bool)> done = {});

}
