#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace tw::platform {

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& p)
{
#ifdef Q_OS_WIN
    return fs::path(p.toStdWString());
#else
    return fs::path(QFile::encodeName(p).toStdString());
#endif
}

// Component-wise: "/a/bc" is not inside "/a/b".
bool below(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end())
            break; // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

}

RegularFilesInside::RegularFilesInside(const QString& folder)
{
    std::error_code ec;
    _folder = fs::canonical(fsPath(folder), ec);
    if (ec)
        _folder.clear();
}

bool RegularFilesInside::accepts(const QString& path)
{
    if (_folder.empty())
        return false;
    std::error_code ec;
    const fs::path file = fsPath(path);
    if (fs::symlink_status(file, ec).type() != fs::file_type::regular || ec)
        return false;
    // The file itself is no link, so resolving its folder resolves every link on the way to it.
    return isInside(QFileInfo(path).absolutePath());
}

bool RegularFilesInside::isInside(const QString& parent)
{
    const auto known = _parents.constFind(parent);
    if (known != _parents.constEnd())
        return *known;
    std::error_code ec;
    const fs::path real = fs::canonical(fsPath(parent), ec);
    const bool inside = !ec && below(real, _folder);
    _parents.insert(parent, inside);
    return inside;
}

bool RegularFilesInside::acceptedIn(const QString& folder, const std::function<void(const QString& name)>& accepted)
{
    if (_folder.empty())
        return true;
    std::error_code ec;
    fs::directory_iterator it(fsPath(folder), ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    if (!isInside(QFileInfo(folder).absoluteFilePath()))
        return true;
    // The listing's own file type is used where it has one: no check per entry (the entry's
    // symlink_status() would look the file up again).
    std::error_code listing;
    for (; it != fs::directory_iterator(); it.increment(listing)) {
        if (it->is_symlink(ec) || ec || !it->is_regular_file(ec) || ec)
            continue;
#ifdef Q_OS_WIN
        accepted(QString::fromStdWString(it->path().filename().native()));
#else
        accepted(QFile::decodeName(it->path().filename().native().c_str()));
#endif
    }
    return !listing;
}

bool isRegularFileInside(const QString& path, const QString& folder)
{
    return RegularFilesInside(folder).accepts(path);
}

}
