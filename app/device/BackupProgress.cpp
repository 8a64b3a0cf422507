#include "device/BackupProgress.h"

#include <QRegularExpression>

namespace tw::device {

namespace {

const QRegularExpression& pctRe()
{
    static const QRegularExpression re(QStringLiteral("\\]\\s*(\\d{1,3})%"));
    return re;
}

// What follows the percentage of a per-batch line: a parenthesised size pair.
const QRegularExpression& batchSuffix()
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\("));
    return re;
}

}

QList<int> BackupProgress::feed(const QByteArray& chunk)
{
    // Every byte is one character: progress lines are ASCII, file names need not be UTF-8.
    _pending += QString::fromLatin1(chunk);
    QList<int> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < _pending.size(); ++i) {
        const QChar c = _pending.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        examine(_pending.mid(start, i - start), out);
        start = i + 1;
    }
    _pending.remove(0, start);
    return out;
}

void BackupProgress::examine(const QString& piece, QList<int>& out)
{
    const QRegularExpressionMatch m = pctRe().match(piece);
    if (!m.hasMatch())
        return;
    if (batchSuffix().match(piece.mid(m.capturedEnd())).hasMatch())
        return;
    const int p = qMin(100, m.captured(1).toInt());
    if (p > _last) {
        _last = p;
        out.append(p);
    }
}

}
