/*
 * Builds the widgets of one turn of the dialog: the question bubble, then a body that is a waiting
 * row, an error box or an answer box. The constructor lays out the fixed part on top, and
 * `showWaiting` and `showAnswer` go through `replaceBody`, so at most one body is in the layout at
 * a time. They set the state string and the pointer to the answer view together with the body, and
 * the three have to agree. `estimatedTurnHeight` stands apart: it makes no widgets and computes a
 * height from the texts.
 */
#include "screens/assistant/TurnView.h"

#include "assistant/AiErrorText.h"
#include "l10n/Catalog.h"
#include "screens/assistant/AnswerView.h"
#include "widgets/DialogParts.h"
#include "widgets/ProgressRing.h"
#include "theme/Theme.h"
#include "widgets/IconGlyph.h"
#include "widgets/WrappedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace tw::assistant {

namespace {

constexpr int kWrapWidth = 420;

// The "#rrggbb" form for style sheets; an alpha value in the colour is dropped.
QString css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

}

QWidget* questionBubble(const QString& question)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(80, 0, 0, 0);
    layout->addStretch(1);
    // Short questions stay on one line; long ones wrap at a reasonable width, or narrower when the
    // column is.
    auto* bubble = new WrappedLabel(question, kWrapWidth);
    bubble->setObjectName(QStringLiteral("questionBubble"));
    bubble->setFont(appFont(14));
    bubble->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The selector names the object, so the padding and background stay with this label and do not
    // spread to others.
    bubble->setStyleSheet(QStringLiteral("QLabel#questionBubble { background: %1; color: #ffffff; border-radius: 14px;"
                                         " padding: 9px 14px; }")
                              .arg(css(Theme::instance().colors().accent)));
    layout->addWidget(bubble);
    return row;
}

namespace {

// The panel behind an answer, with its border drawn inside the margins: what the layout gives the
// answer is the same whether it asks for a height or sets the geometry.
class AnswerBox : public QWidget {
public:
    static constexpr int kSide = 17;

    AnswerBox() { setObjectName(QStringLiteral("answerBox")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors& c = Theme::instance().colors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.border, 1));
        painter.setBrush(c.panel);
        // A pen one pixel wide is centred on its path, so the half pixel inset keeps the whole
        // border inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

}

QWidget* answerBox(const QString& text, const CitedMessages& cited, std::function<void(int)> onCite, int width)
{
    auto* box = new AnswerBox;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(AnswerBox::kSide, 13, AnswerBox::kSide, 13);
    // The side margins come off both sides: a width of 600 leaves 566 for the answer. A width of
    // 34 or less, the default 0 included, gives 0, and the box is then not resized beforehand.
    const int inner = width > 2 * AnswerBox::kSide ? width - 2 * AnswerBox::kSide : 0;
    if (inner > 0)
        box->resize(width, box->height());
    layout->addWidget(new AnswerView(text, cited, std::move(onCite), inner));
    return box;
}

QWidget* errorBox(const QString& text)
{
    const AppColors& c = Theme::instance().colors();
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("errorBox"));
    box->setStyleSheet(QStringLiteral("QFrame#errorBox { background: %1; border-radius: 12px; }").arg(css(c.warningSoft)));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    // Aligned to the top, so that the icon stays beside the first line when the text wraps.
    layout->addWidget(new IconGlyph(QStringLiteral("info_outline"), 20, &AppColors::warning), 0, Qt::AlignTop);
    layout->addWidget(plainLabel(text, appFont(14), c.textPrimary), 1);
    return box;
}

// Adds fixed allowances for margins and spacing to a count of text lines. A question of 200
// characters without a line break counts 1 + 200 / 70 = 3 lines; with a meta line and an error (2
// lines) the turn comes to 26 + 63 + 28 + 42 + 34 = 193.
int estimatedTurnHeight(const QString& question, bool hasMeta, const AiAnswer& answer)
{
    constexpr int kCharsPerLine = 70;
    constexpr int kLine = 21;
    auto lines = [](const QString& text) {
        int count = 0;
        // An empty text still counts as one line, and a line of exactly 70 characters already
        // counts as two.
        for (const QStringView line : QStringView(text).split(u'\n'))
            count += 1 + int(line.size() / kCharsPerLine);
        return count;
    };
    // The second bound goes by the length alone, so 70 characters count for at most 3 lines
    // however many line breaks they hold.
    const int questionLines = std::min(lines(question), 1 + int(question.size() * 2 / kCharsPerLine));
    const int answerLines = answer.error ? 2 : lines(answer.text.value_or(QString()));
    return (hasMeta ? 26 : 0) + questionLines * kLine + 28 + answerLines * kLine + 34;
}

TurnView::TurnView(const QString& question, const QString& metaLine, int width, QWidget* parent)
    : QWidget(parent)
    , _question(question)
    , _metaLine(metaLine)
    , _width(width)
{
    setObjectName(QStringLiteral("turnView"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(10);
    if (!_metaLine.isEmpty()) {
        QLabel* meta = plainLabel(_metaLine, appFont(11.5), Theme::instance().colors().textTertiary);
        meta->setObjectName(QStringLiteral("turnMeta"));
        meta->setAlignment(Qt::AlignHCenter);
        _layout->addWidget(meta);
    }
    _layout->addWidget(questionBubble(_question));
}

// The old body leaves the layout first, so the new one is appended directly below the question.
void TurnView::replaceBody(QWidget* body)
{
    if (_body) {
        _layout->removeWidget(_body);
        // Deleted from the event loop and not at once, since the call may come from a signal of a
        // widget inside the old body.
        _body->deleteLater();
    }
    _body = body;
    _layout->addWidget(body);
}

void TurnView::showWaiting()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new report::ProgressRing(16, Theme::instance().colors().accent, 2));
    layout->addWidget(plainLabel(l10n::tr().assistantReading(), appFont(13), Theme::instance().colors().textSecondary), 1);
    // The view belongs to the body about to be deleted, so the pointer must not outlive it.
    _answerView = nullptr;
    _state = QStringLiteral("waiting");
    replaceBody(row);
}

// An error takes precedence over any text; an answer with neither gives a box with an empty text.
void TurnView::showAnswer(const AiAnswer& answer, const CitedMessages& cited, std::function<void(int)> onCite)
{
    if (answer.error) {
        _errorText = aiErrorText(answer);
        _answerView = nullptr;
        _state = QStringLiteral("error");
        replaceBody(errorBox(_errorText));
        return;
    }
    // A turn in the list has its width from it, placed or not.
    QWidget* box = answerBox(answer.text.value_or(QString()), cited, std::move(onCite), isVisible() ? width() : _width);
    // Found as a descendant because adding the view to the box's layout made it a child of the
    // box.
    _answerView = box->findChild<AnswerView*>();
    _state = QStringLiteral("answer");
    replaceBody(box);
}

}
