/*
 * Asks for a folder or a save path through Qt's file dialog and hands the answer to a callback.
 * Both requests set up a dialog and pass it to finish(), which opens it and returns at once. One
 * shared instance serves all callers of current() unless a replacement is set, so the last chosen
 * folder carries over between them.
 */
#include "widgets/FileDialogs.h"

#include "platform/DialogStartFolder.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tw {

namespace {

class SystemFileDialogs final : public FileDialogs {
public:
    void pickFolder(QWidget* parent, const QString& confirm, Done done) override
    {
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, confirm);
        // Folder exports hold media.
        dialog->setDirectory(dialogStartFolder(_lastFolder, DialogContent::Picture));
        finish(dialog, std::move(done), true);
    }

    void saveFile(QWidget* parent, const QString& suggestedName, const QString& confirm, Done done,
                  const std::optional<FileType>& type) override
    {
        auto* dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Only the extension matters when a type is given, so a made-up name carries it: "json"
        // becomes "x.json".
        const QString kindName = type ? QStringLiteral("x.") + type->extension : suggestedName;
        dialog->setDirectory(dialogStartFolder(_lastFolder, dialogContentOf(kindName)));
        if (type)
            dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(type->label, type->extension));
        dialog->selectFile(suggestedName);
        if (!confirm.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, confirm);
        finish(dialog, std::move(done), false);
    }

private:
    void finish(QFileDialog* dialog, Done done, bool folder)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog is the connection's context, so the handler goes away with it. Capturing
        // `this` relies on the instance outliving the dialog, which the static one in current()
        // does.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [this, dialog, done, folder](int result) {
            const QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty()) {
                // A picked folder is kept itself, a saved file gives the folder around it:
                // "/a/b/c.txt" leaves "/a/b". Cancelling keeps the earlier value.
                _lastFolder = folder ? files.first() : QFileInfo(files.first()).absolutePath();
                done(files.first());
            } else {
                done(std::nullopt);
            }
        });
        dialog->open();
    }

    // The folder of the last choice in this run, where the next dialog opens.
    QString _lastFolder;
};

// Not owned: whoever sets it must reset it before destroying the object.
FileDialogs* replaced = nullptr;

}

FileDialogs& FileDialogs::current()
{
    static SystemFileDialogs system;
    return replaced ? *replaced : system;
}

void FileDialogs::setCurrent(FileDialogs* dialogs)
{
    replaced = dialogs;
}

}
