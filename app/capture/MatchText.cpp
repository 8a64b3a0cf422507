#include "capture/MatchText.h"

namespace tw {

QString normaliseMatch(const QString& text)
{
    QString s = text.toLower();
    for (QChar& c : s)
        if (c == QChar(0x2019) || c == QChar(0x2018) || c == QLatin1Char('`'))
            c = QLatin1Char('\'');
    // QChar::isSpace covers U+00A0 and the other Unicode spaces.
    return s.simplified();
}

}
