#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

namespace tw::media {

// Behind the play buttons of voice messages. Recordings are not played inside the window: toggle
// hands a playable copy to the system's default player, again at every press (there is no pause
// and no position). stop only tells the listeners; an external player keeps playing.
class AudioController : public QObject {
    Q_OBJECT
public:
    static AudioController& instance();

    // Prepares the playable copy and launches it; a program or script type is shown in the file
    // manager instead. Fails when the recording cannot be decrypted or copied.
    QFuture<QString> toggle(const QString& path, const QString& ext);
    void stop();

signals:
    void changed();

private:
    using QObject::QObject;
};

}
