/*
 * Checks that the factory makes a new object of the class registered for a key and throws when the
 * key gives no such object.
 */
#include "app/MainFactory.h"

#include "TestModelFormats.h"

#include <gtest/gtest.h>

TEST(MainFactory, MakesAFreshObjectOfTheKeysClassWhateverTheKeysCase)
{
    RegisterTestFormats();
    MainFactory factory;

    // The test owns both objects and deletes them below, which the count of living readers
    // confirms.
    auto* first = static_cast<QObject*>(factory.Create("MODELS.Loading.TestFmt"));
    auto* second = static_cast<QObject*>(factory.Create("models.loading.testfmt"));

    EXPECT_NE(dynamic_cast<TestFormatReader*>(first), nullptr);
    EXPECT_NE(dynamic_cast<TestFormatReader*>(second), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(TestFormatReader::counts.alive, 2);
    delete first;
    delete second;
    EXPECT_EQ(TestFormatReader::counts.alive, 0);
}

TEST(MainFactory, KeyWithoutClassThrowsWithTheKeyAsWritten)
{
    struct sCase
    {
        const char* name;
        const char* key;
    };
    // Qt's type system knows "int", so this row shows that a known type name is not enough.
    const sCase cases[] = {
        {"unregistered key", "Foo.Bar"},
        {"Qt's own type, not a QObject", "int"},
    };
    MainFactory factory;
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The message must keep the capitals of "Foo.Bar", although keys are matched without
        // regard to case.
        EXPECT_EQ(ErrorOf([&] { factory.Create(row.key); }),
                  std::string("FactoryException: Can't create object of type ") + row.key);
    }
}
