#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

class QIODevice;

namespace tw::exports {

// One incremental update of a finished PDF with classic cross-reference tables (as the Qt writer
// makes them): objects are read as the document has them, replaced or added, and write() appends
// the changes with a cross-reference section of their own; nothing before the end is changed. The
// device is open for reading and writing. Failures throw PdfUpdate::Failure.
class PdfUpdate {
public:
    struct Failure {
        const char* reason;
    };

    explicit PdfUpdate(QIODevice& pdf);

    qint64 root() const { return _root; }
    // The numbers of the objects in use, in order.
    std::vector<qint64> objectNumbers() const;
    // What stands between "N 0 obj" and "endobj", trimmed (a changed one as changed).
    QByteArray object(qint64 number) const;
    // The first bytes of an object, enough to see its type without reading it whole.
    QByteArray objectStart(qint64 number, qint64 length = 160) const;

    void replace(qint64 number, const QByteArray& body);
    qint64 add(const QByteArray& body);
    bool changed() const { return !_changes.empty(); }
    // Appends the changes; nothing when there are none.
    void write();

    // A stream object's body for the given data, uncompressed.
    static QByteArray streamBody(const QByteArray& data);
    // The data of a stream object's body that has no filter; throws for a filtered one.
    static QByteArray streamData(const QByteArray& body);

private:
    QIODevice& _pdf;
    qint64 _size = 0;
    qint64 _prev = 0;
    qint64 _objects = 0;
    qint64 _root = 0;
    QByteArray _info;
    QByteArray _id;
    std::map<qint64, qint64> _offsets;
    std::map<qint64, QByteArray> _changes;
};

// A PDF text string (UTF-16 with its byte-order mark, in hex).
QByteArray pdfTextString(const QString& text);

}
