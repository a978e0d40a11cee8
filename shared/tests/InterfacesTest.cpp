/*
 * Checks how scene objects with several base classes answer Qt's casts by name, which interfaces
 * declare an id, and who may delete through them. qt_metacast returns a void pointer, so it has to
 * be adjusted to the requested base already; a wrong one would compile and then call through the
 * wrong table. The tests therefore compare addresses, with PartOf() giving the expected one from
 * an ordinary static cast. The assertions at the end fix the destructor rules at compile time.
 */
#include "TestSceneObjects.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IAnimationTrack.h"
#include "ICalloutNode.h"
#include "ICalloutStyle.h"
#include "ICalloutStyleManager.h"
#include "ICamera.h"
#include "ICameraProjector.h"
#include "IFitToView.h"
#include "IImageNode.h"
#include "INoteNode.h"
#include "IParameter.h"
#include "ISceneProperties.h"
#include "ISkeletalAnimation.h"
#include "ISkeleton.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "IStringParameterValidator.h"
#include "ITapAction.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The first cast moves the pointer to the Base part, and the second drops the type so that it can
// be compared with a qt_metacast result. Casting the object straight to void* would give the start
// of the object for any Base.
template <typename Base, typename Object>
void* PartOf(Object& object)
{
    return static_cast<void*>(static_cast<Base*>(&object));
}

} // namespace

// Names are compared as C strings, which must not be null, so each implementation has to test the
// argument before the first comparison.
TEST(Interfaces, NullNameCastsToNull)
{
    TestNode node;
    TestDecalNode decal;
    TestGeometry geometry;
    TestScene scene;
    EXPECT_EQ(node.qt_metacast(nullptr), nullptr);
    EXPECT_EQ(decal.qt_metacast(nullptr), nullptr);
    EXPECT_EQ(geometry.qt_metacast(nullptr), nullptr);
    EXPECT_EQ(scene.qt_metacast(nullptr), nullptr);
}

TEST(Interfaces, NodeAnswersMetadataWithItsMetadataPart)
{
    TestNode node;
    // From a QObject pointer the compiler can't see the metadata base, so the cast below has to
    // find it at run time, as application code would.
    QObject* object = &node;
    void* metadataPart = PartOf<IMetadata>(node);
    // Makes sure that the metadata part has an address of its own. If it sat at the start of the
    // object, the checks below could not tell an adjusted pointer from an unadjusted one.
    ASSERT_NE(metadataPart, static_cast<void*>(&node));

    // The interface id and the bare class name are separate entries in the lookup, and both must
    // lead to the same part.
    EXPECT_EQ(node.qt_metacast("com.mivo3.IMetadata"), metadataPart);
    EXPECT_EQ(node.qt_metacast("IMetadata"), metadataPart);
    EXPECT_EQ(static_cast<void*>(qobject_cast<IMetadata*>(object)), metadataPart);

    // INode and ISceneElement lie on the chain of first bases, so their parts begin where the
    // object begins and need no adjustment.
    EXPECT_EQ(node.qt_metacast("com.mivo3.INode"), static_cast<void*>(&node));
    EXPECT_EQ(node.qt_metacast("com.mivo3.ISceneElement"), static_cast<void*>(&node));
    EXPECT_EQ(qobject_cast<INode*>(object), &node);
    // A plain node is not a mesh node, and an id it does not implement must give null instead of
    // the object itself.
    EXPECT_EQ(node.qt_metacast("com.mivo3.IMeshNode"), nullptr);
}

TEST(Interfaces, GeometryIsAnElementButNoNode)
{
    TestGeometry geometry;
    QObject* object = &geometry;
    EXPECT_EQ(geometry.qt_metacast("com.mivo3.ISceneElement"), static_cast<void*>(&geometry));
    // Sharing the ISceneElement base is not enough: ids of its sibling interfaces must stay
    // unknown to a geometry.
    EXPECT_EQ(geometry.qt_metacast("com.mivo3.INode"), nullptr);
    EXPECT_EQ(geometry.qt_metacast("com.mivo3.IMetadata"), nullptr);
    EXPECT_EQ(qobject_cast<INode*>(object), nullptr);
    // No id of its own: the cast goes through the meta-object.
    EXPECT_EQ(qobject_cast<IGeometry*>(object), &geometry);
    EXPECT_EQ(geometry.qt_metacast("com.mivo3.IGeometry"), nullptr);
}

