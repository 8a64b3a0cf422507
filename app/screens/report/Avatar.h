#pragma once

#include <QWidget>

namespace tw::report {

// The initials circle of a name as a widget (the thread header).
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(int size, QWidget* parent = nullptr);
    void setName(const QString& name);
    const QString& name() const { return _name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
};

}
