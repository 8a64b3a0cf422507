#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace tw {

// The values of one frame of the progress phone.
struct PhoneProgressFrame {
    qreal level = 0;   // shown fill, 0..1
    qreal phase = 0;   // wave phase t, 0..1
    bool indeterminate = false;
    QColor frame;      // body and notch
    QColor screen;     // empty screen

    bool operator==(const PhoneProgressFrame&) const = default;
};

// Draws one frame of the progress phone centred at `centre` (the phone 100 high).
void paintPhoneProgress(QPainter& painter, QPointF centre, const PhoneProgressFrame& frame);

// A drawn phone whose screen fills with a waving liquid up to the job's percentage, with a pulsing glow
// behind it; without a known percentage the liquid stays low and a light band sweeps upwards. The
// wave runs on the animation timer while the widget is shown; the fill glides to a new level and
// never goes down during one job.
class PhoneProgress : public QWidget {
    Q_OBJECT
public:
    explicit PhoneProgress(QWidget* parent = nullptr);

    // A fraction 0..1, or none while the job prepares. A lower fraction than the one shown is ignored.
    void setProgress(std::optional<qreal> progress);
    // Forgets the level reached, for the next job.
    void reset();

    std::optional<qreal> progress() const { return _progress; }
    qreal targetLevel() const;
    // The frame as it would be painted now.
    PhoneProgressFrame currentFrame() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return QSize(kSide, kSide); }

    static constexpr int kSide = 112;
    static constexpr int kWaveMs = 2400;
    static constexpr int kLevelMs = 700;
    static constexpr qreal kPreparingLevel = 0.08;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void moveLevelTo(qreal target);

    std::optional<qreal> _progress;
    bool _first = true;
    qreal _level = kPreparingLevel;
    qreal _phase = 0;
    QVariantAnimation* _wave;
    QVariantAnimation* _glide;
    PhoneProgressFrame _painted;
};

}
