#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

namespace tw::test {

// A paint device that keeps the text items a painter hands its engine: each run drawn in one font,
// as QPainter splits a text among the fonts that draw its characters. Everything else is dropped.
class TextRecorder : public QPaintDevice {
public:
    struct Item {
        QString text;
        QPointF at;
    };

    explicit TextRecorder(QSize size);
    ~TextRecorder() override;

    const QList<Item>& items() const;
    QStringList texts() const;
    // Whether one item holds the whole of `part`, and no item holds a piece of it only.
    bool drawnWhole(const QString& part) const;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QSize _size;
    std::unique_ptr<Engine> _engine;
};

}
