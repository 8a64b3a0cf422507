/*
 * Shows a device's details in an overlay while they load in the background. open() places the
 * dialog in the host and starts the load; until it finishes, the body is a progress ring. The
 * result ends up in either _details or _error, and showBody() then swaps the ring for cards or an
 * error line and emits shown(). There is one load per dialog, so the body changes only once.
 */
#include "screens/home/DetailsDialog.h"

#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "widgets/ProgressRing.h"
#include "widgets/Divider.h"
#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/IconTile.h"
#include "widgets/KeyValueRow.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/Meter.h"
#include "widgets/Notice.h"
#include "widgets/OverlayHost.h"
#include "widgets/Panel.h"
#include "widgets/PhoneGlyph.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 640;
constexpr int kHeaderHeight = 80;

}

DetailsDialog* DetailsDialog::open(OverlayHost* host, const QString& udid, const QString& name, Load load)
{
    auto* dialog = new DetailsDialog(name);
    OverlayOptions options;
    options.maxWidth = kWidth;
    options.maxHeight = kHeight;
    options.padding = QMargins(20, 18, 20, 18);
    // The overlay is stored before loading starts. The close button works through this pointer,
    // which turns null by itself once the overlay is destroyed.
    dialog->_overlay = host->open(dialog, options);
    dialog->load(udid, load);
    return dialog;
}

DetailsDialog::DetailsDialog(const QString& name)
    : _close(new QToolButton)
    , _bodyLayout(new QVBoxLayout)
{
    setObjectName(QStringLiteral("detailsDialog"));
    // The overlay's maximum width less its left and right padding of 20 each: 500 - 40 = 460.
    setFixedWidth(kWidth - 40);
    const l10n::AppLocalizations& t = l10n::tr();
    auto* title = new ElidedLabel(name);
    title->setTextFont(appFont(17, QFont::Bold));
    auto* subtitle = new ElidedLabel(t.detailsSubtitle());
    subtitle->setTextFont(appFont(12.5));
    subtitle->setColor(&AppColors::textSecondary);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    _close->setObjectName(QStringLiteral("detailsClose"));
    _close->setAutoRaise(true);
    _close->setIcon(glyphIcon(QStringLiteral("close"), 20, Theme::instance().colors().textSecondary));
    _close->setIconSize(QSize(20, 20));
    _close->setToolTip(t.detailsClose());
    connect(_close, &QToolButton::clicked, this, [this] {
        if (_overlay)
            _overlay->close();
    });
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new PhoneGlyph(40, true));
    header->addLayout(texts, 1);
    header->addWidget(_close, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addWidget(new Divider);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_bodyLayout, 1);

    auto* ring = new QWidget;
    ring->setFixedHeight(140);
    auto* ringLayout = new QHBoxLayout(ring);
    ringLayout->addWidget(new report::ProgressRing(28, Theme::instance().colors().accent), 0, Qt::AlignCenter);
    // showBody() replaces whatever _body points to, so the placeholder has to be registered here
    // as well as added to the layout.
    _body = ring;
    _bodyLayout->addWidget(ring);
}

void DetailsDialog::load(const QString& udid, const Load& load)
{
    QFuture<device::DeviceDetails> future;
    try {
        future = load(udid);
    } catch (...) {
        // A loader that throws before it returns a future is turned into a failed future, so both
        // kinds of failure reach the same handler below.
        future = QtFuture::makeExceptionalFuture<device::DeviceDetails>(std::current_exception());
    }
    // Owned by the dialog: closing it drops a late result.
    auto* watcher = new QFutureWatcher<device::DeviceDetails>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // The watcher is the sender of the signal being handled, so it may only be deleted later.
        watcher->deleteLater();
        try {
            // result() rethrows an exception stored in the future, which leads to the catch below.
            // Either _details or _error is set afterwards, and showBody() depends on that.
            _details = watcher->future().result();
        } catch (...) {
            _error = Failure::caught(lcDevice(), "reading the device details").text;
        }
        showBody();
    });
    // Set only after the connection, so that the end of a future that has already finished is not
    // missed. The watcher reports through the event loop, which lets the caller of open() connect
    // to shown() in time.
    watcher->setFuture(future);
}

