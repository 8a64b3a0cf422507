#pragma once

#include "widgets/FileDialogs.h"

#include <QStringList>

namespace tw::test {

// Answers the folder picker and the save dialog at once with the paths set, and records what was
// asked. Installed while it lives. Header-only: only suites that link the interface use it.
class FakeFileDialogs : public FileDialogs {
public:
    FakeFileDialogs() { setCurrent(this); }
    ~FakeFileDialogs() override { setCurrent(nullptr); }
    void pickFolder(QWidget*, const QString& confirm, Done done) override
    {
        confirms << confirm;
        done(folder);
    }
    void saveFile(QWidget*, const QString& suggested, const QString& confirm, Done done) override
    {
        suggestions << suggested;
        confirms << confirm;
        done(file);
    }
    std::optional<QString> folder;
    std::optional<QString> file;
    QStringList suggestions;
    QStringList confirms;
};

}
