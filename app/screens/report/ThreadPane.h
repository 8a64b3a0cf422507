#pragma once

#include "screens/report/ThreadView.h"

#include <QWidget>

class QPainter;
class QToolButton;

namespace tw {
class ElidedLabel;
}

namespace tw::report {

class Avatar;
struct Convo;

// The right-hand pane of the messaging categories: the conversation's header with the capture
// button, a hairline and the messages. It is also the region a capture renders.
class ThreadPane : public QWidget {
    Q_OBJECT
public:
    explicit ThreadPane(ThreadMedia* media, QWidget* parent = nullptr);

    // Shows a conversation: `shown` are the rows on screen, `total` the number the header counts.
    void show(const Convo& convo, std::shared_ptr<const std::vector<qint32>> shown, qsizetype total,
              bool whatsapp, const QString& query);
    void setCapturing(bool capturing);
    void setMedia(ThreadMedia* media) { _view->setMedia(media); }
    void setPillSuppressed(bool suppressed) { _view->setPillSuppressed(suppressed); }
    // Draws the pane as it stands on a painter at the pane's size: the header and the scroll bar as
    // their widgets draw them, the messages by the thread's own painter.
    void paintPicture(QPainter& p);

    ThreadView* view() const { return _view; }
    QToolButton* cameraButton() const { return _camera; }
    ElidedLabel* titleLabel() const { return _title; }
    ElidedLabel* subtitleLabel() const { return _subtitle; }

signals:
    void captureRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Avatar* _avatar;
    ElidedLabel* _title;
    ElidedLabel* _subtitle;
    QToolButton* _camera;
    ThreadView* _view;
};

}
