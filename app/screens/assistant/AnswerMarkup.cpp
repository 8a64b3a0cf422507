#include "screens/assistant/AnswerMarkup.h"

#include "formats/BidiText.h"
#include "report/RecordDate.h"
#include "l10n/Catalog.h"
#include "widgets/Formatters.h"

#include <QRegularExpression>

#include <climits>
#include <limits>

namespace tw::assistant {

namespace {

const QRegularExpression& inlineMarkup()
{
    static const QRegularExpression re(QStringLiteral(R"(\*\*(.+?)\*\*|\[((?:#\d+(?:\s*,\s*)?)+)\])"));
    return re;
}

const QRegularExpression& citedNumber()
{
    static const QRegularExpression re(QStringLiteral(R"(#(\d+))"));
    return re;
}

const QRegularExpression& listMarker()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*([-*•]|\d+\.)\s+)"));
    return re;
}

// The numbers of a citation group, in order, each with its digits as written. None of them is left
// out: a number no message has is shown struck through, however large.
std::vector<std::pair<qint64, QString>> groupNumbers(const QString& group)
{
    std::vector<std::pair<qint64, QString>> numbers;
    auto it = citedNumber().globalMatch(group);
    while (it.hasNext()) {
        const QString digits = it.next().captured(1);
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        numbers.emplace_back(ok ? n : std::numeric_limits<qint64>::max(), digits);
    }
    return numbers;
}

QString trimmedRight(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

// The runs of a line, with at most labelsLeft citation labels (less what they take). Plain text
// next to plain text joins it, so that text past the labels stays one run.
std::vector<AnswerSpan> spansOf(const QString& line, qsizetype& labelsLeft)
{
    std::vector<AnswerSpan> spans;
    auto plain = [&spans](QStringView text) {
        if (text.isEmpty())
            return;
        if (!spans.empty() && spans.back().kind == AnswerSpan::Kind::Plain)
            spans.back().text += text;
        else
            spans.push_back({AnswerSpan::Kind::Plain, text.toString(), 0});
    };
    qsizetype at = 0;
    auto it = inlineMarkup().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        plain(QStringView(line).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        if (m.hasCaptured(1)) {
            spans.push_back({AnswerSpan::Kind::Bold, m.captured(1), 0});
            continue;
        }
        std::vector<std::pair<qint64, QString>> numbers;
        if (labelsLeft > 0)
            numbers = groupNumbers(m.captured(2));
        if (numbers.empty() || qsizetype(numbers.size()) > labelsLeft) {
            labelsLeft = 0;
            plain(m.capturedView(0));
            continue;
        }
        labelsLeft -= qsizetype(numbers.size());
        for (const auto& [n, digits] : numbers)
            spans.push_back({AnswerSpan::Kind::Cite, digits, n});
    }
    plain(QStringView(line).mid(at));
    return spans;
}

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

constexpr char16_t kRunBreak = u'\u200B';
// Every so many pieces a long run goes on in a new paragraph (a word joiner, then a paragraph
// separator), so that no paragraph of the document is long: text layout slows down with the length
// of a paragraph.
constexpr qsizetype kPiecesPerBlock = 128;
const QString kBlockBreak = QStringLiteral("\u2060\u2029");

// A run of the server's text, its bidi controls ended with it: an override it leaves open never
// reaches a label or the run after it.
QString escaped(const QString& text)
{
    return withRunBreaks(bidiContained(text)).toHtmlEscaped();
}

// Each label is an isolate: the text around it neither reorders it nor is reordered by it.
const QString kIsolateStart(QChar(0x2068));
const QString kIsolateEnd(QChar(0x2069));

QString spansHtml(const std::vector<AnswerSpan>& spans, const CitedMessages& cited, const AnswerColors& colors)
{
    QString html;
    for (const AnswerSpan& span : spans) {
        switch (span.kind) {
        case AnswerSpan::Kind::Plain:
            html += escaped(span.text);
            break;
        case AnswerSpan::Kind::Bold:
            html += QStringLiteral("<b>") + escaped(span.text) + QStringLiteral("</b>");
            break;
        case AnswerSpan::Kind::Cite: {
            const QString label = citationLabel(span, cited).toHtmlEscaped();
            html += kIsolateStart;
            if (findCited(cited, span.number))
                html += QStringLiteral("<a href=\"cite:%1\"><span style=\"font-size:11.5px; font-weight:700; color:%2;"
                                       " background-color:%3; text-decoration:none\">%4</span></a>")
                            .arg(span.number)
                            .arg(css(colors.accent), css(colors.accentSoft), label);
            else
                html += QStringLiteral("<span style=\"font-size:11.5px; font-weight:700; color:%1;"
                                       " text-decoration:line-through\">%2</span>")
                            .arg(css(colors.tertiary), label);
            html += kIsolateEnd;
            break;
        }
        }
    }
    return html;
}

}

