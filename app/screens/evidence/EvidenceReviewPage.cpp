/*
 * Lets the user search the found items, tick the ones to keep and go on to generating, with every
 * choice held in the shared state. The constructor builds the sections once, but headings, button
 * texts and rows stay empty until refresh() runs. Both refresh() and an edit of the search lead to
 * showItems(), which asks the state for the matching row numbers, hands them to the model and ends
 * in updateCounts(). A single tick reaches the page as the model's keepChanged signal and updates
 * only the counts.
 */
#include "screens/evidence/EvidenceReviewPage.h"

#include "l10n/Catalog.h"
#include "screens/evidence/EvidenceReviewList.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/Formatters.h"
#include "widgets/IconFont.h"
#include "widgets/Notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {

// The state's search and the model both get these formatters, so the two work with the same date
// texts.
evidence::EvidenceDates EvidenceReviewPage::dates()
{
    return {[](const QDateTime& d) { return fmtDayShort(d); }, [](const QDateTime& d) { return fmtDayLong(d); },
            [](const QDateTime& d) { return fmtTime(d); }};
}

EvidenceReviewPage::EvidenceReviewPage(evidence::EvidenceState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Without items the heading and its text are one block in the middle of the page.
    _above = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout owns the spacer from here on; the pointer is kept so that refresh() can change
    // its size policy.
    column->addItem(_above);
    addHeading(column);
    column->addWidget(tools());
    column->addWidget(body(), 1);
    // With no items the body is hidden, and this spacer shares the spare height with _above, which
    // centres the heading between them. With items the body's stretch of 1 takes that height.
    column->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    _errorSlot = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(_errorSlot);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_errorSlot);
    column->addLayout(bottomRow());
    // Must come after body(), which creates _model.
    connect(_model, &EvidenceReviewModel::keepChanged, this, &EvidenceReviewPage::updateCounts);
}

void EvidenceReviewPage::addHeading(QVBoxLayout* column)
{
    _heading = new QLabel(this);
    _heading->setTextFormat(Qt::PlainText);
    _heading->setFont(appFont(16, QFont::Bold));
    column->addWidget(_heading);
    _advice = new QLabel(this);
    _advice->setTextFormat(Qt::PlainText);
    _advice->setWordWrap(true);
    _advice->setFont(appFont(12.5));
    setTextColor(_advice, Theme::instance().colors().textSecondary);
    column->addWidget(_advice);
}

QWidget* EvidenceReviewPage::tools()
{
    const AppColors& c = Theme::instance().colors();
    _tools = new QWidget(this);
    auto* tools = new QVBoxLayout(_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(6);
    _search = new QLineEdit(_tools);
    _search->setObjectName(QStringLiteral("evidenceReviewSearch"));
    _search->setPlaceholderText(l10n::tr().evidenceReviewSearchHint());
    _search->addAction(glyphIcon(QStringLiteral("search"), 18, c.textSecondary), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    tools->addWidget(_search);
    auto* buttons = new QHBoxLayout;
    // Both buttons start without a text because the wording depends on the search; updateCounts()
    // sets it.
    _check = textButton(QString(), _tools);
    _uncheck = textButton(QString(), _tools);
    _shownCount = new QLabel(_tools);
    setTextColor(_shownCount, c.textSecondary);
    buttons->addWidget(_check);
    buttons->addWidget(_uncheck);
    buttons->addStretch(1);
    buttons->addWidget(_shownCount);
    tools->addLayout(buttons);
    // The text goes into the state first, because showItems() filters by the state's search and
    // not by the field.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _state.reviewSearch = text;
        showItems();
    });
    connect(_check, &QPushButton::clicked, this, [this] { setShownKeep(true); });
    connect(_uncheck, &QPushButton::clicked, this, [this] { setShownKeep(false); });
    return _tools;
}

