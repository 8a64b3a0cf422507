/*
 * Exercises the per-backup history of assistant questions from the file name to the bytes on disk,
 * with the real file system under a temporary folder. Before each test, APPDATA is pointed at a
 * fresh folder, so AiHistory works out its paths there and nothing carries over between tests.
 * Most tests save through add() or plant raw bytes with write(), then compare what load() returns
 * with what the file holds. The later ones break the save on purpose, with a killed child process,
 * a blocked folder and a file size limit, and check that the earlier history survives.
 */
#include "assistant/AiHistory.h"
#include "errors/FileSystemError.h"
#include "net/JsonText.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tw::assistant;

namespace {

// The id is the time in decimal, so entries with different times have different ids, and a test
// can remove one with QString::number(atUs).
AiHistoryEntry entry(qint64 atUs, const QString& question)
{
    AiHistoryEntry e;
    e.atUs = atUs;
    e.id = QString::number(atUs);
    e.cat = QStringLiteral("whatsapp");
    e.convoKey = QStringLiteral("33612345678@s.whatsapp.net");
    e.convoTitle = QStringLiteral("Marie");
    e.question = question;
    e.answer = QStringLiteral("Réponse");
    e.scope = QStringLiteral("2 messages");
    // The numbers are deliberately not ascending (12, then 9), and the second message lacks a date
    // and a direction. The format test can thus show that order is kept and that an absent value
    // is written as null.
    e.cited = {{12, {QStringLiteral("2024-03-05 14:22:09"), QStringLiteral("Salut"), QStringLiteral("reçu")}},
               {9, {std::nullopt, QStringLiteral("x"), std::nullopt}}};
    return e;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, because a test may plant a file before any save has made the
// history folder. A failed QVERIFY here returns from this helper only; the calling test goes on,
// though it is marked as failed.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lists the copies set aside from unreadable histories, recognised by the ".unreadable-" part of
// their name.
QStringList asideFiles()
{
    return QDir(AiHistory::dir()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

const QString kBackup = QStringLiteral("/backups/00008030-ABC");
// 2024-03-05 14:22:09.123456 in Paris.
constexpr qint64 kAt = 1709644929123456;

}

class TestAiHistory : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> _root;

private slots:
    // Qt Test runs this before every test function and every data row. The new folder is created
    // before assignment destroys the old one, which deletes its content.
    void init()
    {
        _root = std::make_unique<QTemporaryDir>();
        qputenv("APPDATA", _root->path().toUtf8());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("name");
        // The space and the two brackets each become one underscore, hence two in a row before the
        // 2 and one after it.
        QTest::newRow("blanks and brackets") << "/b/Sauvegarde iPhone (2)" << "Sauvegarde_iPhone__2_.json";
        QTest::newRow("trailing separator") << "/b/ABC-1.x_y/" << "ABC-1.x_y.json";
        // Three accented letters give three underscores: replacement goes by character, not by
        // UTF-8 byte, which would give six.
        QTest::newRow("only other characters") << "/b/ééé" << "___.json";
        QTest::newRow("empty path") << "" << "sauvegarde.json";
        // ".." must not become a name, so it takes the same fallback as an empty path.
        QTest::newRow("parent folder") << "/b/.." << "sauvegarde.json";
    }

    void fileNames()
    {
        QFETCH(QString, backup);
        QFETCH(QString, name);
        QCOMPARE(QFileInfo(AiHistory::file(backup)).fileName(), name);
        QCOMPARE(QFileInfo(AiHistory::file(backup)).absolutePath(), QDir(_root->path()).filePath("Tallywick/ai_history"));
    }

    // Walks down the choice of folder: an empty APPDATA counts as absent, then USERPROFILE is
    // used, then XDG_DATA_HOME. init() sets APPDATA again for the next test.
    void folderFollowsTheEnvironment()
    {
        qputenv("APPDATA", "");
        qputenv("USERPROFILE", "/users/kim");
        QCOMPARE(AiHistory::dir(), QStringLiteral("/users/kim/Tallywick/ai_history"));
        qunsetenv("USERPROFILE");
        QCOMPARE(AiHistory::dir(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tallywick/ai_history"));
    }

    // Pins the bytes on disk: compact JSON, a fixed member order, and accented letters as plain
    // UTF-8 rather than escapes. kAt is 13:22:09 UTC and is written as the Paris clock time
    // 14:22:09, with no zone mark. The cited object keeps 12 before 9, so its order is that of the
    // entry and not a sorted one.
    void fileFormatIsExact()
    {
        AiHistory::add(kBackup, entry(kAt, QStringLiteral("Où ?")));
        QCOMPARE(readAll(AiHistory::file(kBackup)),
                 QByteArray("[{\"id\":\"1709644929123456\",\"at\":\"2024-03-05T14:22:09.123456\",\"cat\":\"whatsapp\","
                            "\"convoKey\":\"33612345678@s.whatsapp.net\",\"convoTitle\":\"Marie\",\"question\":\"O\xC3\xB9 ?\","
                            "\"answer\":\"R\xC3\xA9ponse\",\"scope\":\"2 messages\",\"cited\":{\"12\":{\"datetime\":"
                            "\"2024-03-05 14:22:09\",\"text\":\"Salut\",\"direction\":\"re\xC3\xA7u\"},\"9\":{\"datetime\":null,"
                            "\"text\":\"x\",\"direction\":null}}}]"));
        const auto loaded = AiHistory::load(kBackup);
        QCOMPARE(loaded.size(), std::size_t(1));
        // The six decimals of the written date bring back the exact microsecond, 123456 included.
        QCOMPARE(loaded[0].atUs, kAt);
        QCOMPARE(loaded[0].cited.size(), std::size_t(2));
        QCOMPARE(loaded[0].cited[0].first, 12);
        QCOMPARE(loaded[0].cited[1].second.datetime, std::nullopt);
        // A finished save has renamed its ".part" file, so none may remain beside the history.
        QVERIFY(!QFile::exists(AiHistory::file(kBackup) + QStringLiteral(".part")));
    }

    // Every character a text can hold is written as the JSON writer writes it, and reads back.
    void textsAreWrittenAsTheJsonWriterDoes()
    {
        AiHistoryEntry e = entry(kAt, QStringLiteral("a\"b\\c/\n\t\r\b\f\u0001\u001f\u007f é 😀 \u2028"));
        // Half a surrogate pair has no valid UTF-8 form. The answer is therefore checked only
        // through the written bytes, while the question is also compared after reading.
        e.answer = QString(QChar(0xD800)) + QStringLiteral("x");  // a lone surrogate
        // A negative number, and an absent text next to an empty one: the first is written as
        // null, the second as an empty string.
        e.cited.push_back({-3, {QStringLiteral("\""), std::nullopt, QString()}});
        AiHistory::add(kBackup, e);
        // The expected bytes take another route, toJson() and the general writer, so this fails as
        // soon as the text written by add() differs from it.
        tw::json::Ordered list = tw::json::Ordered::array();
        list.push_back(e.toJson());
        QCOMPARE(readAll(AiHistory::file(kBackup)), tw::json::compact(list));
        const auto loaded = AiHistory::load(kBackup);
        QCOMPARE(loaded.size(), std::size_t(1));
        QCOMPARE(loaded[0].question, e.question);
        QCOMPARE(loaded[0].cited.back().first, -3);
    }

    void millisecondsOnlyWhenMicrosecondsAreZero()
    {
        // The microseconds end in 123000, so the part below the millisecond is zero and three
        // decimals are written instead of six.
        AiHistoryEntry e = entry(1709644929123000, QStringLiteral("q"));
        QCOMPARE(e.atText(), QStringLiteral("2024-03-05T14:22:09.123"));
    }

    void addKeepsNewestFirstAndRemoveWritesBack()
    {
        AiHistory::add(kBackup, entry(kAt, QStringLiteral("first")));
        // One microsecond later is enough to sort ahead of the first entry and to get an id of its
        // own, ending in 457.
        AiHistory::add(kBackup, entry(kAt + 1, QStringLiteral("second")));
        auto loaded = AiHistory::load(kBackup);
        QCOMPARE(loaded.size(), std::size_t(2));
        QCOMPARE(loaded[0].question, QStringLiteral("second"));
        QCOMPARE(loaded[0].id, QStringLiteral("1709644929123457"));

        // An unknown id removes nothing and is not an error.
        AiHistory::remove(kBackup, QStringLiteral("nope"));
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(2));
        AiHistory::remove(kBackup, QString::number(kAt + 1));
        loaded = AiHistory::load(kBackup);
        QCOMPARE(loaded.size(), std::size_t(1));
        QCOMPARE(loaded[0].question, QStringLiteral("first"));

        AiHistory::clear(kBackup);
        QVERIFY(AiHistory::load(kBackup).empty());
        QVERIFY(QDir(AiHistory::dir()).exists());
    }

    void loadVariants_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("questions");
        // Has no "cat", which must load as "sms", and a cited key "x" that is no number and is
        // dropped, leaving only 12. loadVariants() checks both whenever the question is "ok".
        const QByteArray good = "{\"id\":\"1\",\"at\":\"2024-03-05T14:22:09.123\",\"question\":\"ok\",\"cited\":{\"12\":{},\"x\":{}}}";
        QTest::newRow("one bad date, one good") << "[{\"at\":\"hier\",\"question\":\"bad\"}," + good + "]" << QStringList{"ok"};
        QTest::newRow("not an object skipped") << "[3," + good + "]" << QStringList{"ok"};
        QTest::newRow("top level object") << QByteArray("{\"a\":1}") << QStringList{};
        QTest::newRow("not json") << QByteArray("[{") << QStringList{};
        // The byte C3 announces a two-byte character, but 28 cannot continue one, so the text is
        // not valid UTF-8 and nothing is loaded.
        QTest::newRow("ill-formed utf-8") << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"question\":\"\xC3\x28\"}]") << QStringList{};
        QTest::newRow("cited not an object") << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"cited\":[]}]") << QStringList{};
        QTest::newRow("cited value not an object") << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"cited\":{\"1\":2}}]") << QStringList{};
        QTest::newRow("number as text") << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"question\":12}]") << QStringList{"12"};
        QTest::newRow("repeated member, the last counts")
            << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"question\":\"a\",\"question\":\"b\"}]") << QStringList{"b"};
        QTest::newRow("other members of any shape")
            << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"x\":{\"a\":[1,true]},\"question\":\"q\"}]") << QStringList{"q"};
        // An explicit null is refused like a wrong type, whereas an entry with no "cited" at all
        // loads, as in the row "number as text".
        QTest::newRow("cited null") << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"cited\":null}]") << QStringList{};
        // The file holds the older entry first; load() must order by date and not trust the order
        // in the file.
        QTest::newRow("sorted newest first") << QByteArray("[{\"at\":\"2024-01-01T00:00:00\",\"question\":\"old\"},"
                                                           "{\"at\":\"2024-06-01T00:00:00\",\"question\":\"new\"}]")
                                             << QStringList{"new", "old"};
    }

    void loadVariants()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, questions);
        write(AiHistory::file(kBackup), content);
        QStringList got;
        for (const auto& e : AiHistory::load(kBackup)) {
            got << e.question;
            if (e.question == QStringLiteral("ok")) {
                QCOMPARE(e.cited.size(), std::size_t(1));
                QCOMPARE(e.cited[0].first, 12);
                QCOMPARE(e.cat, QStringLiteral("sms"));
            }
        }
        QCOMPARE(got, questions);
    }

    // An unreadable history is kept aside whole before the next save, never overwritten.
    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kept");  // entries read from it
        QTest::newRow("not json") << QByteArray("[{\"at\":") << 0;
        QTest::newRow("malformed cited") << QByteArray("[{\"at\":\"2024-03-05T14:22:09\",\"cited\":7}]") << 0;
        // 300000 open brackets must end as an unreadable file, not as an exhausted stack.
        QTest::newRow("nested too deep") << QByteArray(300000, '[') + QByteArray(300000, ']') << 0;
        // The JSON is sound and one entry loads, yet the entry with the bad date would vanish at
        // the next save. That alone is enough for the file to be set aside.
        QTest::newRow("one entry unreadable") << QByteArray("[{\"at\":\"x\"},{\"at\":\"2024-03-05T14:22:09\"}]") << 1;
    }

    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        const QString path = AiHistory::file(kBackup);
        write(path, content);
        AiHistory::add(kBackup, entry(kAt, QStringLiteral("new")));
        // The entries that could be read are carried into the new file along with the added one,
        // so "one entry unreadable" ends with two.
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(kept + 1));
        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QDir(AiHistory::dir()).filePath(aside[0])), content);
        // A whole file is not copied again.
        AiHistory::remove(kBackup, QStringLiteral("nope"));
        QCOMPARE(asideFiles().size(), 1);
    }

    // A process killed after writing the ".part" file and before the rename leaves the old history.
    void killedSaveLeavesTheOldHistoryAndTheNextStartTidies()
    {
        AiHistory::add(kBackup, entry(kAt, QStringLiteral("old")));
        const QByteArray before = readAll(AiHistory::file(kBackup));
        const pid_t child = fork();
        if (child == 0) {
            // The callback runs between the writing of the part file and the rename. SIGKILL
            // cannot be caught, so no cleanup code runs in the child. If the callback were not
            // called, _exit(0) would end the child normally and the WIFSIGNALED check would fail.
            AiHistory::add(kBackup, entry(kAt + 5, QStringLiteral("lost")), [] { ::raise(SIGKILL); });
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(QFile::exists(AiHistory::file(kBackup) + QStringLiteral(".part")));
        QCOMPARE(readAll(AiHistory::file(kBackup)), before);
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(1));
        // The next start removes the part file the killed save left; one written since is spared.
        QTest::qWait(20);
        // The waits on both sides put this moment clearly between the times of the two part files,
        // even where file times are coarse.
        const QDateTime restart = QDateTime::currentDateTimeUtc();
        QTest::qWait(20);
        const QString other = QDir(AiHistory::dir()).filePath(QStringLiteral("other.json.part"));
        write(other, "[]");
        AiHistory::removeLeftovers(restart);
        QVERIFY(!QFile::exists(AiHistory::file(kBackup) + QStringLiteral(".part")));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(AiHistory::file(kBackup)));
        QFile::remove(other);
        // The next save keeps nothing aside.
        AiHistory::add(kBackup, entry(kAt + 9, QStringLiteral("next")));
        // "old" and "next" only: the entry of the killed save never reached the history.
        QCOMPARE(AiHistory::load(kBackup).size(), std::size_t(2));
        QVERIFY(asideFiles().isEmpty());
    }

    void saveFailureReachesTheCaller()
    {
        // A plain file now holds the name the folder needs, so the folder cannot be created and
        // add() must throw rather than lose the entry silently.
        write(_root->filePath(QStringLiteral("Tallywick")), "a file where the folder goes");
        QVERIFY_THROWS_EXCEPTION(tw::FileSystemError, AiHistory::add(kBackup, entry(kAt, QStringLiteral("q"))));
    }

    // A save that runs out of room keeps the history as it was and leaves no part file taking room.
    void fullDiskKeepsTheHistoryAndLeavesNoPart()
    {
        AiHistory::add(kBackup, entry(kAt, QStringLiteral("old")));
        const QByteArray before = readAll(AiHistory::file(kBackup));
        AiHistoryEntry big = entry(kAt + 5, QStringLiteral("new"));
        // 8000 characters cannot fit under the 4096-byte limit set below, so the write fails
        // partway.
        big.answer = QString(8000, QLatin1Char('x'));
        {
            tw::test::FileSizeLimit limit(4096);
            QVERIFY_THROWS_EXCEPTION(tw::FileSystemError, AiHistory::add(kBackup, big));
        }
        QCOMPARE(readAll(AiHistory::file(kBackup)), before);
        // Hidden files are listed too, so neither a part file nor a copy set aside can go
        // unnoticed.
        QCOMPARE(QDir(AiHistory::dir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(AiHistory::file(kBackup)).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestAiHistory)
#include "tst_ai_history.moc"
