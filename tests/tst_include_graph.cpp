#include <QDir>
#include <functional>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Which top folders of app/ each top folder includes from.
QMap<QString, QSet<QString>> folderIncludes()
{
    const QDir app(QStringLiteral(TW_SOURCE_DIR "/app"));
    const QSet<QString> folders = [&] {
        const QStringList names = app.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(names.begin(), names.end());
    }();
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s+"([^/"]+)/)"),
                                            QRegularExpression::MultilineOption);
    QMap<QString, QSet<QString>> edges;
    QDirIterator it(app.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString folder = app.relativeFilePath(file).section(u'/', 0, 0);
        if (!folders.contains(folder))
            continue;  // the module's own top files
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (target != folder && folders.contains(target))
                edges[folder].insert(target);
        }
    }
    return edges;
}

// A cycle of folders, or empty.
QStringList findCycle(const QMap<QString, QSet<QString>>& edges)
{
    QMap<QString, int> state;  // 1: on the path, 2: done
    QStringList path;
    std::function<bool(const QString&)> visit = [&](const QString& n) {
        state[n] = 1;
        path << n;
        QStringList next(edges.value(n).begin(), edges.value(n).end());
        next.sort();
        for (const QString& d : next) {
            if (state.value(d) == 1) {
                path = path.mid(path.indexOf(d)) << d;
                return true;
            }
            if (state.value(d) == 0 && visit(d))
                return true;
        }
        path.removeLast();
        state[n] = 2;
        return false;
    };
    for (auto it = edges.keyBegin(); it != edges.keyEnd(); ++it)
        if (state.value(*it) == 0 && visit(*it))
            return path;
    return {};
}

}

class TestIncludeGraph : public QObject {
    Q_OBJECT
private slots:
    void foldersIncludeOneAnotherWithoutCycles()
    {
        const auto edges = folderIncludes();
        QVERIFY(edges.contains(QStringLiteral("parsers")));
        const QStringList cycle = findCycle(edges);
        QVERIFY2(cycle.isEmpty(), qPrintable(cycle.join(QStringLiteral(" -> "))));
    }

    void theCoreIncludesNoScreenOrWidget()
    {
        const auto edges = folderIncludes();
        const QStringList core = QStringLiteral(TW_CORE_FOLDERS).split(u',');
        for (const QString& folder : core)
            for (const QString& ui : {QStringLiteral("screens"), QStringLiteral("widgets"), QStringLiteral("theme")})
                QVERIFY2(!edges.value(folder).contains(ui), qPrintable(folder + QStringLiteral(" includes ") + ui));
    }
};

QTEST_GUILESS_MAIN(TestIncludeGraph)
#include "tst_include_graph.moc"
