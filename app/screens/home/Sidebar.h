#pragma once

#include "screens/home/DeviceCard.h"
#include "home/HomePage.h"
#include "screens/home/JobProgress.h"

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace tw {

class ElidedLabel;
class Meter;
class NavItem;

// The home screen's left column: the product's mark, the device card, the three page entries, the
// progress of a running job and the version line. Updated in place on every change.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(QWidget* parent = nullptr);

    struct View {
        DeviceCard::View card;
        Page page = Page::Backup;
        int backupCount = 0;
        JobProgress job;
    };
    void refresh(const View& view);

    DeviceCard* deviceCard() const { return _card; }
    NavItem* navItem(Page page) const;
    QWidget* progressPanel() const { return _progress; }
    ElidedLabel* progressLabel() const { return _progressLabel; }
    ElidedLabel* progressPercent() const { return _progressPercent; }

    static constexpr int kWidth = 252;

signals:
    void pageChosen(Page page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* brand();
    void addNavItems(QVBoxLayout* layout);
    QWidget* makeProgressPanel();

    DeviceCard* _card;
    QList<NavItem*> _items;
    QWidget* _progress;
    ElidedLabel* _progressLabel;
    Meter* _progressMeter;
    ElidedLabel* _progressPercent;
};

}
