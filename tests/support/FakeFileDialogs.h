#pragma once

#include "widgets/FileDialogs.h"

#include <QStringList>

namespace tw::test {

// Dialogs in place of the system's while it lives: they keep what they were asked and answer at
// once with `folder` or `file` (none: cancelled), or keep the save dialog's answer for later when
// `holdSave` is set.
class FakeFileDialogs : public FileDialogs {
public:
    FakeFileDialogs() { setCurrent(this); }
    ~FakeFileDialogs() override { setCurrent(nullptr); }

    void pickFolder(QWidget*, const QString& confirm, Done done) override
    {
        confirms << confirm;
        done(folder);
    }
    void saveFile(QWidget*, const QString& suggested, const QString& confirm, Done done,
                  const std::optional<FileType>& type) override
    {
        suggestions << suggested;
        confirms << confirm;
        types << (type ? QStringLiteral("%1 (*.%2)").arg(type->label, type->extension) : QString());
        if (holdSave)
            held = std::move(done);
        else
            done(file);
    }

    std::optional<QString> folder;
    std::optional<QString> file;
    bool holdSave = false;
    Done held;
    QStringList suggestions;
    QStringList confirms;
    QStringList types;
};

}