QString withRunBreaks(const QString& text)
{
    constexpr qsizetype kLongRun = 64;
    constexpr qsizetype kPiece = 32;
    QString out;
    qsizetype runStart = 0;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !text.at(i).isSpace())
            continue;
        if (i - runStart >= kLongRun) {
            if (out.isEmpty())
                out.reserve(n + n / kPiece);
            out += QStringView(text).mid(copied, runStart - copied);
            qsizetype at = runStart;
            qsizetype pieces = 0;
            while (at < i) {
                qsizetype end = std::min(at + kPiece, i);
                if (end < i && text.at(end).isLowSurrogate())
                    ++end;
                out += QStringView(text).mid(at, end - at);
                if (end < i) {
                    if (++pieces % kPiecesPerBlock == 0)
                        out += kBlockBreak;
                    else
                        out += QChar(kRunBreak);
                }
                at = end;
            }
            copied = i;
        }
        runStart = i + 1;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString withoutRunBreaks(QString text)
{
    // A block break reads back as a line break after the word joiner.
    return text.remove(QStringLiteral("\u2060\n")).remove(kBlockBreak).remove(QChar(kRunBreak));
}

const CitedMessage* findCited(const CitedMessages& cited, qint64 number)
{
    for (const auto& [n, message] : cited)
        if (n == number)
            return &message;
    return nullptr;
}

std::vector<AnswerSpan> answerSpans(const QString& line)
{
    qsizetype labelsLeft = kMaxCitationLabels;
    return spansOf(line, labelsLeft);
}

namespace {

// One line of an answer, its citation labels taken from labelsLeft.
AnswerLine lineOf(const QString& raw, qsizetype& labelsLeft)
{
    static const QRegularExpression heading(QStringLiteral(R"(^#+\s*)"));
    const QString line = trimmedRight(raw);
    AnswerLine out;
    if (line.isEmpty()) {
        out.kind = AnswerLine::Kind::Gap;
    } else if (line.startsWith(QLatin1Char('#'))) {
        out.kind = AnswerLine::Kind::Heading;
        out.spans = spansOf(QString(line).remove(heading), labelsLeft);
    } else if (const QRegularExpressionMatch m = listMarker().match(line); m.hasMatch()) {
        out.kind = AnswerLine::Kind::Item;
        const QString marker = m.captured(1);
        out.marker = marker.endsWith(QLatin1Char('.')) ? marker : QStringLiteral("•");
        out.indented = line.startsWith(QLatin1String("  "));
        out.spans = spansOf(line.mid(m.capturedEnd()), labelsLeft);
    } else {
        out.spans = spansOf(line, labelsLeft);
    }
    return out;
}

}

std::vector<AnswerLine> answerLines(const QString& text)
{
    std::vector<AnswerLine> lines;
    qsizetype labelsLeft = kMaxCitationLabels;
    for (const QString& raw : text.split(QLatin1Char('\n')))
        lines.push_back(lineOf(raw, labelsLeft));
    return lines;
}

