#pragma once

#include <QString>
#include <QStringView>

#include <compare>

namespace tw {

// A message's `datetime` text in eight bytes. The form the reader writes, "yyyy-MM-dd HH:mm:ss" with
// a four-digit year, is kept as its digits; any other text is kept as written. text() gives back
// the very text it was made from, and times compare as their texts do.
class MessageTime {
public:
    MessageTime() = default;
    MessageTime(QStringView text);
    MessageTime(const QString& text) : MessageTime(QStringView(text)) {}
    MessageTime(const char* utf8) : MessageTime(QString::fromUtf8(utf8)) {}
    MessageTime(const MessageTime& other);
    MessageTime(MessageTime&& other) noexcept : _bits(other._bits) { other._bits = 0; }
    MessageTime& operator=(const MessageTime& other);
    MessageTime& operator=(MessageTime&& other) noexcept;
    ~MessageTime();

    QString text() const;
    operator QString() const { return text(); }
    bool isEmpty() const { return _bits == 0; }
    // The digits yyyymmddhhmmss of a text in the reader's form, else -1.
    qint64 digits() const { return (_bits & 1) ? qint64(_bits >> 1) : -1; }

    friend bool operator==(const MessageTime& a, const MessageTime& b);
    friend bool operator==(const MessageTime& a, const QString& b) { return a == MessageTime(b); }
    friend bool operator==(const MessageTime& a, const char* b) { return a == MessageTime(b); }
    friend std::strong_ordering operator<=>(const MessageTime& a, const MessageTime& b);

private:
    const QString* held() const { return reinterpret_cast<const QString*>(_bits); }
    void release();

    quintptr _bits = 0;  // 0: no text; odd: the digits shifted left once; else an owned QString
};

}
