#pragma once

#include "device/DeviceDetails.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace tw {

class Overlay;
class OverlayHost;

// The details of a connected device, read once when the dialog opens: battery (with a level bar),
// storage, hardware and system. A result that arrives after the dialog closed is dropped.
class DetailsDialog : public QWidget {
    Q_OBJECT
public:
    using Load = std::function<QFuture<device::DeviceDetails>(const QString& udid)>;

    static DetailsDialog* open(OverlayHost* host, const QString& udid, const QString& name, Load load);

    const std::optional<device::DeviceDetails>& details() const { return _details; }
    const std::optional<QString>& error() const { return _error; }
    QToolButton* closeButton() const { return _close; }
    // "loading", "error" or "details".
    QString bodyName() const;
    QWidget* body() const { return _body; }

    // The battery level of the "Niveau" row as a whole number, when it reads as one.
    static std::optional<int> batteryLevel(const device::DetailSection& battery);

signals:
    void shown();

protected:
    // Page Up/Down, Home and End scroll the details wherever the focus is in the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    DetailsDialog(const QString& name);
    void load(const QString& udid, const Load& load);
    void showBody();
    QWidget* card(const QString& icon, QRgb color, const QString& title, const device::DetailSection& rows,
                  bool battery);

    QPointer<Overlay> _overlay;
    QToolButton* _close;
    QVBoxLayout* _bodyLayout;
    QWidget* _body = nullptr;
    std::optional<device::DeviceDetails> _details;
    std::optional<QString> _error;
};

}
