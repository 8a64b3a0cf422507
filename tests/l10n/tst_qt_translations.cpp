// Qt's own texts of the file dialogs in each interface language.
#include "l10n/QtTranslations.h"

#include <QAbstractFileIconProvider>
#include <QTemporaryDir>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void theFileDialogsFolderTypeIsTranslated_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("folder");
        QTest::newRow("de") << "de" << "Verzeichnis";
        QTest::newRow("es") << "es" << "Carpeta";
        QTest::newRow("fr") << "fr" << "Dossier";
        QTest::newRow("it") << "it" << "Cartella";
        QTest::newRow("pt") << "pt" << "Pasta";
    }

    void theFileDialogsFolderTypeIsTranslated()
    {
        QFETCH(QString, code);
        QFETCH(QString, folder);
        QTemporaryDir dir;

        l10n::QtTranslations translations;
        // Loading comes before installing, so the lookups below find the texts of this language.
        QVERIFY(translations.loadFor(code));
        QVERIFY(QCoreApplication::installTranslator(&translations));
        const QAbstractFileIconProvider icons;
        // Needs a folder that exists, since the provider looks at the file system to tell a folder
        // from a file.
        const QString folderType = icons.type(QFileInfo(dir.path()));
        // Removed before the comparison, because a failing QCOMPARE returns at once and would skip
        // this.
        QCoreApplication::removeTranslator(&translations);
        QCOMPARE(folderType, folder);
    }

    void theOwnContextsStayAsShipped()
    {
        l10n::QtTranslations translations;
        QVERIFY(translations.loadFor(QStringLiteral("fr")));
        // Asks the translator directly without installing it, so no other translator can supply
        // the answer.
        QCOMPARE(translations.translate("QFileDialog", "Folder"), QStringLiteral("Dossier"));
        QCOMPARE(translations.translate("QLineEdit", "&Copy"), QStringLiteral("Cop&ier"));
        // A text it does not know gives an empty result, which lets Qt try other translators and
        // then the source text.
        QCOMPARE(translations.translate("QAbstractFileIconProvider", "not a text of Qt"), QString());
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"
