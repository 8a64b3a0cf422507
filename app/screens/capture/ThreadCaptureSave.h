#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tw {

class CaptureSource;
class ThreadCapture;

// The thread's camera button: the visible part of the open conversation, saved as a PNG file under a
// name the user confirms in the save dialog (FileDialogs), then a snack bar that offers to show the file in its folder.
class ThreadCaptureSave : public QObject {
    Q_OBJECT
public:
    using Reveal = std::function<void(const QString& path)>;

    ThreadCaptureSave(CaptureSource* screen, ThreadCapture* capture);

    void setReveal(Reveal reveal) { _reveal = std::move(reveal); }

    void captureThread();

    // The suggested file name: the conversation's title, with the day at the top of the pane when
    // there is one, characters that file names cannot hold as "-", made safe as exported names are
    // (control characters, white space, length, device names), and ".png".
    static QString suggestedName(const QString& title, const std::optional<QDate>& day);
    // The path with ".png" added unless it already ends so, in any case.
    static QString withPngExtension(const QString& path);

    // Opens the file's folder.
    static Reveal standardReveal();

private:
    void save(const QByteArray& png, const QString& path);

    CaptureSource* _screen;
    ThreadCapture* _capture;
    Reveal _reveal;
};

}
