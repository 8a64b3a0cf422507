#include "platform/ReplacingFile.h"
#include "support/MediaTestKit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

using test::readBytes;
using test::writeBytes;

class TestReplacingFile : public QObject {
    Q_OBJECT
private slots:
    void replacesTheFileAndLeavesNothingBeside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        writeBytes(path, "old and longer");
        QString error;
        QVERIFY2(replaceFile(path, "new", &error), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shot.png")});
    }

    void failureNamesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::newRow("missing folder") << "no/such/folder/x.png" << "cannot write ";
        QTest::newRow("no name") << "" << "no file name";
    }

    void failureNamesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QTemporaryDir dir;
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        QString error;
        QVERIFY(!replaceFile(path, "bytes", &error));
        QVERIFY2(error.startsWith(start), qPrintable(error));
        if (!path.isEmpty())
            QVERIFY(error.contains(path));
    }

    void uncommittedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeBytes(path, "old");
        {
            ReplacingFile file(path);
            QString error;
            QVERIFY(file.open(&error));
            file.device().write("half of a new one");
            // Readable while it is written.
            QVERIFY(file.device().seek(0));
            QCOMPARE(file.device().read(4), QByteArray("half"));
        }
        QCOMPARE(readBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacing_file.moc"