CitedMessages citedOf(const QString& answer, const std::map<int, ExcerptMessage>& numbered)
{
    CitedMessages cited;
    auto it = inlineMarkup().globalMatch(answer);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!m.hasCaptured(2))
            continue;
        for (const auto& [n, digits] : groupNumbers(m.captured(2))) {
            if (n > qint64(INT_MAX) + 2)
                continue;
            for (qint64 i = n - 2; i <= n + 2; ++i) {
                const auto found = numbered.find(int(i));
                if (i < INT_MIN || i > INT_MAX || found == numbered.end() || findCited(cited, int(i)))
                    continue;
                const ExcerptMessage& r = found->second;
                cited.push_back({int(i), CitedMessage{r.datetime, r.text, directionWord(r.direction)}});
            }
        }
    }
    return cited;
}

std::optional<QDateTime> citedDateTime(const CitedMessage& message)
{
    if (!message.datetime)
        return std::nullopt;
    return report::recordDateTime(*message.datetime);
}

QString citationLabel(const AnswerSpan& citation, const CitedMessages& cited)
{
    const CitedMessage* message = findCited(cited, citation.number);
    const std::optional<QDateTime> when = message ? citedDateTime(*message) : std::nullopt;
    const QString inner = when ? fmtSkeleton(*when, "yMd") + QLatin1Char(' ') + fmtSkeleton(*when, "Hm")
                               : l10n::tr().assistantCitationNumber(citation.text);
    return QLatin1Char(' ') + inner + QLatin1Char(' ');
}

namespace {

const QString kParagraphStyle = QStringLiteral("font-size:14px; line-height:145%; white-space:pre-wrap; margin:0;");
const QString kHeadingStyle = QStringLiteral("font-size:15px; font-weight:700; white-space:pre-wrap; margin:0");

QString htmlStart(const AnswerColors& colors)
{
    return QStringLiteral("<html><body style=\"color:%1\">").arg(css(colors.text));
}

const QString kHtmlEnd = QStringLiteral("</body></html>");

bool isItem(const QString& raw)
{
    const QString line = trimmedRight(raw);
    return !line.isEmpty() && !line.startsWith(QLatin1Char('#')) && listMarker().match(line).hasMatch();
}

// How a list item is drawn: a table of two cells, its marker in the first, or, where tables would
// cost too much (each is a frame of the document, and every edit goes through all of them), a
// paragraph with its marker hanging in the margin.
enum class Items { InTables, Hanging };

void appendLineHtml(QString& html, const AnswerLine& line, const CitedMessages& cited, const AnswerColors& colors,
                    Items items = Items::InTables)
{
    if (line.kind == AnswerLine::Kind::Item && items == Items::Hanging) {
        html += QStringLiteral("<p style=\"%1 margin-left:%2px; text-indent:-20px\"><span style=\"font-weight:700; "
                               "color:%3\">%4</span>\u00A0\u00A0%5</p>")
                    .arg(kParagraphStyle)
                    .arg(line.indented ? 38 : 20)
                    .arg(css(colors.accent), line.marker.toHtmlEscaped(), spansHtml(line.spans, cited, colors));
        return;
    }
    switch (line.kind) {
    case AnswerLine::Kind::Gap:
        html += QStringLiteral("<p style=\"font-size:6px; line-height:100%; margin:0\">&nbsp;</p>");
        break;
    case AnswerLine::Kind::Heading:
        html += QStringLiteral("<p style=\"%1\">").arg(kHeadingStyle) + spansHtml(line.spans, cited, colors)
            + QStringLiteral("</p>");
        break;
    case AnswerLine::Kind::Item:
        html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-left:%1px\"><tr>"
                               "<td width=\"20\"><p style=\"%2 font-weight:700; color:%3\">%4</p></td>"
                               "<td><p style=\"%2\">%5</p></td></tr></table>")
                    .arg(line.indented ? 18 : 0)
                    .arg(kParagraphStyle, css(colors.accent), line.marker.toHtmlEscaped(), spansHtml(line.spans, cited, colors));
        break;
    case AnswerLine::Kind::Paragraph:
        html += QStringLiteral("<p style=\"%1\">").arg(kParagraphStyle) + spansHtml(line.spans, cited, colors)
            + QStringLiteral("</p>");
        break;
    }
}

}

