#pragma once

#include <QList>
#include <QWidget>

#include <optional>

namespace tw {

class ElidedLabel;

// The top row of a page: the title (and optional subtitle) taking the free width, then the actions.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(const QString& title, const std::optional<QString>& subtitle = std::nullopt,
               const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

    ElidedLabel* titleLabel() const { return _title; }
    ElidedLabel* subtitleLabel() const { return _subtitle; }

private:
    ElidedLabel* _title;
    ElidedLabel* _subtitle = nullptr;
};

}
