#include "formats/TextCut.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tw {

namespace {

// Units past the cut looked at, so that a cluster running over the cut is seen whole.
constexpr qsizetype kLookAhead = 64;

}

QString cutAtGrapheme(QStringView text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text.toString();
    const QString ellipsis = QStringLiteral("…");
    const qsizetype room = std::max<qsizetype>(0, maxUnits - ellipsis.size());
    // The finder works out the boundaries of all it is given: give it only the head.
    const QString head = text.first(std::min(text.size(), room + kLookAhead)).toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    finder.setPosition(room);
    qsizetype end = room;
    if (!finder.isAtBoundary()) {
        end = finder.toPreviousBoundary();
        if (end < 0)
            end = 0;
    }
    return head.first(end) + ellipsis;
}

}
