/*
 * Checks that an optional text behaves like std::optional<QString> while its copies share one
 * counted value. The first test compares the two side by side, the second follows one value
 * through copy, move and reset, and the third copies and drops it from several threads at once.
 */
#include "records/OptionalText.h"

#include <QtTest>

#include <thread>
#include <vector>

using tw::OptionalText;

class TestOptionalText : public QObject {
    Q_OBJECT
private slots:
    void readsAsOptional_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::newRow("absent") << std::optional<QString>();
        // A null QString is still a value: presence must not be read off the text being empty.
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("text") << std::optional<QString>(u"Anna"_qs);
    }
    void readsAsOptional()
    {
        QFETCH(std::optional<QString>, value);
        const OptionalText t(value);
        QCOMPARE(bool(t), value.has_value());
        QCOMPARE(t.has_value(), value.has_value());
        QCOMPARE(t.value_or(u"-"_qs), value.value_or(u"-"_qs));
        QCOMPARE(std::optional<QString>(t), value);
        QVERIFY(t == value);
        if (value) {
            QCOMPARE(*t, *value);
            QCOMPARE(t->size(), value->size());
            QVERIFY(t == *value);
        } else {
            QVERIFY(t == std::nullopt);
            QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, t.value());
        }
    }

    void copiesShareAndOutliveTheSource()
    {
        OptionalText copy;
        {
            const OptionalText source(u"Anna"_qs);
            copy = source;
            // Equal addresses prove that the copy shares the text instead of duplicating it.
            QCOMPARE(&*copy, &*source);
        }
        QCOMPARE(*copy, u"Anna"_qs);
        OptionalText moved(std::move(copy));
        QVERIFY(!copy);
        QCOMPARE(*moved, u"Anna"_qs);
        moved = std::nullopt;
        QVERIFY(!moved);
    }

    void copiesAcrossThreads()
    {
        // The count is shared by records that go to other threads.
        const OptionalText source(u"Anna"_qs);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&source] {
                // Each round takes two references and drops both, 80,000 rounds over the four
                // threads. A count updated without atomicity could reach zero early and free the
                // text that `source` still holds.
                for (int i = 0; i < 20000; ++i) {
                    OptionalText copy = source;
                    OptionalText other(copy);
                    copy.reset();
                }
            });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(*source, u"Anna"_qs);
    }
};

QTEST_APPLESS_MAIN(TestOptionalText)
#include "tst_optionaltext.moc"
