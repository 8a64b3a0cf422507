#include "formats/BidiText.h"

#include <vector>

namespace tw {

namespace {

constexpr char16_t kLre = 0x202A, kRle = 0x202B, kPdf = 0x202C, kLro = 0x202D, kRlo = 0x202E;
constexpr char16_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

}

QString bidiContained(QStringView text)
{
    // Open controls, innermost last: true for an isolate, false for an embedding or override.
    std::vector<bool> open;
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        switch (c.unicode()) {
        case kLre: case kRle: case kLro: case kRlo:
            open.push_back(false);
            break;
        case kLri: case kRli: case kFsi:
            open.push_back(true);
            break;
        case kPdf:
            // Closes the innermost embedding, never past an isolate.
            if (open.empty() || open.back())
                continue;
            open.pop_back();
            break;
        case kPdi: {
            // Closes the innermost isolate and the embeddings inside it; without one it is dropped.
            size_t at = open.size();
            while (at > 0 && !open[at - 1])
                --at;
            if (at == 0)
                continue;
            for (size_t k = open.size(); k > at; --k)
                out += QChar(kPdf);
            open.resize(at - 1);
            break;
        }
        case u'\n': case u'\r': case 0x2028: case 0x2029:
            // A paragraph ends every control (as the algorithm has it); say so for the line breaks
            // a layout keeps inside one paragraph too.
            for (size_t k = open.size(); k > 0; --k)
                out += QChar(open[k - 1] ? kPdi : kPdf);
            open.clear();
            break;
        default:
            break;
        }
        out += c;
    }
    for (size_t k = open.size(); k > 0; --k)
        out += QChar(open[k - 1] ? kPdi : kPdf);
    return out;
}

QString isolated(QStringView text)
{
    return QChar(kFsi) + bidiContained(text) + QChar(kPdi);
}

bool holdsBidi(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR: case QChar::DirAL: case QChar::DirAN:
        case QChar::DirLRE: case QChar::DirRLE: case QChar::DirLRO: case QChar::DirRLO: case QChar::DirPDF:
        case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString isolatedIn(QStringView text, QStringView around)
{
    return holdsBidi(text) || holdsBidi(around) ? isolated(text) : text.toString();
}

}
