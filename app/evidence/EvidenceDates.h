#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace tw::evidence {

// The interface's date formatters, handed in by the screens (the core does not format dates itself).
struct EvidenceDates {
    std::function<QString(const QDateTime&)> dayShort;
    std::function<QString(const QDateTime&)> dayLong;
    std::function<QString(const QDateTime&)> time;
};

}
