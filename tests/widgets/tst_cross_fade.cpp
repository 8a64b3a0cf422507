#include "theme/Theme.h"
#include "widgets/Buttons.h"
#include "widgets/CrossFade.h"
#include "widgets/KeyboardFocus.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using namespace tw;

// A press that opens new content under a cross-fade, as a page or a dialog's content changes. The
// fade here lasts far longer than any double click, as a busy machine draws it out.
class TestCrossFade : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
        trackKeyboardFocus();
    }

    void aClickOnTheNewContentIsTakenWhileItFades_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<int>("created");
        // The second click of the double click that opened it goes nowhere.
        QTest::newRow("double click") << true << 0;
        // A click of its own, after the double-click time, presses the control that is drawn.
        QTest::newRow("a later click") << false << 1;
    }

    void aClickOnTheNewContentIsTakenWhileItFades()
    {
        QFETCH(bool, doubleClick);
        QFETCH(int, created);
        QWidget window;
        window.resize(400, 200);
        QWidget* content = new QWidget(&window);
        content->setGeometry(window.rect());
        QPushButton* start = filledButton(QStringLiteral("Start"), content);
        start->setGeometry(100, 80, 200, 40);
        QPushButton* create = nullptr;
        int started = 0, creations = 0;
        connect(start, &QPushButton::clicked, this, [&] {
            ++started;
            CrossFade fade(content, &window, content->geometry());
            content->hide();
            auto* next = new QWidget(&window);
            next->setGeometry(window.rect());
            create = filledButton(QStringLiteral("Create"), next);
            create->setGeometry(100, 80, 200, 40);
            connect(create, &QPushButton::clicked, this, [&] { ++creations; });
            next->show();
            fade.start(60000);
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QPoint at(200, 100);
        if (doubleClick) {
            QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
            QVERIFY(create);
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(started, 1);
        QCOMPARE(creations, created);
    }
};

QTEST_MAIN(TestCrossFade)
#include "tst_cross_fade.moc"
