/*
 * Checks the free functions that act on a material manager through its interface pointer, first on
 * a manager made by the factory and then on null.
 */
#include "materials/MaterialRenderState.h"

#include "TestDocument.h"

#include "IMaterial.h"
#include "IMaterialManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(MaterialManagerSeam, TheOperationsReachTheManagerTheFactoryMade)
{
    TestDocument document;
    MaterialManagerPtr materials = CreateMaterialManager(&document.GetSceneImpl(), &document);
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->GetMaterialCount(), 1u);
    IMaterial* floor = materials->GetMaterial(0);

    IMaterial* fallback = GetDefaultMaterial(materials.get());
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(materials->IsDefaultMaterial(fallback));
    // The default material is a separate object and not part of the list, whose one entry is the
    // floor.
    EXPECT_NE(fallback, floor);

    QSignalSpy listChanged(materials.get(), &IMaterialManager::materialsListChanged);
    NotifyMaterialListChanged(materials.get());
    EXPECT_EQ(listChanged.count(), 1);

    // Clearing keeps the same floor object, so pointers to it remain usable.
    ClearMaterials(materials.get());
    ASSERT_EQ(materials->GetMaterialCount(), 1u);
    EXPECT_EQ(materials->GetMaterial(0), floor) << "the floor material stays";
}

TEST(MaterialManagerSeam, ANullManagerGivesNullAndIsLeftAlone)
{
    EXPECT_EQ(GetDefaultMaterial(nullptr), nullptr);
    // These two calls return nothing to compare. The test passes when they come back without
    // touching the null pointer.
    ClearMaterials(nullptr);
    NotifyMaterialListChanged(nullptr);
}