void DetailsDialog::keyPressEvent(QKeyEvent* event)
{
    // The body is a scroll area only once details are shown. For the ring and the error line the
    // cast gives null, and the key takes the default path.
    auto* scroll = qobject_cast<QScrollArea*>(_body);
    const QScrollBar::SliderAction action = event->key() == Qt::Key_PageDown ? QScrollBar::SliderPageStepAdd
                                            : event->key() == Qt::Key_PageUp ? QScrollBar::SliderPageStepSub
                                            : event->key() == Qt::Key_End    ? QScrollBar::SliderToMaximum
                                            : event->key() == Qt::Key_Home   ? QScrollBar::SliderToMinimum
                                                                             : QScrollBar::SliderNoAction;
    // Keys with a modifier, such as Ctrl+End, are left alone too. The base class ignores them, so
    // they travel on to the parent widget.
    if (!scroll || action == QScrollBar::SliderNoAction || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    scroll->verticalScrollBar()->triggerAction(action);
}

QString DetailsDialog::bodyName() const
{
    if (_error)
        return QStringLiteral("error");
    return _details ? QStringLiteral("details") : QStringLiteral("loading");
}

// Compares the raw label from the device data, not the translated one that card() displays, so the
// language of the interface has no effect. "85 %" gives 85, while "85.5%" or a text without a
// number gives nothing. The first row with this label decides; later ones are not tried.
std::optional<int> DetailsDialog::batteryLevel(const device::DetailSection& battery)
{
    for (const device::DetailRow& row : battery) {
        if (row.label != QLatin1String("Niveau"))
            continue;
        QString text = row.value;
        text.remove(QLatin1Char('%'));
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    return std::nullopt;
}

QWidget* DetailsDialog::card(const QString& icon, QRgb color, const QString& title, const device::DetailSection& rows,
                             bool battery)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("detailsCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconTile(icon, QColor::fromRgba(color), 22));
    auto* caption = new ElidedLabel(title);
    caption->setTextFont(appFont(13, QFont::DemiBold));
    head->addWidget(caption, 1);
    layout->addLayout(head);

    auto* panelContent = new QWidget;
    auto* rowsLayout = new QVBoxLayout(panelContent);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    if (battery) {
        // Without a readable level the meter is left out and the card shows just its rows.
        if (const std::optional<int> n = batteryLevel(rows)) {
            auto* levelRow = new QHBoxLayout;
            levelRow->setContentsMargins(0, 10, 0, 4);
            levelRow->setSpacing(10);
            // 21 still has the success colour; 20 and below have the danger colour.
            const QColor tone = *n > 20 ? Theme::instance().colors().success : Theme::instance().colors().danger;
            // The division must be in floating point: 85 / 100.0 is 0.85, whereas integers would
            // give 0 for every level below 100.
            auto* meter = new Meter(*n / 100.0, tone, 8);
            meter->setObjectName(QStringLiteral("batteryMeter"));
            levelRow->addWidget(meter, 1);
            auto* level = new ElidedLabel(l10n::tr().detailsBatteryLevel(*n));
            level->setTextFont(appFont(13, QFont::Bold));
            levelRow->addWidget(level);
            rowsLayout->addLayout(levelRow);
        }
    }
    // All rows are listed, including the one the meter was read from.
    for (qsizetype i = 0; i < rows.size(); ++i)
        rowsLayout->addWidget(
            new KeyValueRow(device::deviceFieldLabel(rows[i].label), rows[i].value, i == rows.size() - 1));
    layout->addWidget(new Panel(panelContent, QMargins(14, 2, 14, 2)));
    return card;
}

// Must run only after the load has ended: without an error, _details is dereferenced unchecked.
void DetailsDialog::showBody()
{
    const l10n::AppLocalizations& t = l10n::tr();
    QWidget* body = nullptr;
    if (_error) {
        auto* line = new ElidedLabel(t.detailsError(*_error));
        line->setObjectName(QStringLiteral("detailsErrorLine"));
        line->setTextFont(appFont(13));
        line->setColor(&AppColors::danger);
        line->setMaxLines(0);
        body = line;
    } else {
        const device::DeviceDetails& d = *_details;
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 6, 4);
        layout->setSpacing(0);
        // The notice stands in when all four sections are empty. Otherwise an empty section is
        // simply skipped, so no card appears without rows.
        if (d.battery.isEmpty() && d.storage.isEmpty() && d.hardware.isEmpty() && d.system.isEmpty())
            layout->addWidget(new Notice(QStringLiteral("info_outline"), t.detailsNoInfo()));
        if (!d.battery.isEmpty())
            layout->addWidget(card(QStringLiteral("battery_full"), 0xFF34C759, t.detailsBattery(), d.battery, true));
        if (!d.storage.isEmpty())
            layout->addWidget(card(QStringLiteral("storage"), 0xFF8E8E93, t.detailsStorage(), d.storage, false));
        if (!d.hardware.isEmpty())
            layout->addWidget(card(QStringLiteral("memory"), 0xFF5856D6, t.detailsHardware(), d.hardware, false));
        if (!d.system.isEmpty())
            layout->addWidget(card(QStringLiteral("settings"), 0xFF8E8E93, t.detailsSystem(), d.system, false));
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("detailsScroll"));
        makeScrollStop(scroll);  // only text to read: the keyboard scrolls it
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(column);
        scroll->viewport()->setAutoFillBackground(false);
        // This has to follow setWidget(), which turns the column's background filling on. With
        // both fills off, the overlay's own surface shows through.
        column->setAutoFillBackground(false);
        // Read after the cards are added, so the hint covers them. The limit is 640 - 80 - 60 =
        // 500: a column 300 high asks for 300, while one of 900 asks for 500 and scrolls.
        scroll->setMinimumHeight(qMin(column->sizeHint().height(), kHeight - kHeaderHeight - 60));
        body = scroll;
    }
    // replaceWidget() hands back the layout item of the old widget, which the caller owns, so the
    // delete frees that item only. The old widget itself goes with deleteLater() on the next line.
    delete _bodyLayout->replaceWidget(_body, body);
    _body->deleteLater();
    _body = body;
    // Emitted last, so that a receiver already finds the new widget in body() and the final state
    // in bodyName().
    emit shown();
}

}
