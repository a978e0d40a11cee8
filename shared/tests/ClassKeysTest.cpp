/*
 * Checks that RegisterClassKey enters a class in Qt's meta-type registry under a lower-cased key,
 * and that the returned type id builds a separate object on each call.
 */
#include "ClassKeys.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

int g_liveObjects = 0;

class KeyedObject : public QObject
{
public:
    KeyedObject() { ++g_liveObjects; }
    ~KeyedObject() override { --g_liveObjects; }
};

} // namespace

TEST(ClassKeys, KeyIsRegisteredLowerCasedAndBuildsFreshObjects)
{
    const int type = RegisterClassKey<KeyedObject>("Tests.Loading.KeyedFmt");
    ASSERT_GT(type, 0);
    EXPECT_EQ(QMetaType::type("tests.loading.keyedfmt"), type);
    EXPECT_EQ(QMetaType::type("Tests.Loading.KeyedFmt"), 0);
    // Another spelling lowers to the same key, so registering again yields the first id.
    EXPECT_EQ(RegisterClassKey<KeyedObject>("tests.loading.KEYEDFMT"), type);

    auto* first = static_cast<QObject*>(QMetaType::create(type));
    auto* second = static_cast<QObject*>(QMetaType::create(type));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(g_liveObjects, 2);
    delete first;
    delete second;
    EXPECT_EQ(g_liveObjects, 0);
}
