/*
 * Draws laid-out text and logs its glyphs, so that the finished PDF can be given names for
 * characters beyond the plane and for emoji sequences. draw() numbers the glyphs of each face in
 * the order they are first drawn and notes which numbers stand for such text. addToUnicode() then
 * pairs the faces with the document's fonts by position, checks names and glyphs, and adds the
 * noted entries to the ToUnicode maps. This works only if the writer numbers fonts and glyphs in
 * the same order, so the text must be drawn through the log; a mismatch it finds throws
 * PdfUpdate::Failure.
 */
#include "exports/PdfGlyphLog.h"

#include "exports/PdfUpdate.h"
#include "formats/EmojiSequences.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace tw::exports {

namespace {

QString keyOf(const QRawFont& font)
{
    // Size is not part of the key, so a font drawn at 10 and at 14 points is one face with one
    // numbering.
    return font.familyName() + u'|' + font.styleName();
}

QByteArray hex4(uint v)
{
    // 0x41 gives 0041, and the surrogate 0xD83D gives D83D.
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

// The CIDs of a ToUnicode map and the first UTF-16 unit each one names.
std::map<uint, uint> parseToUnicode(const QByteArray& cmap)
{
    // Hex strings gather in items until an entry is complete. In a char block, 0003 0041 names 3
    // as 0041. In a range block, 0001 0003 0041 names 1 to 3 as 0041 to 0043, and 0001 0002 with
    // the array 0041 0061 names 1 as 0041 and 2 as 0061.
    std::map<uint, uint> out;
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]+)>|\\[|\\]|beginbfrange|endbfrange|beginbfchar|endbfchar"));
    enum { None, Range, Char } section = None;
    std::vector<QString> items;
    bool inArray = false;
    std::vector<uint> array;
    for (auto it = token.globalMatch(QString::fromLatin1(cmap)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString t = m.captured(0);
        if (t == u"beginbfrange") {
            section = Range;
        } else if (t == u"beginbfchar") {
            section = Char;
        } else if (t.startsWith(u"end")) {
            section = None;
        } else if (section == None) {
            // Hex strings outside these blocks, such as those of the code space range, name no
            // character.
            continue;
        } else if (t == u"[") {
            inArray = true;
            array.clear();
        } else if (t == u"]") {
            inArray = false;
            if (section == Range && items.size() == 2) {
                const uint lo = items[0].toUInt(nullptr, 16);
                for (size_t k = 0; k < array.size(); ++k)
                    out[lo + uint(k)] = array[k];
            }
            items.clear();
        } else if (inArray) {
            array.push_back(m.captured(1).left(4).toUInt(nullptr, 16));
        } else {
            items.push_back(m.captured(1));
            if (section == Char && items.size() == 2) {
                out[items[0].toUInt(nullptr, 16)] = items[1].left(4).toUInt(nullptr, 16);
                items.clear();
            } else if (section == Range && items.size() == 3) {
                const uint lo = items[0].toUInt(nullptr, 16), hi = items[1].toUInt(nullptr, 16);
                const uint first = items[2].left(4).toUInt(nullptr, 16);
                for (uint c = lo; c <= hi && c - lo < 0x10000; ++c)
                    out[c] = first + (c - lo);
                items.clear();
            }
        }
    }
    return out;
}

}

PdfGlyphLog::Face& PdfGlyphLog::faceOf(const QRawFont& font)
{
    const QString key = keyOf(font);
    const auto known = _byKey.constFind(key);
    if (known != _byKey.constEnd())
        return _faces[*known];
    // The size before the face is added is the index it gets. Faces stay in the order they are
    // first drawn, which addToUnicode() relies on.
    _byKey.insert(key, _faces.size());
    Face& face = _faces.emplace_back();
    face.font = font;
    face.key = key;
    // The writer's font begins with the glyph of no character.
    face.glyphs.push_back(0);
    face.number.insert(0, 0);
    // A font with one of these tables has colour glyphs, which draw() then also paints as images.
    face.colour = !font.fontTable("CBDT").isEmpty() || !font.fontTable("sbix").isEmpty() || !font.fontTable("COLR").isEmpty();
    return face;
}

