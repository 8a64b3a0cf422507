/*
 * Carries out desktop requests through Qt. Opening a link and copying text finish within the call,
 * while pickFolder() returns at once and reports later through its callback.
 */
#include "widgets/SystemDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>

namespace tw {

bool SystemDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void SystemDesktop::copyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void SystemDesktop::pickFolder(const QString& confirmText, const QString& initial,
                               std::function<void(std::optional<QString>)> done)
{
    // Not modal through exec(): no nested event loop re-enters the poll while the picker is open.
    auto* dialog = new QFileDialog(QApplication::activeWindow(), QString(), initial);
    // Nobody keeps the pointer; the dialog deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Shared by both handlers, because finished also follows a successful choice. fileSelected
    // comes first and sets the flag, so a choice reports the folder once and a cancel reports
    // nullopt.
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, chosen](const QString& folder) {
        *chosen = true;
        done(folder);
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [done, chosen](int) {
        if (!*chosen)
            done(std::nullopt);
    });
    // Returns immediately, so whatever the callback captures must still be valid when the user
    // answers.
    dialog->open();
}

SystemDesktop& SystemDesktop::instance()
{
    static SystemDesktop desktop;
    return desktop;
}

}
