/*
 * Holds the category table to its rules from two sides. One test takes the program's rows, spoils
 * a copy in one way per data row and checks that isCompleteTable accepts only the untouched copy.
 * The other reads the real table and checks that its rows, the lookup by category and the lookup
 * by key agree with each other.
 */
#include "records/Category.h"
#include "records/CategoryTableCheck.h"

#include <QtTest>

#include <set>

using namespace tw;

namespace {

using Table = std::array<CategoryTraits, kCategories.size()>;

// The program's rows, by category.
Table rowsByCategory()
{
    // Rows are stored at the enum's own value, so row i has to describe category i;
    // isCompleteTable is given the table in that order.
    Table table{};
    for (Category c : kCategories)
        table[size_t(c)] = traitsOf(c);
    return table;
}

enum class Fault { None, LastRowMissing, TwoRowsSwapped, NoHomeDescription, NoLabelNorBrand, NoKey };

}

Q_DECLARE_METATYPE(Fault)

class TestCategory : public QObject {
    Q_OBJECT
private slots:
    // The check the table is held to at compile time, over tables with one fault each.
    void aTableHoldsEachCategoryInItsOwnRow_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("complete");
        QTest::newRow("the program's") << Fault::None << true;
        QTest::newRow("a category without its row") << Fault::LastRowMissing << false;
        QTest::newRow("two rows swapped") << Fault::TwoRowsSwapped << false;
        QTest::newRow("no home description") << Fault::NoHomeDescription << false;
        QTest::newRow("neither a label nor a brand") << Fault::NoLabelNorBrand << false;
        QTest::newRow("no key") << Fault::NoKey << false;
    }
    void aTableHoldsEachCategoryInItsOwnRow()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, complete);
        Table table = rowsByCategory();
        const size_t sms = size_t(Category::Sms);
        switch (fault) {
        case Fault::None: break;
        case Fault::LastRowMissing: table.back() = CategoryTraits{}; break;
        // Both rows stay whole and only their places change, so a check for empty fields alone
        // would let this through.
        case Fault::TwoRowsSwapped: std::swap(table[1], table[2]); break;
        case Fault::NoHomeDescription: table[sms].homeDescription = nullptr; break;
        // Only the label goes, so the case counts on the Sms row having no brand to take its
        // place.
        case Fault::NoLabelNorBrand: table[sms].label = nullptr; break;
        case Fault::NoKey: table[sms].key = nullptr; break;
        }
        QCOMPARE(isCompleteTable(table), complete);
    }

    // The explorer's order lists every category once, and each one's data word leads back to it.
    void everyCategoryOnceWithItsOwnTraits()
    {
        std::set<Category> listed;
        // A set drops duplicates: a row listed twice in place of another leaves it one short of
        // kCategories.
        for (const CategoryTraits& row : categoryTable())
            listed.insert(row.category);
        QCOMPARE(listed.size(), kCategories.size());
        for (Category c : kCategories) {
            QCOMPARE(traitsOf(c).category, c);
            QCOMPARE(categoryOf(categoryKey(c)), std::optional<Category>(c));
        }
        QCOMPARE(categoryTable().front().category, Category::Sms);
    }
};

QTEST_GUILESS_MAIN(TestCategory)
#include "tst_category.moc"
