/*
 * Builds a small modal question, with a title, a body that derived dialogs can fill, and two
 * buttons, and reports the outcome when its overlay closes. Both buttons just close the overlay;
 * confirming first sets a flag. The callback hangs on the overlay's closed signal and reads that
 * flag, so every way of closing ends in the same place.
 */
#include "screens/assistant/ChoiceDialog.h"

#include "l10n/Catalog.h"
#include "widgets/DialogParts.h"
#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/OverlayHost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::assistant {

ChoiceDialog* ChoiceDialog::confirm(OverlayHost* host, const QString& title, const QString& text,
                                    const QString& confirmLabel, std::function<void(bool)> done)
{
    const l10n::AppLocalizations& t = l10n::tr();
    auto* dialog = new ChoiceDialog(title, t.assistantCancel(), confirmLabel, 420);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->body()->addWidget(plainLabel(text, appFont(14), Theme::instance().colors().textSecondary));
    dialog->present(host, std::move(done));
    return dialog;
}

ChoiceDialog::ChoiceDialog(const QString& title, const QString& cancelLabel, const QString& acceptLabel, int width)
    : _body(new QVBoxLayout)
    , _cancel(textButton(cancelLabel))
    , _accept(filledButton(acceptLabel))
    , _width(width)
{
    _cancel->setObjectName(QStringLiteral("choiceCancel"));
    _accept->setObjectName(QStringLiteral("choiceAccept"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    QLabel* heading = plainLabel(title, appFont(18, QFont::Bold), Theme::instance().colors().textPrimary);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(heading);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(12);
    layout->addLayout(_body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_accept);
    layout->addLayout(buttons);
    // The content is 48 narrower than the overlay given to fixedWidthDialog: a width of 420 leaves
    // 372.
    setFixedWidth(width - 48);
    connect(_cancel, &QPushButton::clicked, this, [this] { closeOverlayOf(this); });
    connect(_accept, &QPushButton::clicked, this, [this] {
        // Set before closing, because the closed handler reads it; the other order could report a
        // refusal.
        _accepted = true;
        closeOverlayOf(this);
    });
}

void ChoiceDialog::present(OverlayHost* host, std::function<void(bool)> done)
{
    Overlay* overlay = host->open(this, fixedWidthDialog(_width));
    // The flag starts false, so a close that did not come from the confirm button reports false.
    // An empty callback is skipped.
    connect(overlay, &Overlay::closed, overlay, [this, done = std::move(done)] {
        if (done)
            done(_accepted);
    });
}

}