QStackedWidget* EvidenceReviewPage::body()
{
    _body = new QStackedWidget(this);
    _list = new QListView(_body);
    _list->setObjectName(QStringLiteral("evidenceItems"));
    _model = new EvidenceReviewModel(_state, _list);
    _list->setModel(_model);
    // A view does not take ownership of its delegate or model, so both get the list as parent and
    // are deleted with it.
    _list->setItemDelegate(new EvidenceReviewDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows take the list's width and wrap their texts to it.
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the list is resized; otherwise they would keep the positions
    // made for the old width.
    _list->setResizeMode(QListView::Adjust);
    _noMatch = new QLabel(l10n::tr().evidenceNoMatch(), _body);
    _noMatch->setAlignment(Qt::AlignCenter);
    setTextColor(_noMatch, Theme::instance().colors().textSecondary);
    _body->addWidget(_list);
    _body->addWidget(_noMatch);
    return _body;
}

QHBoxLayout* EvidenceReviewPage::bottomRow()
{
    auto* bottom = new QHBoxLayout;
    auto* back = outlinedButton(l10n::tr().evidenceBack(), this);
    back->setObjectName(QStringLiteral("evidenceBack"));
    _generate = filledButton(QString(), this);
    _generate->setObjectName(QStringLiteral("evidenceGenerate"));
    _generate->setIcon(glyphIcon(QStringLiteral("picture_as_pdf"), 18, Qt::white));
    bottom->addWidget(back);
    bottom->addStretch(1);
    bottom->addWidget(_generate);
    connect(back, &QPushButton::clicked, this, &EvidenceReviewPage::backRequested);
    connect(_generate, &QPushButton::clicked, this, &EvidenceReviewPage::generateRequested);
    return bottom;
}

// Must run again whenever the state's items were replaced, since _shown holds positions in them.
// Calling it without an argument also removes an earlier build error.
void EvidenceReviewPage::refresh(const QString& buildError)
{
    const auto& t = l10n::tr();
    const qsizetype n = qsizetype(_state.items().size());
    _heading->setText(t.evidenceResults(n));
    _advice->setText(n > 0 ? t.evidenceVerify() : t.evidenceNone());
    const Qt::Alignment side = n > 0 ? Qt::AlignLeft : Qt::AlignHCenter;
    _heading->setAlignment(side | Qt::AlignVCenter);
    _advice->setAlignment(side | Qt::AlignVCenter);
    _above->changeSize(0, 0, QSizePolicy::Minimum, n > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // A changed spacer size has no effect until the layout is invalidated.
    layout()->invalidate();
    _tools->setVisible(n > 0);
    _body->setVisible(n > 0);
    // Puts a stored search back without its textChanged handler, which would run showItems() a
    // second time. A field that already matches is left alone, so its cursor stays where it is.
    if (_search->text() != _state.reviewSearch) {
        const QSignalBlocker block(_search);
        _search->setText(_state.reviewSearch);
    }
    // Deleting the notice also takes it out of the slot's layout; on the first call the pointer is
    // null and nothing happens.
    delete _error;
    _error = nullptr;
    if (!buildError.isEmpty()) {
        _error = new Notice(QStringLiteral("error_outline"), t.reportSaveFailed(buildError), true, _errorSlot);
        _errorSlot->layout()->addWidget(_error);
    }
    _errorSlot->setVisible(_error != nullptr);
    showItems();
}

void EvidenceReviewPage::showItems()
{
    // These are indexes into the state's items, which setShownKeep() uses directly, not copies of
    // the items.
    _shown = _state.shownItems(_state.reviewSearch, l10n::tr().evidenceMe(), dates());
    _model->show(_shown, dates(), l10n::tr().evidenceMe());
    const bool searching = !_state.reviewSearch.trimmed().isEmpty();
    // The label appears only when a search finds nothing. The cast gives both branches one pointer
    // type, which the conditional operator needs.
    _body->setCurrentWidget(searching && _shown.empty() ? static_cast<QWidget*>(_noMatch) : _list);
    updateCounts();
}

// Touches only the rows the search lets through: with 40 items and 5 shown, the other 35 keep
// their marks.
void EvidenceReviewPage::setShownKeep(bool keep)
{
    for (size_t i : _shown)
        _state.items()[i].keep = keep;
    // The marks were written past the model and emitted no keepChanged, so the model gets the same
    // rows again and the counts are updated by hand.
    _model->show(_shown, dates(), l10n::tr().evidenceMe());
    updateCounts();
}

void EvidenceReviewPage::updateCounts()
{
    const auto& t = l10n::tr();
    // Trimmed, so a search of blanks alone counts as no search and the buttons speak of all items.
    const bool searching = !_state.reviewSearch.trimmed().isEmpty();
    _check->setText(searching ? t.evidenceCheckShown() : t.evidenceCheckAll());
    _uncheck->setText(searching ? t.evidenceUncheckShown() : t.evidenceUncheckAll());
    _check->setEnabled(!_shown.empty());
    _uncheck->setEnabled(!_shown.empty());
    _shownCount->setVisible(searching);
    _shownCount->setText(t.evidenceShown(qint64(_shown.size()), qint64(_state.items().size())));
    const qsizetype kept = _state.keptCount();
    _generate->setText(t.evidenceGenerate(kept));
    // Generating needs at least one kept item: 0 disables the button, 1 enables it.
    _generate->setEnabled(kept >= 1);
}

}
