/*
 * Runs the evidence dialog as a sequence of steps held in `_state.step`: setup, a request to the
 * assistant, review of the items, building of the PDF, and done. Each transition sets the step and
 * calls `refresh`, which brings the pages, the close button and the overlay into line with it.
 * `run` leads from setup to review. `build` goes on through `capture`, which collects one image
 * per kept item, to `writePdf`, which writes the document on a background thread and returns to
 * the UI thread. A failure goes back to the page it was started from, with the reason kept for
 * display.
 */
#include "screens/evidence/EvidenceBuilder.h"

#include "platform/BackgroundPool.h"
#include "platform/Log.h"
#include "errors/Failure.h"
#include "platform/UiContext.h"
#include "evidence/EvidenceFileName.h"
#include "evidence/EvidencePdf.h"
#include "exports/PdfFontTheme.h"
#include "l10n/Catalog.h"
#include "screens/evidence/EvidenceReviewPage.h"
#include "widgets/ProgressRing.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/FileDialogs.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/Overlay.h"
#include "widgets/WrappedLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

#include <map>
#include <QVBoxLayout>

namespace tw {

using evidence::EvidenceStep;

// The setup and review pages work on the same `_state`, which therefore has to be constructed
// before them. `refresh` uses the close button and all four pages, so it comes last.
EvidenceBuilder::EvidenceBuilder(std::vector<evidence::EvidenceSource> sources, const QStringList& preselected,
                                 Capture capture, Reveal reveal, EvidenceSetupPage::PickDay pickDay, QWidget* parent)
    : QWidget(parent)
    , _state(std::move(sources), preselected)
    , _capture(std::move(capture))
    , _reveal(std::move(reveal))
{
    setObjectName(QStringLiteral("evidenceBuilder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addLayout(header());
    // Created before the views, which take it as their parent.
    _pages = new QStackedWidget(this);
    _setup = new EvidenceSetupPage(_state, std::move(pickDay), _pages);
    _waiting = waitingView();
    _review = new EvidenceReviewPage(_state, _pages);
    _done = doneView();
    for (QWidget* page : {static_cast<QWidget*>(_setup), _waiting, static_cast<QWidget*>(_review), _done})
        _pages->addWidget(page);
    column->addWidget(_pages, 1);

    // `run` and `build` take optional arguments for callers that want to be told of the end; the
    // buttons leave them empty.
    connect(_setup, &EvidenceSetupPage::runRequested, this, [this] { run(); });
    // Only the step changes, so the choices made in the setup are still there.
    connect(_review, &EvidenceReviewPage::backRequested, this, [this] {
        _state.step = EvidenceStep::Setup;
        refresh();
    });
    connect(_review, &EvidenceReviewPage::generateRequested, this, [this] { build(); });
    refresh();
}

EvidenceBuilder::~EvidenceBuilder()
{
    // A request may still be under way, and its answer would be handled by this object.
    _call.cancel();
}

OverlayOptions EvidenceBuilder::overlayOptions()
{
    // Neither a click beside the builder nor Escape loses the setup.
    OverlayOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = false;
    options.maxWidth = 860;
    options.maxHeight = 760;
    // Keeps at least 24 pixels free on each side: a surface of 1280 by 720 gives a builder of 860
    // by 672, centred.
    options.place = [](const QRect& surface, const QSize&) {
        const QSize size(std::min(860, surface.width() - 48), std::min(760, surface.height() - 48));
        return QRect(surface.center() - QPoint(size.width() / 2, size.height() / 2), size);
    };
    return options;
}

// The layout is returned without a parent; the constructor gives it to the column.
QHBoxLayout* EvidenceBuilder::header()
{
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconGlyph(QStringLiteral("fact_check"), 24, &AppColors::accent, this));
    auto* title = new QLabel(l10n::tr().evidenceTitle(), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(appFont(18, QFont::Bold));
    header->addWidget(title, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("evidenceClose"));
    _close->setIcon(glyphIcon(QStringLiteral("close"), 20, Theme::instance().colors().textSecondary));
    _close->setToolTip(l10n::tr().commonClose());
    _close->setAutoRaise(true);
    header->addWidget(_close);
    connect(_close, &QToolButton::clicked, this, &EvidenceBuilder::closeRequested);
    return header;
}

// Serves both the request and the building of the document; `refresh` fills in the text for the
// step.
QWidget* EvidenceBuilder::waitingView()
{
    auto* view = new QWidget(_pages);
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* spinner = new report::ProgressRing(40, Theme::instance().colors().accent, 4, view);
    spinner->setObjectName(QStringLiteral("evidenceSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    _waitingText = new QLabel(view);
    _waitingText->setObjectName(QStringLiteral("evidenceWaitingText"));
    _waitingText->setTextFormat(Qt::PlainText);
    _waitingText->setWordWrap(true);
    _waitingText->setAlignment(Qt::AlignCenter);
    _waitingText->setFont(appFont(13.5));
    column->addSpacing(16);
    column->addWidget(_waitingText);
    column->addStretch(1);
    return view;
}

QWidget* EvidenceBuilder::doneView()
{
    const auto& t = l10n::tr();
    const AppColors& c = Theme::instance().colors();
    auto* view = new QWidget(_pages);
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new IconGlyph(QStringLiteral("check_circle"), 64, &AppColors::success, view), 0, Qt::AlignHCenter);
    _savedText = new QLabel(view);
    _savedText->setObjectName(QStringLiteral("evidenceSavedText"));
    _savedText->setTextFormat(Qt::PlainText);
    _savedText->setWordWrap(true);
    _savedText->setAlignment(Qt::AlignCenter);
    _savedText->setFont(appFont(15, QFont::DemiBold));
    column->addWidget(_savedText);
    auto* hint = new WrappedLabel(t.evidenceNotesHint(), 460, view);
    hint->setObjectName(QStringLiteral("evidenceNotesHint"));
    hint->setAlignment(Qt::AlignCenter);
    setTextColor(hint, c.textSecondary);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* show = outlinedButton(t.commonShowInFolder(), view);
    auto* close = filledButton(t.commonClose(), view);
    buttons->addWidget(show);
    buttons->addWidget(close);
    buttons->addStretch(1);
    column->addSpacing(12);
    column->addLayout(buttons);
    column->addStretch(1);
    // The path is read at the click, since it is not known when the page is made. Without a reveal
    // function the button does nothing.
    connect(show, &QPushButton::clicked, this, [this] {
        if (_state.savedPath && _reveal)
            _reveal(*_state.savedPath);
    });
    connect(close, &QPushButton::clicked, this, &EvidenceBuilder::closeRequested);
    return view;
}

// Refreshes at once, so the overlay learns whether the current step lets it be dismissed.
void EvidenceBuilder::setOverlay(Overlay* overlay)
{
    _overlay = overlay;
    refresh();
}

// The one place that turns the step into what is seen; code that changes the step, the progress
// text or the error must call it afterwards.
void EvidenceBuilder::refresh()
{
    const auto& t = l10n::tr();
    // While a request or a build is under way the dialog offers no way to close it, neither the
    // button nor the overlay.
    const bool busy = _state.step == EvidenceStep::Running || _state.step == EvidenceStep::Building;
    _close->setVisible(!busy);
    if (_overlay)
        _overlay->setDismissible(!busy);
    switch (_state.step) {
    case EvidenceStep::Setup:
        _setup->refresh();
        _pages->setCurrentWidget(_setup);
        break;
    case EvidenceStep::Running:
        _waitingText->setText(t.evidenceRunning(t.evidenceMessageCount(_state.messageCount())));
        _pages->setCurrentWidget(_waiting);
        break;
    case EvidenceStep::Review:
        // The error is empty unless the last build failed, as `run` and `build` clear it.
        _review->refresh(_buildError);
        _pages->setCurrentWidget(_review);
        break;
    case EvidenceStep::Building:
        _waitingText->setText(_state.progress);
        _pages->setCurrentWidget(_waiting);
        break;
    case EvidenceStep::Done:
        _savedText->setText(t.evidenceSaved(evidence::fileNameOf(_state.savedPath.value_or(QString()))));
        _pages->setCurrentWidget(_done);
        break;
    }
    // The page that replaced the one holding the focus takes it.
    if (const QWidget* focus = QApplication::focusWidget(); focus == _pages || (focus && focus->isAncestorOf(_pages)))
        focusInto(_pages->currentWidget());
}

// `then` is called after either outcome, once the page for the new step is showing; the caller
// reads the outcome from the state.
void EvidenceBuilder::run(std::function<void()> then)
{
    const auto& t = l10n::tr();
    const evidence::EvidenceExcerpt& excerpt = _state.excerpt();
    _state.step = EvidenceStep::Running;
    // Cleared before the request, so that an earlier failure does not show again when the user
    // returns to the setup.
    _state.error.reset();
    refresh();
    const QString goal = _state.goalText([&t](const QString& themes) { return t.evidenceGoalFromThemes(themes); });
    // Kept in a member so that the destructor can cancel it.
    _call = assistant::AssistantService::evidence(
        goal, _state.chosenThemes(), excerpt.payload, _state.whatsappOnly(), this,
        [this, then = std::move(then)](const assistant::EvidenceAnswer& answer) {
            // An answer without items counts as a failure too, even when it names no error.
            if (answer.info.error || !answer.items) {
                _state.error = answer.info;
                _state.step = EvidenceStep::Setup;
            } else {
                _state.acceptItems(*answer.items);
                // A build error belonged to the previous items and would mislead beside the new
                // ones.
                _buildError.clear();
                _state.step = EvidenceStep::Review;
            }
            refresh();
            if (then)
                then();
        });
}

// With `to` given, the document goes to that path and no dialog opens. With nothing kept, the step
// stays as it is and `then` hears of it at once.
void EvidenceBuilder::build(std::optional<QString> to, std::function<void(bool, const QString&)> then)
{
    std::vector<assistant::EvidenceItem> kept = _state.keptItems();
    if (kept.empty()) {
        if (then)
            then(false, QStringLiteral("no message is kept"));
        return;
    }
    // Good for a single call, as it moves the kept items and `then` out of itself.
    auto start = [this, kept = std::move(kept), then](const QString& path) mutable {
        _state.step = EvidenceStep::Building;
        _buildError.clear();
        // Shared, because the list grows over a chain of callbacks that may outlast this call.
        auto captures = std::make_shared<std::vector<std::optional<QByteArray>>>();
        capture(captures, std::move(kept), path, std::move(then));
    };
    if (to) {
        start(*to);
        return;
    }
    const QString name = evidence::suggestedPdfName(l10n::tr().evidencePdfFileName(), _state.titlesText());
    QPointer<EvidenceBuilder> self(this);
    FileDialogs::current().saveFile(this, name, l10n::tr().commonSave(),
                                    [self, start = std::move(start)](std::optional<QString> path) mutable {
                                        // A cancelled dialog leaves the review as it was, since
                                        // the step changes only in `start`.
                                        if (!self || !path || path->isEmpty())
                                            return;
                                        start(evidence::withPdfExtension(*path));
                                    });
}

// Handles one item per call and is called again from the callback of each capture. The number of
// results so far is the index of the next item: with 3 kept and 1 result, i is 1 and the progress
// says 2 of 3. At 3 results the document is written.
void EvidenceBuilder::capture(std::shared_ptr<std::vector<std::optional<QByteArray>>> captures,
                              std::vector<assistant::EvidenceItem> kept, QString path,
                              std::function<void(bool, const QString&)> then)
{
    const auto& t = l10n::tr();
    const size_t i = captures->size();
    if (i == kept.size()) {
        _state.progress = t.evidenceBuilding();
        refresh();
        // The text is painted before the document is laid out.
        QTimer::singleShot(0, this, [this, captures, kept = std::move(kept), path, then = std::move(then)] {
            // The images are moved out of the shared list, which is not used again after this.
            writePdf(std::move(*captures), kept, path, then);
        });
        return;
    }
    _state.progress = t.evidenceCapturing(qint64(i + 1), qint64(kept.size()));
    refresh();
    const evidence::EvidencePick* pick = _state.pick(kept[i].id);
    QPointer<EvidenceBuilder> self(this);
    auto next = [self, captures, kept, path, then](std::optional<QByteArray> png) mutable {
        // The capture may answer after the dialog is gone; the chain then ends here.
        if (!self)
            return;
        captures->push_back(std::move(png));
        self->capture(captures, std::move(kept), std::move(path), std::move(then));
    };
    // An item that cannot be captured still adds an empty entry, so that results and kept items
    // stay in step by index.
    if (!pick || !_capture)
        next(std::nullopt);
    else
        _capture(*pick->source, pick->record, std::move(next));
}

namespace {

// The interface's formatters are for the UI thread: the document's dates are formatted here and
// looked up by the worker.
evidence::EvidenceDates formattedDates(const evidence::EvidenceDocument& doc)
{
    struct Texts {
        QString dayShort, dayLong, time;
    };
    // Filled here in full and only read afterwards, so the worker can use it without a lock.
    auto table = std::make_shared<std::map<QDateTime, Texts>>();
    const evidence::EvidenceDates ui = EvidenceReviewPage::dates();
    // A date that occurs in several rows simply overwrites its entry with the same texts.
    auto add = [&](const QDateTime& d) { (*table)[d] = {ui.dayShort(d), ui.dayLong(d), ui.time(d)}; };
    for (const evidence::EvidencePdfRow& row : doc.rows)
        if (row.date)
            add(*row.date);
    // The document's own day is entered as noon, and a lookup has to ask for that same moment to
    // find it.
    add(QDateTime(doc.today, QTime(12, 0)));
    // One lookup serves the three formats; the member pointer chooses the text. A date that was
    // not entered gives an empty string.
    auto look = [table](QString Texts::*field) {
        return [table, field](const QDateTime& d) {
            const auto it = table->find(d);
            return it == table->end() ? QString() : it->second.*field;
        };
    };
    return {look(&Texts::dayShort), look(&Texts::dayLong), look(&Texts::time)};
}

}

// Gathers what the worker needs on the UI thread, writes the file in the background and returns to
// the UI thread to change the state.
void EvidenceBuilder::writePdf(std::vector<std::optional<QByteArray>> captures,
                               const std::vector<assistant::EvidenceItem>& kept, const QString& path,
                               std::function<void(bool, const QString&)> then)
{
    // A copy and not a reference, so the worker has its own texts.
    const l10n::AppLocalizations t = l10n::tr();
    // Shared and constant: the worker keeps the document alive for as long as it needs it, and
    // neither side can change it.
    auto doc = std::make_shared<const evidence::EvidenceDocument>(
        evidence::evidenceDocument(_state, kept, std::move(captures), t.evidenceMe()));
    const evidence::EvidenceDates dates = formattedDates(*doc);
    // Captures no `this`, so the work does not depend on the builder still being there.
    QFuture<std::pair<bool, QString>> work = QtConcurrent::run(&platform::backgroundPool(), [doc, t, dates, path] {
        QString error;
        bool written = false;
        try {
            // The fonts' faces sit in the cache of the thread that reads them: made and released on
            // this one, never freed under another thread's cache.
            const auto theme = exports::PdfFontTheme::load();
            written = evidence::writeEvidencePdf(path, *doc, t, dates, theme.get(), &error);
            if (!written)
                error = Failure::failedWrite(lcEvidence(), "writing the evidence PDF", path, error).text;
        } catch (...) {
            // An exception becomes an error text like that of a failed write, so the UI side has
            // one kind of result to handle.
            error = Failure::caught(lcEvidence(), "writing the evidence PDF").text;
        }
        return std::make_pair(written, error);
    });
    thenOnUi(std::move(work), this, [path, then = std::move(then)](EvidenceBuilder& self,
                                                                          const std::pair<bool, QString>& result) {
        const auto& [written, error] = result;
        if (written) {
            // Set before the refresh, which takes the file name for the last page from it.
            self._state.savedPath = path;
            self._state.step = EvidenceStep::Done;
        } else {
            // Back to the review, with the reason; nothing is left under the chosen name.
            self._buildError = error.isEmpty() ? QStringLiteral("?") : error;
            self._state.step = EvidenceStep::Review;
        }
        self.refresh();
        if (then)
            then(written, error);
    });
}

}