void PdfGlyphLog::drawPictures(QPainter& painter, const QPointF& origin, const QGlyphRun& run, Face& face)
{
    const QRawFont& font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    const qreal ascent = font.ascent(), height = font.ascent() + font.descent();
    for (qsizetype g = 0; g < glyphs.size(); ++g) {
        // The picture of the glyph at its size, as the raster engine draws it: one image for each
        // glyph and size, which the writer embeds once however often it is drawn.
        const qreal width = std::max<qreal>(advances[g].x(), 1);
        // The key is the glyph above 24 bits of size in sixteenths of a pixel: glyph 5 at 12.5
        // pixels is 5 shifted by 24, plus 200.
        QImage& picture = face.pictures[(quint64(glyphs[g]) << 24) | quint64(std::lround(font.pixelSize() * 16))];
        if (picture.isNull()) {
            picture = QImage(QSize(int(std::ceil(width)), int(std::ceil(height))), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            QGlyphRun one;
            one.setRawFont(font);
            one.setGlyphIndexes({glyphs[g]});
            one.setPositions({QPointF(0, ascent)});
            p.drawGlyphRun(QPointF(0, 0), one);
        }
        // The glyph stands one ascent down in its picture and the picture starts one ascent above
        // the baseline, so the two baselines meet.
        painter.drawImage(QRectF(origin + positions[g] - QPointF(0, ascent), QSizeF(picture.size())), picture);
    }
}

void PdfGlyphLog::draw(QPainter& painter, const QTextLayout& layout, const QPointF& origin)
{
    for (int i = 0; i < layout.lineCount(); ++i)
        draw(painter, layout, layout.lineAt(i), origin);
}

void PdfGlyphLog::draw(QPainter& painter, const QTextLayout& layout, const QTextLine& line, const QPointF& origin)
{
    const QString text = layout.text().mid(line.textStart(), line.textLength());
    // The characters beyond the plane in the line; each glyph run looks its own glyphs up in them.
    std::vector<char32_t> beyond;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            beyond.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
    // The emoji sequences of the line drawn as one glyph each.
    QHash<QString, QHash<quint32, QString>> sequences;  // face -> glyph -> sequence
    for (const TextSpan& span : emojiSequences(text)) {
        const qsizetype from = line.textStart() + span.start;
        const QList<QGlyphRun> runs = layout.glyphRuns(int(from), int(span.length));
        // A flag drawn as one glyph is noted whole, as four units. If the font draws it as two
        // glyphs, each is looked up by its own character below.
        if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1)
            sequences[keyOf(runs[0].rawFont())].insert(runs[0].glyphIndexes()[0], text.mid(span.start, span.length));
    }
    for (const QGlyphRun& run : line.glyphRuns()) {
        // The run of a colour face is drawn as glyphs too, since its glyphs are numbered below
        // like those of any other run.
        painter.drawGlyphRun(origin, run);
        Face& face = faceOf(run.rawFont());
        if (face.colour)
            drawPictures(painter, origin, run, face);
        QHash<quint32, QString> drawn = sequences.value(face.key);
        for (char32_t c : beyond) {
            const QList<quint32> g = face.font.glyphIndexesForString(QString::fromUcs4(&c, 1));
            // Glyph 0 stands for a character the face lacks; noting it would give the missing
            // glyph that character's name.
            if (g.size() == 1 && g[0] != 0 && !drawn.contains(g[0]))
                drawn.insert(g[0], QString::fromUcs4(&c, 1));
        }
        for (quint32 g : run.glyphIndexes()) {
            auto at = face.number.constFind(g);
            if (at == face.number.constEnd()) {
                // The number is the glyph's place in face.glyphs, taken before it is added: as 0
                // is filled from the start, the first glyph gets 1 and the next new one 2. A glyph
                // seen before keeps its number.
                at = face.number.insert(g, qsizetype(face.glyphs.size()));
                face.glyphs.push_back(g);
            }
            const auto c = drawn.constFind(g);
            // A sequence wins over a character of it drawn by the same glyph.
            if (c != drawn.constEnd() && face.beyond.value(*at).size() < c->size())
                face.beyond.insert(*at, *c);
        }
    }
}

