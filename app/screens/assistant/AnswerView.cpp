#include "screens/assistant/AnswerView.h"

#include "theme/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

namespace tw::assistant {

namespace {

constexpr qsizetype kLongText = 20000;

// An answer longer than this is read and laid out in pieces of about kPieceChars characters, one
// per turn of the event loop, so that no turn takes long however long it is.
constexpr qsizetype kWholeChars = 65536;
constexpr qsizetype kPieceChars = 16384;

}

namespace {

// Empties a document that no view shows from its end, a piece per event-loop turn, then deletes
// it: freeing a long answer's document at once holds the window for a tenth of a second.
void dismantle(QTextDocument* doc)
{
    const int end = doc->characterCount() - 1;
    if (end <= kPieceChars) {
        delete doc;
        return;
    }
    QTextCursor cursor(doc);
    cursor.setPosition(end - int(kPieceChars));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTimer::singleShot(0, doc, [doc] { dismantle(doc); });
}

}

AnswerView::~AnswerView() = default;

AnswerView::AnswerView(const QString& text, CitedMessages cited, std::function<void(int)> onCite, int width,
                       QWidget* parent)
    : QTextBrowser(parent)
    , _text(text)
    , _cited(std::move(cited))
    , _onCite(std::move(onCite))
{
    setObjectName(QStringLiteral("answerView"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    document()->setDefaultFont(appFont(14));
    document()->setDefaultStyleSheet(QStringLiteral("a { text-decoration: none; }"));
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() != QLatin1String("cite"))
            return;
        bool ok = false;
        const int n = url.path().toInt(&ok);
        if (ok && findCited(_cited, n) && _onCite)
            _onCite(n);
    });
    connect(&Theme::instance(), &Theme::changed, this, &AnswerView::render);
    if (width > 0) {
        resize(width, height());
        document()->setTextWidth(width);
    }
    render();
}

void AnswerView::render()
{
    const AppColors& c = Theme::instance().colors();
    const AnswerColors colors{c.textPrimary, c.accent, c.accentSoft, c.textTertiary};
    _pieces.reset();
    ++_filling;
    if (document()->characterCount() > kWholeChars)
        replaceDocument();
    // The document keeps its text width: the text is laid out once, at that width.
    if (_text.size() <= kWholeChars) {
        setHtml(answerHtml(_text, _cited, colors));
    } else {
        _pieces = std::make_unique<AnswerPieces>(_text, _cited, colors, kPieceChars);
        setHtml(_pieces->next());
        appendLater();
    }
    measured();
}

void AnswerView::replaceDocument()
{
    QTextDocument* old = document();
    auto* fresh = new QTextDocument(this);
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultStyleSheet(old->defaultStyleSheet());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setTextWidth(old->textWidth());
    fresh->setUndoRedoEnabled(false);
    // The old one is ours from here, not the view's.
    old->setParent(nullptr);
    old->setUndoRedoEnabled(false);
    setDocument(fresh);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    dismantle(old);
}

void AnswerView::measured()
{
    _heights.clear();
    if (const qreal width = document()->textWidth(); width > 0) {
        const int height = int(std::ceil(document()->size().height())) + 2;
        _heights.insert(int(width), height);
        // A height the view was given follows the text as its pieces come.
        if (minimumHeight() == maximumHeight() && height != this->height() && int(width) == viewport()->width())
            setFixedHeight(height);
    }
    updateGeometry();
}

void AnswerView::appendLater()
{
    QTimer::singleShot(0, this, [this, filling = _filling] {
        if (filling == _filling && _pieces)
            appendPiece();
    });
}

void AnswerView::appendPiece()
{
    // The piece is read into a document of its own, then appended as a new block with the formats
    // of the piece's first one.
    QTextDocument piece;
    piece.setDocumentMargin(0);
    piece.setDefaultFont(document()->defaultFont());
    piece.setDefaultStyleSheet(document()->defaultStyleSheet());
    piece.setHtml(_pieces->next());
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    cursor.insertBlock(piece.begin().blockFormat(), piece.begin().charFormat());
    cursor.insertFragment(QTextDocumentFragment(&piece));
    cursor.endEditBlock();
    if (_pieces->atEnd())
        _pieces.reset();
    else
        appendLater();
    measured();
    if (!_pieces)
        emit filled();
}

void AnswerView::clickCitation(int number)
{
    emit anchorClicked(QUrl(QStringLiteral("cite:%1").arg(number)));
}

int AnswerView::heightForWidth(int width) const
{
    width = qMax(1, width);
    if (const auto known = _heights.constFind(width); known != _heights.constEnd())
        return *known;
    // A long answer takes a while to lay out: for a width a layout only tries, its height is scaled
    // from a width it was laid out at; it is measured at the width it takes (see resizeEvent).
    if (_text.size() > kLongText && width != this->width() && !_heights.isEmpty()) {
        const auto known = _heights.constBegin();
        return int(qint64(*known) * known.key() / width);
    }
    // Measured at the asked width, which the view takes next; laying out again at the old width
    // would double the work.
    QTextDocument* doc = document();
    if (doc->textWidth() != width)
        doc->setTextWidth(width);
    const int height = int(std::ceil(doc->size().height())) + 2;
    _heights.insert(width, height);
    return height;
}

QMimeData* AnswerView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(withoutRunBreaks(textCursor().selection().toPlainText()));
    return data;
}

int AnswerView::knownOrEstimatedHeight() const
{
    if (const auto known = _heights.constFind(width()); known != _heights.constEnd())
        return *known;
    if (!_heights.isEmpty())
        return *_heights.constBegin();
    const QFontMetrics metrics(document()->defaultFont());
    const qsizetype perLine = std::max(1, width() / std::max(1, metrics.averageCharWidth()));
    return int((_text.size() / perLine + 1 + _text.count(QLatin1Char('\n'))) * metrics.lineSpacing());
}

QSize AnswerView::sizeHint() const
{
    return QSize(width(), knownOrEstimatedHeight());
}

QSize AnswerView::minimumSizeHint() const
{
    return QSize(120, knownOrEstimatedHeight());
}

void AnswerView::paintEvent(QPaintEvent* event)
{
    // A layout may have measured the text at a width the view did not take (a size hint, a width
    // before the scroll bar showed): it is drawn at its own.
    if (const int width = viewport()->width(); width > 0 && document()->textWidth() != width)
        document()->setTextWidth(width);
    QTextBrowser::paintEvent(event);
}

void AnswerView::resizeEvent(QResizeEvent* event)
{
    // A long answer comes again in pieces at a new width: laying all of it out again at once would
    // hold the window for seconds.
    if (event->oldSize().width() != event->size().width() && document()->characterCount() > kWholeChars)
        render();
    // The text browser lays the document out again at its new width; that is the measure.
    QTextBrowser::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) {
        const int h = heightForWidth(event->size().width());
        if (h != height())
            setFixedHeight(h);
    }
}

}
