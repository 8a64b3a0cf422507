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
#include <QVBoxLayout>

#include <utility>

namespace tw::assistant {

namespace {

constexpr int kWrapWidth = 420;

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
    bubble->setStyleSheet(QStringLiteral("QLabel#questionBubble { background: %1; color: #ffffff; border-radius: 14px;"
                                         " padding: 9px 14px; }")
                              .arg(css(Theme::instance().colors().accent)));
    layout->addWidget(bubble);
    return row;
}

QWidget* answerBox(const QString& text, const CitedMessages& cited, std::function<void(int)> onCite)
{
    const AppColors& c = Theme::instance().colors();
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("answerBox"));
    box->setStyleSheet(QStringLiteral("QFrame#answerBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(css(c.panel), css(c.border)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(new AnswerView(text, cited, std::move(onCite)));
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
    layout->addWidget(new IconGlyph(QStringLiteral("info_outline"), 20, &AppColors::warning), 0, Qt::AlignTop);
    layout->addWidget(plainLabel(text, appFont(14), c.textPrimary), 1);
    return box;
}

namespace {

// A height near the one a stored turn will take at a usual width, from its text lengths alone.
int estimatedHeight(const QString& question, bool hasMeta, const AiAnswer& answer)
{
    constexpr int kCharsPerLine = 70;
    constexpr int kLine = 21;
    auto lines = [](const QString& text) {
        int count = 0;
        for (const QStringView line : QStringView(text).split(u'\n'))
            count += 1 + int(line.size() / kCharsPerLine);
        return count;
    };
    const int questionLines = std::min(lines(question), 1 + int(question.size() * 2 / kCharsPerLine));
    const int answerLines = answer.error ? 2 : lines(answer.text.value_or(QString()));
    return (hasMeta ? 26 : 0) + questionLines * kLine + 28 + answerLines * kLine + 34;
}

}

TurnView::TurnView(const QString& question, const QString& metaLine, QWidget* parent)
    : QWidget(parent)
    , _question(question)
    , _metaLine(metaLine)
{
    setObjectName(QStringLiteral("turnView"));
    buildHead();
}

TurnView::TurnView(const QString& question, std::function<QString()> metaLine, std::optional<Pending> pending)
    : _question(question)
    , _makeMeta(std::move(metaLine))
    , _pending(std::move(pending))
{
    setObjectName(QStringLiteral("turnView"));
    setFixedHeight(estimatedHeight(question, bool(_makeMeta), _pending->answer));
}

TurnView* TurnView::deferred(const QString& question, std::function<QString()> metaLine, const AiAnswer& answer,
                             const CitedMessages& cited, std::function<void(int)> onCite)
{
    return new TurnView(question, std::move(metaLine), Pending{answer, cited, std::move(onCite)});
}

const QString& TurnView::metaLine() const
{
    if (_makeMeta)
        _metaLine = std::exchange(_makeMeta, nullptr)();
    return _metaLine;
}

void TurnView::build()
{
    if (!_pending)
        return;
    Pending pending = std::move(*_pending);
    _pending.reset();
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    buildHead();
    showAnswer(pending.answer, pending.cited, std::move(pending.onCite));
}

void TurnView::buildHead()
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(10);
    if (!metaLine().isEmpty()) {
        QLabel* meta = plainLabel(metaLine(), appFont(11.5), Theme::instance().colors().textTertiary);
        meta->setObjectName(QStringLiteral("turnMeta"));
        meta->setAlignment(Qt::AlignHCenter);
        _layout->addWidget(meta);
    }
    _layout->addWidget(questionBubble(_question));
}

void TurnView::replaceBody(QWidget* body)
{
    if (_body) {
        _layout->removeWidget(_body);
        _body->deleteLater();
    }
    _body = body;
    _layout->addWidget(body);
}

void TurnView::showWaiting()
{
    build();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new report::ProgressRing(16, Theme::instance().colors().accent, 2));
    layout->addWidget(plainLabel(l10n::tr().assistantReading(), appFont(13), Theme::instance().colors().textSecondary), 1);
    _answerView = nullptr;
    _state = QStringLiteral("waiting");
    replaceBody(row);
}

void TurnView::showAnswer(const AiAnswer& answer, const CitedMessages& cited, std::function<void(int)> onCite)
{
    if (_pending) {
        _pending = Pending{answer, cited, std::move(onCite)};
        build();
        return;
    }
    if (answer.error) {
        _errorText = aiErrorText(answer);
        _answerView = nullptr;
        _state = QStringLiteral("error");
        replaceBody(errorBox(_errorText));
        return;
    }
    QWidget* box = answerBox(answer.text.value_or(QString()), cited, std::move(onCite));
    _answerView = box->findChild<AnswerView*>();
    _state = QStringLiteral("answer");
    replaceBody(box);
}

}
