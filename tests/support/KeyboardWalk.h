#pragma once

#include "theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace tw::test {

// Presses Tab (or Shift+Tab) on the focus widget until the focus comes back to where it started, and
// gives the widgets the focus went to, in order.
inline QList<QWidget*> tabWalk(bool forward = true, int limit = 80)
{
    QList<QWidget*> stops;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from)
            break;
        QTest::keyClick(from, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        stops << now;
    }
    return stops;
}

// The widget as it shows now, without hover.
inline QImage look(QWidget* w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels that took a colour of the keyboard's focus mark (the accent, white on the accent, or the
// text colour) between a look without the focus and one with it.
inline int markPixels(const QImage& before, const QImage& after)
{
    const AppColors& c = Theme::instance().colors();
    const QColor marks[] = {c.accent, Qt::white, c.textPrimary};
    auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) <= 30 && qAbs(a.green() - b.green()) <= 30 && qAbs(a.blue() - b.blue()) <= 30;
    };
    if (before.size() != after.size())
        return 0;
    int n = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            const QColor now = after.pixelColor(x, y);
            const QColor was = before.pixelColor(x, y);
            for (const QColor& m : marks)
                if (near(now, m) && !near(was, m)) {
                    ++n;
                    break;
                }
        }
    return n;
}

}
