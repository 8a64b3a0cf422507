#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tw::test {

// Writes binary property lists object by object, for fixtures and hostile inputs. Objects are
// numbered in the order they are added; containers may refer to any object, themselves included.
class BplistWriter {
public:
    int boolean(bool v);
    int null();
    int integer(qint64 v);           // smallest of 1, 2, 4 bytes when non-negative, else 8
    int integerBytes(int log2Width, const QByteArray& bigEndian);  // marker 0x1n with raw bytes
    int real(double v);
    int real32(float v);
    int date(double secondsSince2001);
    int data(const QByteArray& v);
    int ascii(const QByteArray& v);
    int utf16(const QString& v);
    int uid(quint64 v);              // shortest width
    int raw(const QByteArray& markerAndContent);
    int array(const std::vector<int>& refs);
    int dict(const std::vector<std::pair<int, int>>& entries);  // (key ref, value ref)
    // Replaces a container's references (for self-references: add it empty, then fill it).
    void setArray(int ref, const std::vector<int>& refs);
    void setDict(int ref, const std::vector<std::pair<int, int>>& entries);
    // A dictionary of text keys (added as ASCII strings) to the given objects, in order.
    int dictOf(const std::vector<std::pair<QByteArray, int>>& entries);

    // The whole file; offset and reference sizes are the smallest that fit unless given.
    QByteArray write(int top, int offsetSize = 0, int refSize = 0) const;

private:
    struct Object {
        QByteArray bytes;          // scalars: encoded
        char container = 0;        // 'a' or 'd'
        std::vector<int> refs;     // arrays: elements; dicts: keys then values
    };
    int add(Object o);
    int scalar(QByteArray bytes) { return add(Object{std::move(bytes), 0, {}}); }
    std::vector<Object> _objects;
};

// The count that follows a marker's low nibble 0xF: an integer object of the smallest width.
QByteArray bplistCount(quint64 n);

// An XML property list holding one dictionary of text, date and true/false values, in order.
QByteArray xmlPlist(const std::vector<std::pair<QString, QString>>& strings,
                    const std::vector<std::pair<QString, QString>>& dates = {},
                    const std::vector<std::pair<QString, bool>>& flags = {});

// The XML-escaped form of a text (&, <, >).
QString xmlEscape(const QString& text);

}
