/*
 * Implements the state shared by the password dialogs: working or idle, an optional error, and
 * whether the dialog has ended. Each setter stores its value and calls the virtual refresh, which
 * derives the controls from that state. A dialog ends once, either through end() after a choice or
 * through the overlay's closed signal, which leads to declined().
 */
#include "screens/home/PasswordDialog.h"

#include "widgets/DialogParts.h"
#include "widgets/Notice.h"
#include "widgets/ElidedLabel.h"
#include "widgets/OverlayHost.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

PasswordDialog::PasswordDialog(const Frame& frame)
    : _column(new QVBoxLayout(this))
    , _password(new QLineEdit)
    , _errorNotice(new Notice(QStringLiteral("error_outline"), QString(), true))
    , _cancel(frame.cancel)
    , _primary(frame.primary)
{
    setObjectName(frame.name + QStringLiteral("Dialog"));
    setFixedWidth(frame.width);
    _password->setObjectName(frame.name + QStringLiteral("Password"));
    makePasswordField(_password, frame.passwordHint);
    _cancel->setObjectName(frame.name + QStringLiteral("Cancel"));
    _primary->setObjectName(frame.primaryName);
    _errorNotice->hide();

    _column->setContentsMargins(0, 0, 0, 0);
    _column->addLayout(dialogTitleRow(frame.icon, frame.iconColour, frame.title));

    // The overlay is known only after showOver, so the pointer is checked; closing it here ends in
    // declined().
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_working && _overlay)
            _overlay->close();
    });
}

void PasswordDialog::addActions(int space)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(_cancel);
    actions->addWidget(_primary);
    _column->addSpacing(space);
    _column->addLayout(actions);
}

// Call this once per dialog, because each call adds further connections and the action would then
// run several times per press.
void PasswordDialog::setPasswordAction(std::function<void()> action)
{
    _primaryNeedsPassword = true;
    connect(_password, &QLineEdit::textChanged, this, &PasswordDialog::refresh);
    connect(_password, &QLineEdit::returnPressed, this, action);
    connect(_primary, &QPushButton::clicked, this, action);
}

void PasswordDialog::setProgressParts(QWidget* working, QWidget* idleHint)
{
    _workingPart = working;
    _idleHint = idleHint;
}

// Call this after the subclass is fully constructed: the tab order needs the finished column, and
// the virtual refresh must reach the subclass.
void PasswordDialog::showOver(OverlayHost* host, bool barrierDismissible, QWidget* initialFocus)
{
    OverlayOptions options;
    options.barrierDismissible = barrierDismissible;
    // Leaves 48 pixels beyond the dialog's fixed width, so a 440 pixel dialog gives 488.
    options.maxWidth = width() + 48;
    orderTabsByLayout(this);
    _overlay = host->open(this, options);
    // end() sets _ended before it closes the overlay, so an accepted dialog is not reported as
    // declined too.
    connect(_overlay.data(), &Overlay::closed, this, [this] {
        if (!_ended) {
            _ended = true;
            _password->clear();
            declined();
        }
    });
    if (initialFocus)
        initialFocus->setFocus(Qt::OtherFocusReason);
    refresh();
}

// Overrides call this version first and then adjust their own controls.
void PasswordDialog::refresh()
{
    _password->setEnabled(!_working);
    _cancel->setEnabled(!_working);
    _errorNotice->setVisible(!_working && _error);
    if (_error)
        _errorNotice->textLabel()->setText(*_error);
    if (_workingPart)
        _workingPart->setVisible(_working);
    if (_idleHint)
        _idleHint->setVisible(!_working && !_error);
    if (_primaryNeedsPassword)
        _primary->setEnabled(!_working && !_password->text().isEmpty());
    if (_overlay)
        _overlay->setDismissible(!_working);
}

void PasswordDialog::setWorking(bool working)
{
    _working = working;
    // New work drops the old error; going idle keeps the error as it is.
    if (working)
        _error.reset();
    refresh();
}

void PasswordDialog::setError(std::optional<QString> error)
{
    _error = std::move(error);
    refresh();
}

bool PasswordDialog::errorShown() const
{
    return !_errorNotice->isHidden();
}

// Without a guard the confirmation goes ahead.
bool PasswordDialog::confirmationAllowed()
{
    if (const std::optional<QString> reason = _guard ? _guard() : std::nullopt) {
        setError(reason);
        return false;
    }
    return true;
}

bool PasswordDialog::end()
{
    if (_ended)
        return false;
    // Set before clearing and closing, since both emit signals that can run handlers of this
    // dialog.
    _ended = true;
    _password->clear();
    if (_overlay && !_overlay->isClosing())
        _overlay->close();
    return true;
}

void PasswordDialog::selectPassword()
{
    // A disabled or invisible field cannot take the focus, so call this after setWorking(false).
    if (!_password->isEnabled() || !_password->isVisible())
        return;
    _password->setFocus(Qt::OtherFocusReason);
    _password->selectAll();
}

}
