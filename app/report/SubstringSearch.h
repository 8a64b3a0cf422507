#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace tw::report {

// A plain substring search for one needle over many texts. Given how often each UTF-16 unit occurs
// in the texts, it scans (vectorised) for the needle's rarest unit and checks the needle around each
// hit; for a needle made only of frequent units it uses Horspool's skip table on the low byte of each
// unit (a safe, smaller skip for units that share it).
class SubstringSearch {
public:
    explicit SubstringSearch(QString needle, const quint32* unitCounts = nullptr, qsizetype total = 0);
    const QString& needle() const { return _needle; }
    qsizetype indexIn(QStringView haystack, qsizetype from = 0) const;
    bool containedIn(QStringView haystack) const { return indexIn(haystack) >= 0; }

private:
    QString _needle;
    std::array<qsizetype, 256> _shift{};
    qsizetype _pivot = -1;  // index of the rarest unit, -1 for the skip table
};

}
