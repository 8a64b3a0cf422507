/*
 * Packs short texts into reference-counted blocks and hands them out as QStrings. The two text
 * makers take the same path: room gives a place to write, the caller fills it, and commit turns
 * the used part into a QString. Only commit moves _next on, so a second room before it would hand
 * out the same place. Long requests are written to _own instead, and whether that is null tells
 * commit which path was taken.
 */
#include "records/StringArena.h"

#include <QStringDecoder>

#include <new>

namespace tw {

namespace {

using Block = QTypedArrayData<char16_t>;

constexpr qsizetype kBlockUnits = 32 * 1024 - 16;

bool isSpace(char16_t c)
{
    return QChar::isSpace(char32_t(c));
}

}

StringArena::~StringArena()
{
    if (_block && !_block->deref())
        Block::deallocate(_block);
}

void StringArena::newBlock(qsizetype units)
{
    if (_block && !_block->deref())
        Block::deallocate(_block);
    auto [header, data] = Block::allocate(std::max(units, kBlockUnits));
    if (!header)
        throw std::bad_alloc();
    _block = header;
    _next = data;
    _end = data + header->alloc;
}

char16_t* StringArena::room(qsizetype units)
{
    if (units >= kLongText) {
        _own = QString(units, Qt::Uninitialized);
        return reinterpret_cast<char16_t*>(_own.data());
    }
    // The extra unit is for the terminator: a text of 1000 units needs 1001 free ones.
    if (!_block || _end - _next < units + 1)
        newBlock(units + 1);
    return _next;
}

QString StringArena::commit(char16_t* begin, qsizetype size)
{
    if (size == 0) {
        _own = QString();
        return QString(reinterpret_cast<const QChar*>(u""), 0);
    }
    if (!_own.isNull()) {
        QString text = std::move(_own);
        _own = QString();
        // Moving kept the buffer's address, so begin still points into it; after two trimmed
        // leading spaces the offset is 2.
        text.remove(0, begin - reinterpret_cast<const char16_t*>(text.constData()));
        text.truncate(size);
        return text;
    }
    begin[size] = 0;
    _next = begin + size + 1;
    // This reference belongs to the new QString, beside the arena's own.
    _block->ref();
    return QString(QStringPrivate(_block, begin, size));
}

QString StringArena::copy(QStringView text)
{
    char16_t* out = room(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return commit(out, text.size());
}

QString StringArena::trimmedFromUtf8(QByteArrayView utf8)
{
    // A UTF-8 sequence never yields more UTF-16 units than it has bytes.
    char16_t* out = room(utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    auto* end = reinterpret_cast<char16_t*>(decoder.appendToBuffer(reinterpret_cast<QChar*>(out), utf8));
    char16_t* begin = out;
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    return commit(begin, end - begin);
}

}
