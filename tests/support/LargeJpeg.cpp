/*
 * Writes a greyscale baseline JPEG of a known pattern block by block, so a huge picture never has
 * to be held in memory. Every 8×8 block is flat, which reduces it to one DC difference and an
 * end-of-block code. largeJpegGrey gives the grey the encoder uses, so a test can compare decoded
 * pixels with it.
 */
#include "support/LargeJpeg.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace tw::test {

namespace {

// Bits into bytes, with JPEG's byte stuffing after 0xFF.
class BitWriter {
public:
    explicit BitWriter(QFile& out) : _out(out) {}
    void put(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            _byte = uint8_t((_byte << 1) | ((code >> i) & 1));
            if (++_bits == 8)
                push();
        }
    }
    // Fills the last byte with 1 bits, as JPEG asks: 5 pending bits get three more. It must run
    // before the end marker is written, or the buffered tail would be missing.
    void flush()
    {
        while (_bits != 0)
            put(1, 1);
        _out.write(_buffer);
        _buffer.clear();
    }

private:
    void push()
    {
        _buffer.append(char(_byte));
        if (_byte == 0xFF)
            _buffer.append('\0');
        _byte = 0;
        _bits = 0;
        // Passing the data on at about 64 KiB keeps memory small whatever the picture's size.
        if (_buffer.size() > (1 << 16)) {
            _out.write(_buffer);
            _buffer.clear();
        }
    }
    QFile& _out;
    QByteArray _buffer;
    uint8_t _byte = 0;
    int _bits = 0;
};

void segment(QFile& out, uint8_t marker, const QByteArray& body)
{
    const QByteArray head{"\xFF", 1};
    out.write(head + char(marker));
    // The length counts its own two bytes, so a 65-byte body is announced as 67.
    const int length = int(body.size()) + 2;
    out.write(QByteArray(1, char(length >> 8)) + char(length & 0xFF));
    out.write(body);
}

// The standard luminance DC table's codes by category (lengths 2, 3, 3, 3, 3, 3, 4, 5, ...).
constexpr uint8_t kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

struct Code {
    uint32_t bits;
    int length;
};

// Codes count upwards within a length and double when moving to the next: category 0 is 00, 1 is
// 010, 5 is 110 and 6 is 1110. Beyond category 11 the length is 0, and put() would write nothing.
Code dcCode(int category)
{
    uint32_t code = 0;
    int symbol = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < kDcBits[length - 1]; ++i, ++symbol, ++code)
            if (symbol == category)
                return {code, length};
        code <<= 1;
    }
    return {0, 0};
}

}

// Light squares run from 160 to 223, dark ones from 40 to 103. At (300, 0) the block starts at
// 296, in a dark square, and gives 40 + 4 = 44.
int largeJpegGrey(int x, int y)
{
    const int bx = x / 8 * 8, by = y / 8 * 8;
    const bool dark = ((bx / 256) + (by / 256)) % 2 == 1;
    return (dark ? 40 : 160) + (bx / 64) % 64;
}

bool writeLargeJpeg(const QString& path, QSize size)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || size.isEmpty() || size.width() > 65535
        || size.height() > 65535)
        return false;
    out.write("\xFF\xD8", 2);
    QByteArray dqt(1, '\0');
    dqt.append(QByteArray(64, char(8)));  // every coefficient divided by 8: the DC holds the mean - 128
    segment(out, 0xDB, dqt);
    QByteArray sof;
    sof.append(char(8));
    sof.append(char(size.height() >> 8)).append(char(size.height() & 0xFF));
    sof.append(char(size.width() >> 8)).append(char(size.width() & 0xFF));
    sof.append(char(1)).append(char(1)).append(char(0x11)).append(char(0));
    segment(out, 0xC0, sof);
    QByteArray dht(1, char(0x00));
    dht.append(reinterpret_cast<const char*>(kDcBits), 16);
    // The symbols are the categories 0 to 11 in order, which is why dcCode can count symbols as
    // categories.
    for (int i = 0; i < 12; ++i)
        dht.append(char(i));
    dht.append(char(0x10));  // the AC table: one code, "0", for end of block
    dht.append(char(1)).append(QByteArray(15, '\0')).append(char(0));
    segment(out, 0xC4, dht);
    segment(out, 0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    BitWriter bits(out);
    int previous = 0;
    // Rounded up so that a partial block at the edge is coded too; a width of 100 takes 13
    // columns.
    const int columns = (size.width() + 7) / 8, rows = (size.height() + 7) / 8;
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < columns; ++bx) {
            const int dc = largeJpegGrey(bx * 8, by * 8) - 128;
            const int diff = dc - previous;
            previous = dc;
            int category = 0;
            for (int m = std::abs(diff); m; m >>= 1)
                ++category;
            const Code c = dcCode(category);
            bits.put(c.bits, c.length);
            // Negative differences are shifted up: -119 has category 7 and is written as -119 +
            // 127 = 8 in 7 bits. A difference of 0 has no extra bits.
            if (category)
                bits.put(uint32_t(diff >= 0 ? diff : diff + (1 << category) - 1), category);
            bits.put(0, 1);  // end of block
        }
    }
    bits.flush();
    out.write("\xFF\xD9", 2);
    return out.error() == QFileDevice::NoError;
}

}