bool PdfGlyphLog::beyondThePlane() const
{
    // When this gives false, addToUnicode() has no entry to add, as it skips a face whose beyond
    // is empty.
    for (const Face& f : _faces)
        if (!f.beyond.isEmpty())
            return true;
    return false;
}

void PdfGlyphLog::addToUnicode(PdfUpdate& update) const
{
    // The writer numbers its fonts as it first uses them, as the log orders its faces.
    std::vector<qint64> fonts;
    for (qint64 n : update.objectNumbers()) {
        const QByteArray start = update.objectStart(n);
        if (start.contains("/Type /Font") && start.contains("/Subtype /Type0"))
            fonts.push_back(n);
    }
    // Text drawn past the log can bring in a font the faces do not have, and the pairing by
    // position would then be wrong.
    if (fonts.size() != _faces.size())
        throw PdfUpdate::Failure{"other fonts than drawn"};
    // Changes wait here until the fonts have passed their checks, so that a failure leaves the
    // update without a part of them.
    std::map<qint64, QByteArray> changes;
    for (size_t i = 0; i < fonts.size(); ++i) {
        const Face& face = _faces[i];
        if (face.beyond.isEmpty())
            continue;
        const QByteArray dict = update.object(fonts[i]);
        // The six letters and the plus sign mark a subset: ABCDEF+NotoSans-Bold gives
        // NotoSans-Bold, which begins with the family "Noto Sans" without its blank.
        static const QRegularExpression base(QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/<>\\[\\]]+)"));
        const QRegularExpressionMatch name = base.match(QString::fromLatin1(dict));
        if (!name.hasMatch() || !name.captured(1).startsWith(face.font.familyName().remove(u' '), Qt::CaseInsensitive))
            throw PdfUpdate::Failure{"fonts in another order"};
        static const QRegularExpression ref(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
        const QRegularExpressionMatch m = ref.match(QString::fromLatin1(dict));
        if (!m.hasMatch())
            throw PdfUpdate::Failure{"no ToUnicode map"};
        const qint64 mapObject = m.captured(1).toLongLong();
        QByteArray cmap = PdfUpdate::streamData(update.object(mapObject));
        // The glyphs the writer could name must be the log's glyphs of the same numbers.
        // (Past them come the parts of composite glyphs, which the writer adds at the end.)
        for (const auto& [cid, unit] : parseToUnicode(cmap)) {
            if (cid == 0 || cid >= face.glyphs.size())
                continue;
            const QList<quint32> g = face.font.glyphIndexesForString(QString(QChar(char16_t(unit))));
            if (g.size() != 1 || g[0] != face.glyphs[cid])
                throw PdfUpdate::Failure{"glyphs in another order"};
        }
        const qsizetype end = cmap.lastIndexOf("endcmap");
        if (end < 0)
            throw PdfUpdate::Failure{"no end of the ToUnicode map"};
        std::vector<std::pair<qsizetype, QString>> entries(face.beyond.constKeyValueBegin(), face.beyond.constKeyValueEnd());
        std::sort(entries.begin(), entries.end());
        QByteArray added;
        for (size_t k = 0; k < entries.size(); k += 100) {
            // A block of a character map may hold at most 100 entries: 250 make blocks of 100, 100
            // and 50.
            const size_t count = std::min<size_t>(100, entries.size() - k);
            added += QByteArray::number(qulonglong(count)) + " beginbfchar\n";
            for (size_t j = k; j < k + count; ++j) {
                QByteArray units;
                for (QChar u : entries[j].second)
                    units += hex4(u.unicode());
                // Number 7 noted for U+1F600 is written as 0007 followed by D83DDE00, its two
                // UTF-16 units.
                added += '<' + hex4(uint(entries[j].first)) + "> <" + units + ">\n";
            }
            added += "endbfchar\n";
        }
        cmap.insert(end, added);
        changes[mapObject] = PdfUpdate::streamBody(cmap);
    }
    for (const auto& [n, body] : changes)
        update.replace(n, body);
}

}
