/*
 * Opens an address through the desktop and, where that fails, shows it in a dialog to copy by
 * hand. `openUrl` is the way in: it tries the desktop first and falls back to the dialog if there
 * is a host to show it on. The caller's `done` gets its answer at once or when the dialog closes.
 */
#include "screens/home/OpenUrlDialog.h"

#include "errors/Failure.h"
#include "platform/Log.h"
#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "platform/Desktop.h"
#include "widgets/Buttons.h"
#include "widgets/ElidedLabel.h"
#include "widgets/OverlayHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tw {

OpenUrlDialog* OpenUrlDialog::open(OverlayHost* host, Desktop& desktop, const QString& address,
                                   std::function<void()> closed)
{
    auto* dialog = new OpenUrlDialog(desktop, address);
    OverlayOptions options;
    // 440 is the fixed width set in the constructor; the two must change together.
    options.maxWidth = 440 + 48;
    Overlay* overlay = host->open(dialog, options);
    // Tied to the overlay and not to the close button, so that closing it in another way is
    // reported too.
    QObject::connect(overlay, &Overlay::closed, overlay, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    QObject::connect(dialog->_close, &QPushButton::clicked, overlay, &Overlay::close);
    return dialog;
}

OpenUrlDialog::OpenUrlDialog(Desktop& desktop, QString address)
    : _desktop(desktop)
    , _address(std::move(address))
    , _copy(textButton(l10n::tr().homeOpenUrlCopy()))
    , _close(filledButton(l10n::tr().homeClose()))
{
    setObjectName(QStringLiteral("openUrlDialog"));
    setFixedWidth(440);
    auto* title = new ElidedLabel(l10n::tr().homeOpenUrlTitle());
    title->setTextFont(appFont(17, QFont::Bold));
    title->setMaxLines(2);
    auto* text = new QLabel(_address);
    text->setObjectName(QStringLiteral("openUrlAddress"));
    // The address is shown letter for letter and never read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(appFont(13));
    _copy->setObjectName(QStringLiteral("openUrlCopy"));
    _close->setObjectName(QStringLiteral("openUrlClose"));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(_copy);
    actions->addWidget(_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(actions);
    // Copying leaves the dialog open, so the user still sees the address.
    connect(_copy, &QPushButton::clicked, this, [this] { _desktop.copyText(_address); });
}

void openUrl(OverlayHost* host, Desktop& desktop, const QString& address, std::function<void(bool)> done)
{
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    bool opened = false;
    try {
        // The desktop is asked last, only for a valid address with a scheme. `example.org/x`
        // parses as a relative address without one and goes to the dialog.
        opened = url.isValid() && !url.scheme().isEmpty() && desktop.openUrl(url);
    } catch (...) {
        // `opened` is still false after an exception, so it leads to the same fallback as a
        // refusal.
        Failure::caught(lcDesktop(), "opening an address");
    }
    if (opened || !host) {
        if (done)
            done(opened);
        return;
    }
    // `done` waits for the dialog to close and then hears false, even if the address was copied,
    // since no page was opened.
    OpenUrlDialog::open(host, desktop, address, [done] {
        if (done)
            done(false);
    });
}

}
