#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tw {

// Lays many short texts end to end in shared blocks. Each text is an ordinary QString pointing into
// a block that counts it as a reference, so a block lives exactly as long as the last text in it
// (copies included); a text that is changed detaches as any shared QString does. This saves one heap
// allocation, and its header, per text. Long texts get a block of their own as usual. One arena
// belongs to one thread; the texts it made may go anywhere.
class StringArena {
public:
    StringArena() = default;
    ~StringArena();
    StringArena(const StringArena&) = delete;
    StringArena& operator=(const StringArena&) = delete;

    QString copy(QStringView text);
    // As QString::fromUtf8 (invalid sequences become U+FFFD), then trimmed as QString::trimmed.
    QString trimmedFromUtf8(QByteArrayView utf8);

    // Room for `units` UTF-16 units and a terminator; `commit` then makes the text of the first
    // `size` of them (size <= units), and nothing else may be asked for in between.
    char16_t* room(qsizetype units);
    QString commit(char16_t* begin, qsizetype size);

    // Texts longer than this are not laid in the blocks.
    static constexpr qsizetype kLongText = 1024;

private:
    void newBlock(qsizetype units);

    QTypedArrayData<char16_t>* _block = nullptr;
    char16_t* _next = nullptr;
    char16_t* _end = nullptr;
    QString _own;  // the long text under way
};

}
