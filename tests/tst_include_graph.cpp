#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

const QString kTop = QStringLiteral("(top of app)");

// The node a file belongs to: the top of app/, the top of screens/, each folder under screens/, or a
// top folder of app/.
QString nodeOf(const QString& relativePath)
{
    const QStringList parts = relativePath.split(u'/');
    if (parts.size() == 1)
        return kTop;
    if (parts.first() == QLatin1String("screens"))
        return parts.size() == 2 ? parts.first() : parts.first() + u'/' + parts.at(1);
    return parts.first();
}

// Which nodes each node includes from. A quoted include is looked up beside the including file first,
// then from app/; one in angle brackets from app/ only. One that names no file there (a system or
// generated header) is not an edge.
QMap<QString, QSet<QString>> nodeIncludes(const QString& appPath)
{
    const QDir app(appPath);
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*(?:\"([^\"]+)\"|<([^>]+)>)"),
                                            QRegularExpression::MultilineOption);
    QMap<QString, QSet<QString>> edges;
    QDirIterator it(app.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString node = nodeOf(app.relativeFilePath(file));
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const QDir beside = QFileInfo(file).dir();
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            const bool quoted = match.hasCaptured(1);
            const QString name = match.captured(quoted ? 1 : 2);
            QString target;
            if (quoted && QFileInfo::exists(beside.filePath(name)))
                target = app.relativeFilePath(QFileInfo(beside.filePath(name)).canonicalFilePath());
            else if (QFileInfo::exists(app.filePath(name)))
                target = QDir::cleanPath(name);
            else
                continue;
            const QString to = nodeOf(target);
            if (to != node)
                edges[node].insert(to);
        }
    }
    return edges;
}

// A cycle of nodes, or empty.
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

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}

class TestIncludeGraph : public QObject {
    Q_OBJECT
private slots:
    void foldersIncludeOneAnotherWithoutCycles()
    {
        const auto edges = nodeIncludes(QStringLiteral(TW_SOURCE_DIR "/app"));
        QVERIFY(edges.contains(QStringLiteral("parsers")));
        QVERIFY(edges.contains(kTop));
        QVERIFY(edges.contains(QStringLiteral("screens/home")));
        const QStringList cycle = findCycle(edges);
        QVERIFY2(cycle.isEmpty(), qPrintable(cycle.join(QStringLiteral(" -> "))));
    }

    void theCoreIncludesNoScreenOrWidget()
    {
        const auto edges = nodeIncludes(QStringLiteral(TW_SOURCE_DIR "/app"));
        const QStringList core = QStringLiteral(TW_CORE_FOLDERS).split(u',');
        for (const QString& folder : core)
            for (const QString& to : edges.value(folder)) {
                const bool ui = to == kTop || to == QLatin1String("widgets") || to == QLatin1String("theme")
                                || to == QLatin1String("screens") || to.startsWith(QLatin1String("screens/"));
                QVERIFY2(!ui, qPrintable(folder + QStringLiteral(" includes ") + to));
            }
    }

    // A stray include back from each kind of node closes a cycle the test reports, quoted or in angle
    // brackets.
    void aStrayIncludeBackIsACycle_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("stray");
        QTest::addColumn<bool>("angle");
        QTest::newRow("top and a screen folder") << "Root.cpp" << "screens/home/Home.h" << "Root.h" << false;
        QTest::newRow("two screen folders") << "screens/home/Home.cpp" << "screens/settings/Settings.h"
                                            << "screens/home/Home.h" << false;
        QTest::newRow("top of screens and a screen folder") << "screens/Report.cpp" << "screens/report/Rail.h"
                                                            << "screens/Report.h" << false;
        QTest::newRow("a screen folder and widgets") << "screens/home/Home.cpp" << "widgets/Ring.h"
                                                     << "screens/home/Home.h" << false;
        QTest::newRow("widgets and theme") << "widgets/Ring.cpp" << "theme/Theme.h" << "widgets/Ring.h" << false;
        QTest::newRow("two core folders") << "jobs/Job.cpp" << "device/Link.h" << "jobs/Job.h" << false;
        QTest::newRow("widgets back to a screen folder, <>") << "screens/home/Home.cpp" << "widgets/Ring.h"
                                                             << "screens/home/Home.h" << true;
        QTest::newRow("two core folders, <>") << "jobs/Job.cpp" << "device/Link.h" << "jobs/Job.h" << true;
        QTest::newRow("the top, <>") << "Root.cpp" << "screens/home/Home.h" << "Root.h" << true;
    }

    void aStrayIncludeBackIsACycle()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, stray);
        QFETCH(bool, angle);
        QTemporaryDir dir;
        const QString app = dir.filePath(QStringLiteral("app"));
        // `from` includes `to`; then `to` includes `stray`, a header beside `from` (at the top of
        // app/, by its bare name).
        writeFile(app + u'/' + from, "#include \"" + to.toUtf8() + "\"\n");
        writeFile(app + u'/' + stray, "#pragma once\n");
        QVERIFY(findCycle(nodeIncludes(app)).isEmpty());
        const QByteArray include = angle ? '<' + stray.toUtf8() + '>' : '"' + stray.toUtf8() + '"';
        writeFile(app + u'/' + to, "#pragma once\n#include " + include + "\n");
        const QStringList cycle = findCycle(nodeIncludes(app));
        QCOMPARE(cycle.size(), 3);
        QCOMPARE(QSet<QString>(cycle.begin(), cycle.end()),
                 (QSet<QString>{nodeOf(from), nodeOf(to)}));
    }

    // An include in angle brackets is looked up from app/ only: a header of the same name beside the
    // including file, or one outside app/, is not an edge.
    void anAngleIncludeNamesAFileOfAppFromItsTop()
    {
        QTemporaryDir dir;
        const QString app = dir.filePath(QStringLiteral("app"));
        writeFile(app + u'/' + QStringLiteral("widgets/Ring.h"), "#pragma once\n#include <Theme.h>\n#include <QWidget>\n");
        writeFile(app + u'/' + QStringLiteral("widgets/Theme.h"), "#pragma once\n");
        QVERIFY(nodeIncludes(app).isEmpty());
        writeFile(app + u'/' + QStringLiteral("Theme.h"), "#pragma once\n");
        QCOMPARE(nodeIncludes(app).value(QStringLiteral("widgets")), (QSet<QString>{kTop}));
    }
};

QTEST_GUILESS_MAIN(TestIncludeGraph)
#include "tst_include_graph.moc"
