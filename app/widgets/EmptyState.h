#pragma once

#include <QWidget>

#include <optional>

namespace tw {

class ElidedLabel;

// A centred column at most 360 wide: an icon, a title, an optional message and an optional action.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(QWidget* icon, const QString& title, const std::optional<QString>& message = std::nullopt,
               QWidget* action = nullptr, QWidget* parent = nullptr);

    ElidedLabel* titleLabel() const { return _title; }
    ElidedLabel* messageLabel() const { return _message; }

private:
    ElidedLabel* _title;
    ElidedLabel* _message = nullptr;
};

}
