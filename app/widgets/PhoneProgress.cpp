/*
 * Animates a phone that fills with liquid to show a job's progress. Two animations feed the
 * widget's state: an endless wave sets the phase, and a short glide moves the level towards its
 * target. paintEvent() gathers that state into a frame and hands it to paintPhoneProgress(), which
 * does the drawing. reset() has to come between jobs, since setProgress() ignores a fraction lower
 * than the last one.
 */
#include "widgets/PhoneProgress.h"

#include "theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

namespace {

const QColor kAccent = QColor::fromRgba(kAccentRgb);
// These equal kPhoneTopRgb and kPhoneBottomRgb, so change both pairs together if the two phones
// are to match.
const QColor kWaveTop = QColor::fromRgba(0xFF5AB4FF);
const QColor kWaveBottom = QColor::fromRgba(0xFF0A60D8);

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QPainterPath wavePath(const QRectF& screen, qreal y, qreal amplitude, qreal phi, qreal offset)
{
    QPainterPath path(screen.bottomLeft());
    const int width = int(std::ceil(screen.width()));
    for (int x = 0; x <= width; ++x) {
        const qreal dx = std::min<qreal>(x, screen.width());
        path.lineTo(screen.left() + dx,
                    y + amplitude * std::sin(dx * 2 * std::numbers::pi / screen.width() * 1.2 + phi + offset));
    }
    path.lineTo(screen.bottomRight());
    path.closeSubpath();
    return path;
}

}

void paintPhoneProgress(QPainter& p, QPointF c, const PhoneProgressFrame& f)
{
    // A phase from 0 to 1 is one full turn, so the end of a loop meets its start without a jump.
    const qreal phi = 2 * std::numbers::pi * f.phase;
    const qreal pulse = 0.5 * std::sin(phi) + 0.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QRadialGradient glow(c, 56);
    glow.setColorAt(0, withAlpha(kAccent, 0.2 + 0.08 * pulse));
    glow.setColorAt(1, withAlpha(kAccent, 0));
    p.setBrush(glow);
    const qreal r = (0.5 + 0.03 * pulse) * 100;
    p.drawEllipse(c, r, r);

    const QRectF body(c.x() - 26, c.y() - 50, 52, 100);
    p.setBrush(f.frame);
    p.drawRoundedRect(body, 17, 17);

    const QRectF screen = body.adjusted(4.5, 4.5, -4.5, -4.5);
    QPainterPath clip;
    clip.addRoundedRect(screen, 13, 13);
    p.save();
    p.setClipPath(clip);
    p.setBrush(f.screen);
    p.drawRect(screen);

    const qreal level = std::clamp(f.level, 0.0, 1.0);
    // y grows downwards: a level of 0.25 on the screen's height of 91 puts the liquid's surface
    // 22.75 above the bottom.
    const qreal y = screen.bottom() - screen.height() * level;
    // A full screen gets a flat surface, as the troughs of a wave would show the empty screen at
    // the top.
    const qreal a = f.level >= 0.995 ? 0 : 1.8;
    p.setBrush(withAlpha(kWaveTop, 0.45));
    p.drawPath(wavePath(screen, y, 1.3 * a, phi, 0.9 * std::numbers::pi));
    QLinearGradient front(screen.topLeft(), screen.bottomLeft());
    front.setColorAt(0, kWaveTop);
    front.setColorAt(1, kWaveBottom);
    p.setBrush(front);
    p.drawPath(wavePath(screen, y, a, phi, 0));

    if (f.indeterminate) {
        // The sweep runs to 1.4 screen heights. The band is 22 high on a screen of 91, so it has
        // left the top at about 1.24 and its jump back to the bottom stays unseen.
        const qreal fraction = std::fmod(1.4 * f.phase, 1.4);
        const qreal top = screen.bottom() - screen.height() * fraction;
        const QRectF band(screen.left(), top, screen.width(), 22);
        QLinearGradient sweep(band.topLeft(), band.bottomLeft());
        sweep.setColorAt(0, withAlpha(Qt::white, 0));
        sweep.setColorAt(0.5, withAlpha(Qt::white, 0.3));
        sweep.setColorAt(1, withAlpha(Qt::white, 0));
        p.setBrush(sweep);
        p.drawRect(band);
    }
    p.restore();

    const QRectF notch(c.x() - 17.68 / 2, screen.top() + 8 - 3, 17.68, 6);
    p.setBrush(f.frame);
    p.drawRoundedRect(notch, 3, 3);
    p.restore();
}

PhoneProgress::PhoneProgress(QWidget* parent)
    : QWidget(parent)
    , _wave(new QVariantAnimation(this))
    , _glide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("phoneProgress"));
    setFixedSize(kSide, kSide);
    _wave->setStartValue(0.0);
    _wave->setEndValue(1.0);
    _wave->setDuration(kWaveMs);
    _wave->setLoopCount(-1);
    connect(_wave, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _phase = v.toReal();
        if (currentFrame() != _painted)
            update();
    });
    _glide->setDuration(kLevelMs);
    _glide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _level = v.toReal();
        update();
    });
}

qreal PhoneProgress::targetLevel() const
{
    return _progress.value_or(kPreparingLevel);
}

void PhoneProgress::setProgress(std::optional<qreal> progress)
{
    if (progress)
        progress = std::clamp(*progress, 0.0, 1.0);
    // The fill only rises during a job; a preparing job that already showed a level keeps it.
    if (_progress && (!progress || *progress < *_progress))
        return;
    // A repeated value would restart the glide, so it is skipped; the first call still passes and
    // sets the level at once.
    if (progress == _progress && !_first)
        return;
    _progress = progress;
    moveLevelTo(targetLevel());
}

void PhoneProgress::reset()
{
    _glide->stop();
    _progress.reset();
    // Makes moveLevelTo() jump instead of glide. That call clears the flag again, so the next
    // job's first value glides from 0.08.
    _first = true;
    moveLevelTo(kPreparingLevel);
}

void PhoneProgress::moveLevelTo(qreal target)
{
    if (_first) {
        _first = false;
        _glide->stop();
        _level = target;
        update();
        return;
    }
    _glide->stop();
    // Starts from the level shown now, so a target that arrives during a glide causes no jump: at
    // 0.3 on the way to 0.5, a new 0.8 runs from 0.3.
    _glide->setStartValue(_level);
    _glide->setEndValue(target);
    _glide->start();
}

PhoneProgressFrame PhoneProgress::currentFrame() const
{
    const AppColors& colours = Theme::instance().colors();
    return {_level, _phase, !_progress.has_value(), colours.textPrimary, colours.field};
}

bool PhoneProgress::isAnimating() const
{
    return _wave->state() == QAbstractAnimation::Running;
}

void PhoneProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Kept so that a wave step can tell whether anything has changed since this paint, the theme's
    // colours included.
    _painted = currentFrame();
    paintPhoneProgress(painter, QPointF(width() / 2.0, height() / 2.0), _painted);
}

void PhoneProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_wave->state() != QAbstractAnimation::Running)
        _wave->start();
}

void PhoneProgress::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The glide isn't stopped here, so the level can still reach its target while the widget is
    // hidden.
    _wave->stop();
}

}
