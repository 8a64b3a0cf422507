#include "widgets/CrossFade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace tw {

CrossFade::CrossFade(QWidget* source, QWidget* parent, const QRect& geometry)
    : _picture(new QLabel(parent))
{
    _picture->setPixmap(source->grab());
    _picture->setGeometry(geometry);
    // Clicks go through to the new content, however long a busy machine draws the fade out. The
    // second click of the double click that opened it is told apart by its time since the first
    // (trackKeyboardFocus), not by how far the fade has come.
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture->hide();
}

void CrossFade::start(int durationMs)
{
    _picture->raise();
    _picture->show();
    auto* effect = new QGraphicsOpacityEffect(_picture);
    _picture->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", _picture);
    animation->setDuration(durationMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    QObject::connect(animation, &QPropertyAnimation::finished, _picture, &QObject::deleteLater);
    animation->start();
}

}
