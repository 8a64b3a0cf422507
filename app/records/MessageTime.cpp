/*
 * Packs a time text into one tagged word and back. A text in the reader's form becomes its
 * fourteen digits with the low bit set; any other non-empty text goes to a heap QString, whose
 * aligned address leaves that bit clear. Copying, releasing and comparing test the bit before they
 * treat the word as a pointer.
 */
#include "records/MessageTime.h"

namespace tw {

namespace {

constexpr qsizetype kUnits = 19;
// Where each digit field starts and its width, in "yyyy-MM-dd HH:mm:ss".
constexpr int kStart[] = {0, 5, 8, 11, 14, 17};
constexpr int kWidth[] = {4, 2, 2, 2, 2, 2};

// Checks the shape, not the calendar: month 13 passes. The size test comes first because the
// indexing relies on it.
bool readerForm(QStringView t)
{
    if (t.size() != kUnits || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return false;
    for (int f = 0; f < 6; ++f)
        for (int i = kStart[f]; i < kStart[f] + kWidth[f]; ++i)
            if (t[i] < u'0' || t[i] > u'9')
                return false;
    return true;
}

}

MessageTime::MessageTime(QStringView text)
{
    if (text.isEmpty())
        return;
    if (!readerForm(text)) {
        _bits = reinterpret_cast<quintptr>(new QString(text.toString()));
        return;
    }
    quint64 v = 0;
    for (int f = 0; f < 6; ++f)
        for (int i = kStart[f]; i < kStart[f] + kWidth[f]; ++i)
            v = v * 10 + quint64(text[i].unicode() - u'0');
    // "2024-01-02 03:04:05" gives 20240102030405; fourteen digits need 47 bits, so the shift fits
    // in 64.
    _bits = quintptr(v << 1 | 1);
}

MessageTime::MessageTime(const MessageTime& other)
    : _bits(other._bits)
{
    // A held text is cloned, since each object deletes its own.
    if (_bits && !(_bits & 1))
        _bits = reinterpret_cast<quintptr>(new QString(*other.held()));
}

MessageTime& MessageTime::operator=(const MessageTime& other)
{
    if (this != &other) {
        // The copy comes first, so a failed allocation leaves this object unchanged.
        MessageTime copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MessageTime& MessageTime::operator=(MessageTime&& other) noexcept
{
    if (this != &other) {
        release();
        _bits = other._bits;
        other._bits = 0;
    }
    return *this;
}

MessageTime::~MessageTime()
{
    release();
}

void MessageTime::release()
{
    if (_bits && !(_bits & 1))
        delete held();
    _bits = 0;
}

QString MessageTime::text() const
{
    if (!_bits)
        return QString();
    if (!(_bits & 1))
        return *held();
    QString out(kUnits, Qt::Uninitialized);
    QChar* p = out.data();
    // Fills from the last digit back; the fixed widths restore leading zeros.
    quint64 v = _bits >> 1;
    for (int f = 5; f >= 0; --f)
        for (int i = kStart[f] + kWidth[f] - 1; i >= kStart[f]; --i, v /= 10)
            p[i] = QChar(char16_t(u'0' + v % 10));
    p[4] = p[7] = u'-';
    p[10] = u' ';
    p[13] = p[16] = u':';
    return out;
}

bool operator==(const MessageTime& a, const MessageTime& b)
{
    // The constructor gives equal texts the same kind of word, so differing kinds mean unequal
    // texts.
    if ((a._bits & 1) || (b._bits & 1) || !a._bits || !b._bits)
        return a._bits == b._bits;
    return *a.held() == *b.held();
}

std::strong_ordering operator<=>(const MessageTime& a, const MessageTime& b)
{
    // The reader's form has fixed widths: its digits order as its texts do.
    if ((a._bits & 1) && (b._bits & 1))
        return a._bits <=> b._bits;
    return QString::compare(a.text(), b.text()) <=> 0;
}

}
