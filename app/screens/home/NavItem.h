#pragma once

#include "home/HomePage.h"

#include <QAbstractButton>

namespace tw {

// One page entry of the sidebar: an icon, a label and an optional badge at the right. The entry of
// the page shown sits on the panel colour with an accent icon and a semibold label.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(const QString& icon, Page page, QWidget* parent = nullptr);

    Page page() const { return _page; }
    void setLabel(const QString& label);
    // No badge when empty.
    void setBadge(const QString& badge);
    const QString& badge() const { return _badge; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    // The label as painted: wrapped onto as many lines as the width needs, never cut.
    QStringList labelLines() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont(bool selected) const;
    qreal labelRight(int width) const;
    QStringList wrap(const QFont& font, qreal width) const;

    QString _icon;
    Page _page;
    QString _badge;
    bool _selected = false;
    bool _hovered = false;
};

}