TEST(Interfaces, DecalNodeAnswersEveryNameOfItsHierarchyWithThatPart)
{
    TestDecalNode decal;
    struct Row
    {
        const char* name;
        // Null marks a name the object must not answer. "Node" is in the table because it ends
        // several valid names, which shows that whole names are compared and not parts of them.
        void* expected;
    };
    // In the order qt_metacast compares them: the class, its further bases and listed ids, then the same for
    // each first base down to QObject (TestDecalScale is the helper part that overrides the facet's
    // GetScaleParameter).
    const Row rows[] = {
        {"TestDecalNode", &decal},
        {"IDecalNode", PartOf<IDecalNode>(decal)},
        {"TestDecalScale", PartOf<TestDecalScale>(decal)},
        {"com.mivo3.IDecalNode", PartOf<IDecalNode>(decal)},
        {"TestMeshNode", &decal},
        {"IMeshNode", PartOf<IMeshNode>(decal)},
        {"com.mivo3.IMeshNode", PartOf<IMeshNode>(decal)},
        {"TestNode", &decal},
        {"IParameterOwner", PartOf<IParameterOwner>(decal)},
        {"com.mivo3.INode", &decal},
        {"INode", &decal},
        {"IMetadata", PartOf<IMetadata>(decal)},
        {"com.mivo3.ISceneElement", &decal},
        {"com.mivo3.IMetadata", PartOf<IMetadata>(decal)},
        {"ISceneElement", &decal},
        {"QObject", &decal},
        {"com.mivo3.ITapAction", nullptr},
        {"com.mivo3.ICalloutNode", nullptr},
        {"Node", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decal.qt_metacast(row.name), row.expected);
    }

    // The facets sit at their own addresses, so only a cast by id reaches them from the object.
    QObject* object = &decal;
    EXPECT_EQ(static_cast<void*>(qobject_cast<IDecalNode*>(object)), PartOf<IDecalNode>(decal));
    EXPECT_EQ(static_cast<void*>(qobject_cast<IMeshNode*>(object)), PartOf<IMeshNode>(decal));
    // GetType() is a set of bits. Masking and then comparing with the same constant asks for all
    // bits of the mesh type, and allows a decal to carry more.
    EXPECT_EQ(decal.GetType() & SceneElementMeshNode, SceneElementMeshNode);
}