QString answerHtml(const QString& text, const CitedMessages& cited, const AnswerColors& colors)
{
    QString html = htmlStart(colors);
    for (const AnswerLine& line : answerLines(text))
        appendLineHtml(html, line, cited, colors);
    return html + kHtmlEnd;
}

AnswerPieces::AnswerPieces(QString text, CitedMessages cited, AnswerColors colors, qsizetype chars)
    : _text(std::move(text))
    , _cited(std::move(cited))
    , _colors(colors)
    , _chars(std::max<qsizetype>(1, chars))
    , _labelsLeft(kMaxCitationLabels)
{
}

bool AnswerPieces::atEnd() const
{
    return _at > _text.size() && _rest.spans.empty();
}

QString AnswerPieces::next()
{
    QString html = htmlStart(_colors);
    qsizetype taken = 0;
    // Takes what is left of the line into this piece, up to `room` characters.
    auto takeRest = [&](qsizetype room) {
        const qsizetype given = room;
        // A long paragraph or heading goes on in the next piece in a paragraph of its own, as its
        // long runs do: the word joiner before the break keeps a copy whole.
        std::vector<AnswerSpan> now;
        while (!_rest.spans.empty() && room > 0) {
            AnswerSpan& span = _rest.spans.front();
            if (span.kind == AnswerSpan::Kind::Cite || span.text.size() <= room) {
                room -= std::max<qsizetype>(1, span.text.size());
                now.push_back(std::move(span));
                _rest.spans.erase(_rest.spans.begin());
                continue;
            }
            // Cut at the last blank of the room, or anywhere outside a surrogate pair.
            qsizetype cut = span.text.lastIndexOf(QLatin1Char(' '), room - 1) + 1;
            if (cut <= room / 2)
                cut = room;
            if (span.text.at(cut).isLowSurrogate())
                ++cut;
            now.push_back({span.kind, span.text.left(cut), 0});
            span.text.remove(0, cut);
            room = 0;
        }
        if (!_rest.spans.empty())
            now.push_back({AnswerSpan::Kind::Plain, QStringLiteral("\u2060"), 0});
        taken += given - room;
        std::vector<AnswerSpan> later = std::move(_rest.spans);
        _rest.spans = std::move(now);
        appendLineHtml(html, _rest, _cited, _colors, Items::Hanging);
        _rest.spans = std::move(later);
    };
    if (!_rest.spans.empty()) {
        takeRest(_chars);
        if (!_rest.spans.empty())
            return html + kHtmlEnd;
    }
    // A piece never begins or ends beside an item: a piece inserted after a table, or one that
    // begins inside one, would gain an empty line there.
    bool afterItem = false;
    while (_at <= _text.size()) {
        qsizetype end = _text.indexOf(QLatin1Char('\n'), _at);
        if (end < 0)
            end = _text.size();
        const QString raw = _text.mid(_at, end - _at);
        if (taken >= _chars && !afterItem && !isItem(raw))
            break;
        _at = end + 1;
        _rest = lineOf(raw, _labelsLeft);
        afterItem = _rest.kind == AnswerLine::Kind::Item;
        taken += raw.size() + 1;
        if (_rest.kind == AnswerLine::Kind::Gap || afterItem) {
            appendLineHtml(html, _rest, _cited, _colors, Items::Hanging);
            _rest.spans.clear();
            continue;
        }
        taken -= raw.size() + 1;
        // A line has at least half a piece's room, so that a line after an item is not cut at
        // once.
        takeRest(std::max(_chars - taken, _chars / 2 + 1));
        if (!_rest.spans.empty())
            break;
        taken += 1;
    }
    return html + kHtmlEnd;
}


}
