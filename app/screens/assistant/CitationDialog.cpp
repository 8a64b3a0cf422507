/*
 * Shows one cited message among its neighbours in a scrolling column, with a button that leads to
 * its day when it has a date. The entry point checks that the number exists before building
 * anything, and the constructor relies on that check. The column scrolls while the title and the
 * buttons stay in place.
 */
#include "screens/assistant/CitationDialog.h"

#include "l10n/Catalog.h"
#include "screens/assistant/CitedBubble.h"
#include "widgets/DialogParts.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/OverlayHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw::assistant {

namespace {
constexpr int kWidth = 520;
}

CitationDialog* CitationDialog::show(OverlayHost* host, const CitedMessages& cited, int number,
                                     std::function<void(const QDateTime&)> onShowDay)
{
    // The constructor dereferences the result of findCited for this number, so a number without a
    // message must stop here.
    if (!host || !findCited(cited, number))
        return nullptr;
    auto* dialog = new CitationDialog(host, cited, number, std::move(onShowDay));
    OverlayOptions options = fixedWidthDialog(kWidth);
    // Long messages scroll inside the dialog instead of outgrowing the window: a surface 1000 high
    // allows 860.
    options.maxHeight = int(host->surface()->height() * 0.86);
    host->open(dialog, options);
    return dialog;
}

CitationDialog::CitationDialog(OverlayHost* host, const CitedMessages& cited, int number,
                               std::function<void(const QDateTime&)> onShowDay)
{
    setObjectName(QStringLiteral("citationDialog"));
    const l10n::AppLocalizations& t = l10n::tr();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(titleBlock(QStringLiteral("format_quote"), t.assistantCitationTitle(number)));

    auto* column = new QWidget;
    auto* bubbles = new QVBoxLayout(column);
    bubbles->setContentsMargins(0, 0, 0, 0);
    bubbles->setSpacing(8);
    // Numbers that have no message are skipped, so the ends need no special case: for number 1 the
    // loop tries -1 to 3 and keeps those that exist.
    for (int i = number - 2; i <= number + 2; ++i)
        if (const CitedMessage* m = findCited(cited, i)) {
            bubbles->addWidget(new CitedBubble(*m, i == number));
            _shown.push_back(i);
        }
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // a container: its controls are the stops
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    column->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Without a readable date no day button is made, and showDayButton() stays null.
    const std::optional<QDateTime> day = citedDateTime(*findCited(cited, number));
    QPointer<OverlayHost> guard(host);
    if (day) {
        _showDay = textButton(t.assistantCitationShowDay());
        _showDay->setObjectName(QStringLiteral("citationShowDay"));
        // The handler works on its own copies of the day and the callback. When the host is gone
        // there is nothing to close, but the callback still runs.
        connect(_showDay, &QPushButton::clicked, this, [guard, day = *day, onShowDay] {
            if (guard)
                guard->closeDownTo(0);
            if (onShowDay)
                onShowDay(day);
        });
        buttons->addWidget(_showDay);
    }
    _close = filledButton(t.commonClose());
    _close->setObjectName(QStringLiteral("citationClose"));
    connect(_close, &QPushButton::clicked, this, [this] { closeOverlayOf(this); });
    buttons->addWidget(_close);
    layout->addLayout(buttons);
    setFixedWidth(kWidth - 48);
}

}