TEST(Interfaces, OnlyTheNineElementInterfacesCarryAnId)
{
    struct Row
    {
        const char* name;
        const char* id;
        const char* expected;
    };
    // qobject_interface_iid() gives null for a type with no declared interface id. Such a type can
    // be reached by qobject_cast only through its meta-object, so adding or removing an id changes
    // how the cast works.
    const Row rows[] = {
        {"ISceneElement", qobject_interface_iid<ISceneElement*>(), "com.mivo3.ISceneElement"},
        {"IMetadata", qobject_interface_iid<IMetadata*>(), "com.mivo3.IMetadata"},
        {"INode", qobject_interface_iid<INode*>(), "com.mivo3.INode"},
        {"IMeshNode", qobject_interface_iid<IMeshNode*>(), "com.mivo3.IMeshNode"},
        {"IDecalNode", qobject_interface_iid<IDecalNode*>(), "com.mivo3.IDecalNode"},
        {"ITapAction", qobject_interface_iid<ITapAction*>(), "com.mivo3.ITapAction"},
        {"ICalloutNode", qobject_interface_iid<ICalloutNode*>(), "com.mivo3.ICalloutNode"},
        {"IImageNode", qobject_interface_iid<IImageNode*>(), "com.mivo3.IImageNode"},
        {"INoteNode", qobject_interface_iid<INoteNode*>(), "com.mivo3.INoteNode"},
        {"IScene", qobject_interface_iid<IScene*>(), nullptr},
        {"IGeometry", qobject_interface_iid<IGeometry*>(), nullptr},
        {"ISceneProperties", qobject_interface_iid<ISceneProperties*>(), nullptr},
        {"IAnimation", qobject_interface_iid<IAnimation*>(), nullptr},
        {"IAnimationManager", qobject_interface_iid<IAnimationManager*>(), nullptr},
        {"ICalloutStyleManager", qobject_interface_iid<ICalloutStyleManager*>(), nullptr},
        {"ISnapshotManager", qobject_interface_iid<ISnapshotManager*>(), nullptr},
        {"ISnapshot", qobject_interface_iid<ISnapshot*>(), nullptr},
        {"IParameter", qobject_interface_iid<IParameter*>(), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Ids are compared by content, because equal literals from different translation units
        // need not share an address. For a null expectation the pointer itself is what matters.
        if (row.expected == nullptr)
            EXPECT_EQ(row.id, nullptr);
        else
            EXPECT_STREQ(row.id, row.expected);
    }
}

// Who may delete through an interface: protected destructors keep holders from it, plain interfaces owned
// by their holders' code delete through a public virtual one, facets are never deleted through.
static_assert(!std::is_destructible<ISceneElement>::value && !std::is_destructible<INode>::value &&
                  !std::is_destructible<IGeometry>::value && !std::is_destructible<IScene>::value &&
                  !std::is_destructible<IAnimationManager>::value &&
                  !std::is_destructible<ICalloutStyleManager>::value &&
                  !std::is_destructible<ISnapshotManager>::value && !std::is_destructible<IParameter>::value &&
                  !std::is_destructible<IMetadata>::value,
              "owners alone delete scene elements, the scene, its managers, parameters and metadata");
// Deleting an implementation through one of these base pointers is defined only if the destructor
// is virtual; otherwise the derived part would not be destroyed properly.
static_assert(std::has_virtual_destructor<IAnimation>::value && std::has_virtual_destructor<IAnimationTrack>::value &&
                  std::has_virtual_destructor<ICalloutStyle>::value && std::has_virtual_destructor<ISkeleton>::value &&
                  std::has_virtual_destructor<ISkeletalAnimation>::value &&
                  std::has_virtual_destructor<ISceneProperties>::value &&
                  std::has_virtual_destructor<ISnapshot>::value && std::has_virtual_destructor<ICamera>::value &&
                  std::has_virtual_destructor<ICameraProjector>::value &&
                  std::has_virtual_destructor<IFitToView>::value,
              "plain interfaces delete through a public virtual destructor");
// has_virtual_destructor is true for a protected destructor as well and says nothing about access.
// is_destructible looks from outside the class, so it also requires the destructor to be public.
static_assert(std::is_destructible<ISnapshot>::value && std::is_destructible<IFitToView>::value,
              "the holder of a snapshot or framing tool's owner may delete it");
// A facet is a further base beside the object's main chain. A virtual destructor would add entries
// to its function table, and callers and implementers built against different layouts would no
// longer agree on the positions.
static_assert(!std::has_virtual_destructor<IMeshNode>::value && !std::has_virtual_destructor<IDecalNode>::value &&
                  !std::has_virtual_destructor<ITapAction>::value &&
                  !std::has_virtual_destructor<ICalloutNode>::value &&
                  !std::has_virtual_destructor<IImageNode>::value && !std::has_virtual_destructor<INoteNode>::value &&
                  !std::has_virtual_destructor<IParameterOwner>::value &&
                  !std::has_virtual_destructor<IStringParameterValidator>::value,
              "facets add no destructor slot");
// Goes together with the assertion above: a destructor that is not virtual has to be out of reach
// as well. If it were public, deleting through a facet pointer would compile and be undefined
// behaviour, because the pointer does not lead to the whole object's destructor.
static_assert(!std::is_destructible<IMeshNode>::value && !std::is_destructible<IDecalNode>::value &&
                  !std::is_destructible<ITapAction>::value && !std::is_destructible<ICalloutNode>::value &&
                  !std::is_destructible<IImageNode>::value && !std::is_destructible<INoteNode>::value &&
                  !std::is_destructible<IParameterOwner>::value &&
                  !std::is_destructible<IStringParameterValidator>::value,
              "nothing is deleted through a facet");
