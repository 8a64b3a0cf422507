#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QStandardPaths>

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
        finish(dialog, std::move(done));
    }

    void saveFile(QWidget* parent, const QString& suggestedName, const QString& confirm, Done done,
                  const std::optional<FileType>& type) override
    {
        auto* dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        if (type)
            dialog->setNameFilter(QStringLiteral("%1 (*.%2)").arg(type->label, type->extension));
        dialog->selectFile(suggestedName);
        if (!confirm.isEmpty())
            dialog->setLabelText(QFileDialog::Accept, confirm);
        finish(dialog, std::move(done));
    }

private:
    static void finish(QFileDialog* dialog, Done done)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            if (result == QDialog::Accepted && !files.isEmpty())
                done(files.first());
            else
                done(std::nullopt);
        });
        dialog->open();
    }
};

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
