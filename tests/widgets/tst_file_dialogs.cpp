/*
 * Opens the save and folder dialogs as real QFileDialog widgets and checks which folder each one
 * starts in. A step asks FileDialogs::current() for a dialog over a local parent, finds it among
 * that parent's children, reads its directory and closes it before the next one opens. The last
 * choice and the folders on disk outlive a single dialog, so the order of steps matters: the first
 * test only cancels, and the second is the one that accepts a choice.
 */
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QtTest>

using tw::FileDialogs;

namespace {

// The dialog that the last call opened over `parent`, still open.
QFileDialog* openDialog(QWidget& parent)
{
    // The search goes through all descendants and can also return a dialog that is closed but not
    // yet deleted, so visibility picks the open one.
    const auto dialogs = parent.findChildren<QFileDialog*>();
    for (QFileDialog* d : dialogs)
        if (d->isVisible())
            return d;
    return nullptr;
}

QString shownFolder(QWidget& parent)
{
    QFileDialog* d = openDialog(parent);
    return d ? QDir(d->directory()).absolutePath() : QString();
}

void closeDialog(QWidget& parent)
{
    if (QFileDialog* d = openDialog(parent))
        d->reject();
    // Runs the deletions that deleteLater() has queued, for all objects, as no event loop runs
    // here to do it between two dialogs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}

// Every save and folder dialog opens by one rule: the last folder chosen in this run while it exists,
// else the user's documents (pictures for pictures) folder, else home.
class TestFileDialogs : public QObject {
    Q_OBJECT
private:
    QString home() const { return QDir::homePath(); }

private slots:
    void init()
    {
        // Both folders go with all they hold before each test, so a test has just those it makes
        // itself. The home folder of the process must therefore be one made for testing.
        QDir(home() + u"/Documents"_qs).removeRecursively();
        QDir(home() + u"/Pictures"_qs).removeRecursively();
    }

    void firstDialogOpensInTheUserFolderForItsContent()
    {
        QDir().mkpath(home() + u"/Documents"_qs);
        QDir().mkpath(home() + u"/Pictures"_qs);
        QWidget parent;
        auto ignore = [](std::optional<QString>) {};
        FileDialogs::current().saveFile(&parent, u"Messages.csv"_qs, {}, ignore,
                                        FileDialogs::FileType{u"CSV"_qs, u"csv"_qs});
        QCOMPARE(shownFolder(parent), home() + u"/Documents"_qs);
        closeDialog(parent);
        FileDialogs::current().saveFile(&parent, u"Zoé - 2024-10-27.png"_qs, {}, ignore,
                                        FileDialogs::FileType{u"PNG"_qs, u"png"_qs});
        QCOMPARE(shownFolder(parent), home() + u"/Pictures"_qs);
        closeDialog(parent);
        // No file type is passed here, so the name alone leads to the pictures folder, with its
        // extension in capitals.
        FileDialogs::current().saveFile(&parent, u"IMG_0001.HEIC"_qs, {}, ignore);
        QCOMPARE(shownFolder(parent), home() + u"/Pictures"_qs);
        closeDialog(parent);
        FileDialogs::current().pickFolder(&parent, u"Export here"_qs, ignore);
        QCOMPARE(shownFolder(parent), home() + u"/Pictures"_qs);
        closeDialog(parent);

        QDir(home() + u"/Documents"_qs).removeRecursively();
        FileDialogs::current().saveFile(&parent, u"Appels.csv"_qs, {}, ignore);
        QCOMPARE(shownFolder(parent), home());
        closeDialog(parent);
    }

    void nextDialogOpensWhereTheLastChoiceWas()
    {
        QDir().mkpath(home() + u"/Pictures"_qs);
        QTemporaryDir elsewhere;
        QWidget parent;
        std::optional<QString> chosen;
        FileDialogs::current().saveFile(&parent, u"Messages.csv"_qs, {}, [&](std::optional<QString> p) { chosen = p; });
        QFileDialog* d = openDialog(parent);
        QVERIFY(d);
        d->selectFile(elsewhere.filePath(u"Messages.csv"_qs));
        // QFileDialog::accept() is protected, so the slot is called by its name.
        QMetaObject::invokeMethod(d, "accept");
        // The callback has already run when accept() returns, so no wait is needed.
        QCOMPARE(chosen, std::optional<QString>(elsewhere.filePath(u"Messages.csv"_qs)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Any kind of content follows the last choice, the folder picker too.
        FileDialogs::current().saveFile(&parent, u"shot.png"_qs, {}, [](std::optional<QString>) {});
        QCOMPARE(shownFolder(parent), QDir(elsewhere.path()).absolutePath());
        closeDialog(parent);
        FileDialogs::current().pickFolder(&parent, u"Export here"_qs, [](std::optional<QString>) {});
        QCOMPARE(shownFolder(parent), QDir(elsewhere.path()).absolutePath());
        closeDialog(parent);

        // A cancelled dialog changes nothing; a folder that is gone falls back to the user folder.
        const QString gone = elsewhere.path();
        elsewhere.remove();
        FileDialogs::current().saveFile(&parent, u"shot.png"_qs, {}, [](std::optional<QString>) {});
        QCOMPARE(shownFolder(parent), home() + u"/Pictures"_qs);
        closeDialog(parent);
        QVERIFY(!QFileInfo::exists(gone));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
