// Qt's own texts of the file dialogs in each interface language.
#include "l10n/QtTranslations.h"

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void theFileDialogsTypeColumnIsTranslated_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("textFile");
        // Debian's German file has no text for a file of a known kind.
        QTest::newRow("de") << "de" << "Verzeichnis" << "";
        QTest::newRow("es") << "es" << "Carpeta" << "Archivo txt";
        QTest::newRow("fr") << "fr" << "Dossier" << "Fichier txt";
        QTest::newRow("it") << "it" << "Cartella" << "File txt";
        QTest::newRow("pt") << "pt" << "Pasta" << "Arquivo txt";
    }

    void theFileDialogsTypeColumnIsTranslated()
    {
        QFETCH(QString, code);
        QFETCH(QString, folder);
        QFETCH(QString, textFile);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        l10n::QtTranslations translations;
        QVERIFY(translations.loadFor(code));
        QVERIFY(QCoreApplication::installTranslator(&translations));
        const QAbstractFileIconProvider icons;
        const QString folderType = icons.type(QFileInfo(dir.path()));
        const QString fileType = icons.type(QFileInfo(file.fileName()));
        QCoreApplication::removeTranslator(&translations);
        QCOMPARE(folderType, folder);
        if (!textFile.isEmpty())
            QCOMPARE(fileType, textFile);
    }

    void theOwnContextsStayAsShipped()
    {
        l10n::QtTranslations translations;
        QVERIFY(translations.loadFor(QStringLiteral("fr")));
        QCOMPARE(translations.translate("QFileDialog", "Folder"), QStringLiteral("Dossier"));
        QCOMPARE(translations.translate("QLineEdit", "&Copy"), QStringLiteral("Cop&ier"));
        QCOMPARE(translations.translate("QAbstractFileIconProvider", "not a text of Qt"), QString());
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
