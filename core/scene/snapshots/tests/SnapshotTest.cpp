/*
 * Checks what a single snapshot stores, describes, applies and announces, and how the parameters
 * that choose a snapshot keep up with the list. Most tests add a snapshot from a state map without
 * undo, change it through its parameters or methods and then compare its state, the undo stack and
 * the manager's stateChanged signal. The apply and update tests go the other way, between the
 * scene and the snapshot's stored state. The last two run the update from a worker thread, where
 * the snapshot may be gone by the time the scene's thread gets to the call.
 */
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestTapActionNode.h"
#include "WorkerThread.h"

#include "IAnimationManager.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IEnumParameter.h"
#include "IImageManager.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISnapshot.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Gives each test its own document and scene. Snapshots are added without undo, so a test can
// count the steps of its own calls from zero.
class SnapshotTest : public ::testing::Test
{
protected:
    SnapshotTest() : m_scene(m_document.GetSceneImpl()) {}

    SnapshotManager& Manager() { return *static_cast<SnapshotManager*>(m_scene.GetSnapshotManager()); }
    QUndoStack& UndoStack() { return *m_scene.GetUndoStack(); }

    // A listed snapshot with the state, added without undo.
    SnapshotImpl* Add(const QString& name, QVariantMap state = QVariantMap())
    {
        // Put in last, so the given name wins over a "name" entry that the state may bring along.
        state.insert(QStringLiteral("name"), name);
        return static_cast<SnapshotImpl*>(Manager().AddSnapshotFromState(state));
    }

    // Updates the snapshot on a new thread while this thread's event loop turns, until the thread ends.
    static void UpdateOnWorker(SnapshotImpl* snapshot)
    {
        RunOnWorkerThread([snapshot] { snapshot->Update(); });
    }

    std::shared_ptr<IImage> Picture()
    {
        // A new object on each call. The lightmap tests compare shared pointers, so two pictures
        // with the same size and format still count as different.
        return TestApplicationContext()->GetImageManager()->CreateImage(4, 4, IImage::Gray, IImage::Byte);
    }

    // Must stay declared before m_scene, which the constructor takes out of this document.
    TestDocument m_document;
    Scene& m_scene;
};

QVariantMap Map(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

// Keeps the numbers as float variants, the type in which a camera made from a description stores
// its values too.
QVariantList Numbers(std::initializer_list<float> numbers)
{
    QVariantList list;
    for (float number : numbers)
        list.append(number);
    return list;
}

// Compares member by member, so a failure names the one that differs, and without tolerance: the
// numbers must come through the state map unchanged. A member added to the description needs a
// line here to be covered.
void ExpectSameDescription(const sSnapshotDescription& actual, const sSnapshotDescription& expected)
{
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.hasCameraState, expected.hasCameraState);
    EXPECT_EQ(actual.target, expected.target);
    EXPECT_EQ(actual.yaw, expected.yaw);
    EXPECT_EQ(actual.pitch, expected.pitch);
    EXPECT_EQ(actual.roll, expected.roll);
    EXPECT_EQ(actual.distance, expected.distance);
    EXPECT_EQ(actual.aspect, expected.aspect);
    EXPECT_EQ(actual.fov, expected.fov);
    EXPECT_EQ(actual.nearZ, expected.nearZ);
    EXPECT_EQ(actual.farZ, expected.farZ);
    EXPECT_EQ(actual.depthOfField, expected.depthOfField);
    EXPECT_EQ(actual.fStop, expected.fStop);
    EXPECT_EQ(actual.focusDistance, expected.focusDistance);
}

} // namespace

TEST_F(SnapshotTest, TheSwitchesMakeTheFlagsAndTheLightmapNeedsTransformsOrVisibility)
{
    struct sCase
    {
        const char* name;
        // The switches to flip from their initial values, not the ones to turn on: "affects
        // selection" starts off, the others start on.
        std::vector<int> switchedIds;
        unsigned flags;
        bool lightmapEnabled;
    };
    namespace Ids = ParameterIds;
    // Each row's flags follow from 0x1DF. Transformations are worth 0x04 and visibility 0x08, so
    // "neither" gives 0x1DF - 0x0C = 0x1D3, in which the lightmap's bit is still set. Affecting
    // the selection adds 0x20, giving 0x1FF.
    const sCase cases[] = {
        {"new", {}, 0x1DF, true},
        {"affects selection", {Ids::SnapshotAffectsSelection}, 0x1FF, true},
        {"no transformations", {Ids::SnapshotHasTransformations}, 0x1DB, true},
        {"no visibility", {Ids::SnapshotHasVisibility}, 0x1D7, true},
        // Disabled, the lightmap switch keeps its value and its bit.
        {"neither", {Ids::SnapshotHasTransformations, Ids::SnapshotHasVisibility}, 0x1D3, false},
        {"no camera, environment, background",
         {Ids::SnapshotHasCameraState, Ids::SnapshotHasEnvironment, Ids::SnapshotHasBackground},
         0x05D,
         true},
        {"invisible, no materials, no lightmap",
         {Ids::SnapshotVisible, Ids::SnapshotHasAssignedMaterials, Ids::SnapshotHasLightmap},
         0x18E,
         true},
    };
    SnapshotImpl* snapshot = Add(QStringLiteral("A"));
    // An id without a case of its own ends up at the background switch, so a new switch used in
    // the rows needs a case here.
    const std::function<IBooleanParameter*(int)> switchOf = [snapshot](int id) -> IBooleanParameter* {
        switch (id) {
        case ParameterIds::SnapshotVisible:
            return snapshot->GetVisibleParameter();
        case ParameterIds::SnapshotHasCameraState:
            return snapshot->GetHasCameraStateParameter();
        case ParameterIds::SnapshotHasVisibility:
            return snapshot->GetHasVisibilityParameter();
        case ParameterIds::SnapshotHasTransformations:
            return snapshot->GetHasTransformationsParameter();
        case ParameterIds::SnapshotHasAssignedMaterials:
            return snapshot->GetHasAssignedMaterialsParameter();
        case ParameterIds::SnapshotHasLightmap:
            return snapshot->GetHasLightmapParameter();
        case ParameterIds::SnapshotAffectsSelection:
            return snapshot->GetAffectsSelectionParameter();
        case ParameterIds::SnapshotHasEnvironment:
            return snapshot->GetHasEnvironmentParameter();
        default:
            return snapshot->GetHasBackgroundParameter();
        }
    };
    QSignalSpy stateChanges(&Manager(), &ISnapshotManager::stateChanged);
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        stateChanges.clear();
        for (int id : row.switchedIds)
            switchOf(id)->SetValue(!switchOf(id)->GetValue());

        EXPECT_EQ(snapshot->GetFlags(), row.flags);
        EXPECT_EQ(snapshot->GetHasLightmapParameter()->IsEnabled(), row.lightmapEnabled);
        // Whether the row flips the lightmap switch itself. If not, its value must still be true,
        // even in the row where it is disabled.
        const bool lightmapSwitched =
            std::count(row.switchedIds.begin(), row.switchedIds.end(), ParameterIds::SnapshotHasLightmap) != 0;
        EXPECT_EQ(snapshot->GetHasLightmapParameter()->GetValue(), !lightmapSwitched);
        // One announcement for each flipped switch and no more: enabling or disabling the lightmap
        // switch as a side effect is not announced as a state change.
        ASSERT_EQ(stateChanges.count(), int(row.switchedIds.size()));
        for (size_t change = 0; change < row.switchedIds.size(); ++change) {
            EXPECT_EQ(stateChanges.at(int(change)).at(0).value<ISnapshot*>(), snapshot);
            EXPECT_EQ(stateChanges.at(int(change)).at(1).toInt(), row.switchedIds[change]);
        }

        // The rows share one snapshot, so each flip is undone, one step per switch, to give the
        // next row the initial flags again.
        for (size_t step = 0; step < row.switchedIds.size(); ++step)
            UndoStack().undo();
        EXPECT_EQ(snapshot->GetFlags(), 0x1DFu);
        EXPECT_TRUE(snapshot->GetHasLightmapParameter()->IsEnabled());
    }
}

TEST_F(SnapshotTest, TheStateCarriesFlagsOnlyOnceTheyAreWritten)
{
    SnapshotImpl* snapshot = Add(QStringLiteral("A"));
    snapshot->GetAffectsSelectionParameter()->SetValue(true);
    // The switch changed its parameter only. The state map gets the flags when they are written
    // explicitly, so a reader of the map must not expect them before that.
    EXPECT_FALSE(snapshot->GetState().contains(QStringLiteral("flags")));

    snapshot->UpdateFlags();
    EXPECT_EQ(snapshot->GetState().value(QStringLiteral("flags")).toUInt(), 0x1FFu);

    snapshot->GetAffectsSelectionParameter()->SetValue(false);
    // Applying writes the current flags into the state as well: 0x1FF without the 0x20 of the
    // selection switch is 0x1DF.
    snapshot->Apply();
    EXPECT_EQ(snapshot->GetState().value(QStringLiteral("flags")).toUInt(), 0x1DFu);
}

TEST_F(SnapshotTest, TheDescriptionReadsTheStoredCameraWithDefaultsForWhatIsMissing)
{
    struct sCase
    {
        const char* name;
        QVariantMap state;
        sSnapshotDescription expected;
    };
    // Builds the expected description of a stored camera: the values used for missing entries,
    // with the row's own differences on top.
    const auto described = [](const std::function<void(sSnapshotDescription&)>& change) {
        sSnapshotDescription description;
        description.name = QStringLiteral("A");
        description.hasCameraState = true;
        description.distance = 50.0f;
        description.fov = 42.0f;
        description.aspect = 1.7777778f;
        description.nearZ = 0.1f;
        description.farZ = 1000.0f;
        change(description);
        return description;
    };
    // A "camera" entry makes hasCameraState true whatever it holds, even a string. Each value
    // missing below it is filled in on its own, so one absent entry does not disturb the others.
    const sCase cases[] = {
        {"no camera",
         {},
         [] {
             // Without a camera entry the description keeps its own defaults; the fallback values
             // for a stored camera do not apply.
             sSnapshotDescription description;
             description.name = QStringLiteral("A");
             return description;
         }()},
        {"empty camera map", Map({{"camera", QVariantMap()}}), described([](sSnapshotDescription&) {})},
        {"a camera map that is no map", Map({{"camera", QStringLiteral("x")}}),
         described([](sSnapshotDescription&) {})},
        {"rotation is roll, pitch, yaw", Map({{"camera", Map({{"rotation", Numbers({5, 10, 20})}})}}),
         described([](sSnapshotDescription& d) {
             // The stored order is not the order of the description's members: element 0 is the
             // roll, 1 the pitch and 2 the yaw, so 5, 10, 20 gives a yaw of 20.
             d.roll = 5.0f;
             d.pitch = 10.0f;
             d.yaw = 20.0f;
         })},
        {"every number",
         Map({{"camera", Map({{"target", Numbers({1, 2, 3})},
                              {"dist", 7.5f},
                              {"fov", 30.0f},
                              {"aspect", 2.0f},
                              {"nearZ", 0.5f},
                              {"farZ", 80.0f}})}}),
         described([](sSnapshotDescription& d) {
             d.target = glm::vec3(1.0f, 2.0f, 3.0f);
             d.distance = 7.5f;
             d.fov = 30.0f;
             d.aspect = 2.0f;
             d.nearZ = 0.5f;
             d.farZ = 80.0f;
         })},
        {"depth of field flag without its map", Map({{"camera", Map({{"flags", 15}})}}),
         described([](sSnapshotDescription& d) { d.depthOfField = true; })},
        {"depth of field map without flag and fStop",
         Map({{"camera", Map({{"depthOfField", Map({{"focusDistance", 3.0f}})}})}}),
         described([](sSnapshotDescription& d) {
             // The flag and the map are read independently. The map's focus distance is taken
             // although depthOfField stays false, and an fStop missing from a map that is there
             // reads as 1.
             d.fStop = 1.0f;
             d.focusDistance = 3.0f;
         })},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        SnapshotImpl* snapshot = Add(QStringLiteral("ignored"));
        snapshot->SetState(row.state);
        // Set after the state, since no row's state carries a name; the description takes its name
        // from this parameter.
        snapshot->GetNameParameter()->SetValue(QStringLiteral("A"));

        ExpectSameDescription(snapshot->GetDescription(), row.expected);
    }
}

TEST_F(SnapshotTest, ASnapshotMadeFromADescriptionDescribesItselfAlike)
{
    for (bool depthOfField : {false, true}) {
        SCOPED_TRACE(depthOfField ? "depth of field" : "no depth of field");
        sSnapshotDescription description;
        description.name = QStringLiteral("View");
        description.hasCameraState = true;
        description.target = glm::vec3(1.0f, 2.0f, 3.0f);
        description.yaw = 30.0f;
        description.pitch = -20.0f;
        description.roll = 5.0f;
        description.distance = 12.5f;
        description.aspect = 1.5f;
        description.fov = 35.0f;
        description.nearZ = 0.25f;
        description.farZ = 500.0f;
        description.depthOfField = depthOfField;
        // Without depth of field the camera map has no place for these two numbers, so they can
        // come back equal only if they are the defaults that a description gives for them.
        description.fStop = depthOfField ? 2.8f : 8.0f;
        description.focusDistance = depthOfField ? 7.0f : 100.0f;

        ExpectSameDescription(Manager().AddSnapshotFromDescription(description)->GetDescription(), description);
    }
}

TEST_F(SnapshotTest, TwoMetadataEditsAreOneUndoStep)
{
    SnapshotImpl* snapshot = Add(QStringLiteral("A"));
    // Sets the starting metadata without an undo step: the single step counted below belongs to
    // the two edits.
    snapshot->AssignMetadata(Map({{"author", QStringLiteral("first")}}));
    QSignalSpy stateChanges(&Manager(), &ISnapshotManager::stateChanged);

    // The second edit merges into the first one's step. The merged step keeps the oldest "before"
    // and the newest "after", so undoing goes from "third" to "first" and skips "second".
    snapshot->SetMetadata(Map({{"author", QStringLiteral("second")}}));
    snapshot->SetMetadata(Map({{"author", QStringLiteral("third")}}));

    EXPECT_EQ(UndoStack().count(), 1);
    EXPECT_EQ(UndoStack().undoText(), QStringLiteral("Set parameter 70"));
    EXPECT_EQ(snapshot->GetMetadata(), Map({{"author", QStringLiteral("third")}}));
    UndoStack().undo();
    EXPECT_EQ(snapshot->GetMetadata(), Map({{"author", QStringLiteral("first")}}));
    UndoStack().redo();
    EXPECT_EQ(snapshot->GetMetadata(), Map({{"author", QStringLiteral("third")}}));
    // Two edits, one undo and one redo. Merging saves a step on the stack but not an announcement.
    ASSERT_EQ(stateChanges.count(), 4);
    for (const QList<QVariant>& change : stateChanges)
        EXPECT_EQ(change.at(1).toInt(), ParameterIds::SnapshotMetadata);
}

TEST_F(SnapshotTest, TheStartupListIsOneUndoStep)
{
    // Gives the scene an animation, so that index 0 in the entry refers to an existing one.
    m_scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    SnapshotImpl* snapshot = Add(QStringLiteral("A"));
    sStartupAnimation entry;
    entry.animation = 0;
    entry.play = true;
    entry.delay = 1.5f;

    snapshot->SetStartupAnimations({entry});
    // Stops the test on a wrong size, because the next check reads element 0.
    ASSERT_EQ(snapshot->GetStartupAnimations().size(), 1u);
    EXPECT_EQ(snapshot->GetStartupAnimations()[0].delay, 1.5f);
    EXPECT_EQ(UndoStack().count(), 1);
    UndoStack().undo();
    EXPECT_TRUE(snapshot->GetStartupAnimations().empty());
}

TEST_F(SnapshotTest, AKeyReadFromAFileReplacesTheFreshIdOnlyWhenItIsNewAndNotEmpty)
{
    SnapshotImpl* listed = Add(QStringLiteral("A"));
    struct sCase
    {
        const char* name;
        QString key;
        bool taken;
    };
    const sCase cases[] = {
        {"a new key", QStringLiteral("0000abcd"), true},
        {"an empty key", QString(), false},
        {"the key of a listed snapshot", listed->GetId(), false},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Built outside the list, as a snapshot being read would be. The scene must therefore know
        // its key without finding it among the listed snapshots.
        SnapshotImpl read(&m_scene, QStringLiteral("B"));
        const QString fresh = read.GetId();

        read.SetId(row.key);

        EXPECT_EQ(read.GetId(), row.taken ? row.key : fresh);
    }
    // A key that was read is never issued afterwards.
    std::vector<QString> candidates = {QStringLiteral("0000abcd"), QStringLiteral("0000abce")};
    m_scene.SetIdSource([&candidates] {
        const QString next = candidates.front();
        candidates.erase(candidates.begin());
        return next;
    });
    EXPECT_EQ(m_scene.CreateUniqueId(), QStringLiteral("0000abce"));
}

TEST_F(SnapshotTest, SnapshotChoicesCountNoneAndEverySnapshot)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    IEnumParameter* start = m_scene.GetStartSnapshotParameter();

    EXPECT_EQ(start->GetCount(), 3);
    // Entry 0 is "none" and has an empty text; snapshot i is entry i + 1. The indices -1 and 3 lie
    // just outside the three entries and give an empty text as well.
    const std::vector<QString> texts = {start->GetItemText(-1), start->GetItemText(0), start->GetItemText(1),
                                        start->GetItemText(2), start->GetItemText(3)};
    EXPECT_EQ(texts, (std::vector<QString>{QString(), QString(), QStringLiteral("A"), QStringLiteral("B"), QString()}));
    EXPECT_TRUE(start->IsEnabled());

    QSignalSpy changes(start, &IParameter::changed);
    // An index outside the choices selects none: 7 and -1 both end at 0.
    for (int index : {2, 7, -1}) {
        start->SetValueNoUndo(index);
        EXPECT_EQ(start->GetValue(), index == 2 ? 2 : 0) << index;
    }
    // The last call goes from 0 to 0 and is announced all the same, so listeners cannot take the
    // signal as proof of a different value.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(UndoStack().count(), 0);
}

TEST_F(SnapshotTest, ChoosingTheChosenSnapshotStillPushes)
{
    SnapshotImpl* first = Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    IEnumParameter* next = first->GetNextSnapshotParameter();
    // Makes B the current choice without a step, so the step counted below comes from choosing it
    // a second time.
    next->SetValueNoUndo(2);

    next->SetValue(2);

    EXPECT_EQ(UndoStack().count(), 1);
    EXPECT_EQ(UndoStack().undoText(), QStringLiteral("Set parameter %1").arg(ParameterIds::SnapshotNext));
    EXPECT_EQ(next->GetValue(), 2);
}

TEST_F(SnapshotTest, ChoicesFollowRenamesReorderingAndRemoval)
{
    SnapshotImpl* first = Add(QStringLiteral("A"));
    SnapshotImpl* chosen = Add(QStringLiteral("B"));
    auto* node = new TestTapActionNode(QStringLiteral("Note"), &m_scene);
    m_scene.GetRoot().AddChild(node, false);
    struct sChoice
    {
        const char* name;
        IEnumParameter* parameter;
    };
    // Three holders of a snapshot choice in different places: the scene, another snapshot and a
    // node. Each has to follow the list in the same way.
    const sChoice choices[] = {
        {"start snapshot", m_scene.GetStartSnapshotParameter()},
        {"next snapshot", first->GetNextSnapshotParameter()},
        {"tap action", node->GetSnapshotParameter()},
    };
    // Entry 2 is the second snapshot, B, because entry 0 means none.
    for (const sChoice& choice : choices)
        choice.parameter->SetValue(2);
    UndoStack().clear();

    // Only a rename changes what the choices show.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into a
    // vector.
    for (const sChoice& choice : choices)
        spies.push_back(std::make_unique<QSignalSpy>(choice.parameter, &IParameter::changed));
    chosen->GetDurationParameter()->SetValue(4.0f);
    chosen->GetVisibleParameter()->SetValue(false);
    for (size_t index = 0; index < spies.size(); ++index)
        EXPECT_EQ(spies[index]->count(), 0) << choices[index].name;
    chosen->GetNameParameter()->SetValue(QStringLiteral("Renamed"));
    for (size_t index = 0; index < spies.size(); ++index)
        EXPECT_EQ(spies[index]->count(), 1) << choices[index].name;

    // The choice follows the snapshot and not the number: B moves from index 1 to 0, so its entry
    // goes from 2 to 1.
    Manager().MoveSnapshot(chosen, 0);
    Manager().RemoveSnapshot(chosen);
    // Takes back the removal only, the newest step. The choices had fallen to none with it and
    // must find B again at entry 1, which the checks below confirm.
    UndoStack().undo();
    for (const sChoice& choice : choices) {
        SCOPED_TRACE(choice.name);
        EXPECT_EQ(choice.parameter->GetValue(), 1) << "moved to the front";
        EXPECT_EQ(choice.parameter->GetItemText(1), QStringLiteral("Renamed"));
    }
    // Removing the chosen snapshot sets the choice to 0 rather than leaving it on whichever
    // snapshot now has that index.
    UndoStack().redo();
    for (const sChoice& choice : choices)
        EXPECT_EQ(choice.parameter->GetValue(), 0) << choice.name << ": removed";
    UndoStack().undo();
    for (const sChoice& choice : choices)
        EXPECT_EQ(choice.parameter->GetValue(), 1) << choice.name << ": back";
}

TEST_F(SnapshotTest, ApplyingRestoresThePartsTheSwitchesChooseAsOneUndoStep)
{
    IMaterialManager* materials = m_scene.GetMaterialManager();
    IMaterial* first = materials->CreateMaterial(QStringLiteral("First"));
    IMaterial* second = materials->CreateMaterial(QStringLiteral("Second"));
    MeshNode* mesh = AddMeshNode(m_scene.GetRoot(), "mesh");
    Geometry* geometry = AddQuad(*mesh, first, 0.0f, eQuadFacing::FrontTowardsEye);
    // Drops any steps from building the scene; the loop below undoes everything on the stack,
    // which must not reach back into this setup.
    UndoStack().clear();
    struct sPart
    {
        const char* name;
        // A pointer to the getter instead of the parameter itself, since each round works on a
        // snapshot of its own.
        IBooleanParameter* (ISnapshot::*switchOf)();
        // Returned as a QVariant so that numbers, switches and names can be compared in one loop.
        std::function<QVariant()> read;
        std::function<void()> change; // one undo step
    };
    // One entry for each part with a switch, apart from the lightmap, which has its own test. A
    // change must lead to a value the scene does not have yet, or the check inside the loop stops
    // the test.
    const sPart parts[] = {
        {"camera", &ISnapshot::GetHasCameraStateParameter,
         [this] { return QVariant(m_scene.GetCamera()->GetDistanceParameter()->GetValue()); },
         [this] { m_scene.GetCamera()->GetDistanceParameter()->SetValue(77.0f); }},
        {"environment", &ISnapshot::GetHasEnvironmentParameter,
         [this] { return QVariant(m_scene.GetEnvironmentIntensityParameter()->GetValue()); },
         [this] { m_scene.GetEnvironmentIntensityParameter()->SetValue(300.0f); }},
        {"background", &ISnapshot::GetHasBackgroundParameter,
         [this] { return QVariant(m_scene.GetBackgroundModeParameter()->GetValue()); },
         [this] { m_scene.GetBackgroundModeParameter()->SetValue(BackgroundSpherical); }},
        {"transforms", &ISnapshot::GetHasTransformationsParameter,
         [mesh] { return QVariant(mesh->GetPositionParameter()->GetValue().x); },
         [mesh] { mesh->GetPositionParameter()->SetValue(glm::vec3(5.0f)); }},
        {"visibility", &ISnapshot::GetHasVisibilityParameter,
         [mesh] { return QVariant(mesh->GetVisibilityParameter()->GetValue()); },
         [mesh] { mesh->GetVisibilityParameter()->SetValue(false); }},
        {"materials", &ISnapshot::GetHasAssignedMaterialsParameter,
         [geometry] { return QVariant(geometry->GetMaterial()->GetName()); },
         [this, first, second] { m_scene.ReplaceMaterial(first, second); }},
    };
    // The null entry stands for the round with all switches on; six more rounds each turn one part
    // off.
    std::vector<const sPart*> kept = {nullptr};
    for (const sPart& part : parts)
        kept.push_back(&part);
    for (const sPart* off : kept) {
        SCOPED_TRACE(off ? off->name : "every part");
        std::vector<QVariant> before;
        for (const sPart& part : parts)
            before.push_back(part.read());
        // Stores the scene as it is before the changes, so the values in "before" are also the
        // ones in the snapshot.
        ISnapshot* snapshot = Manager().AddSnapshot();
        if (off)
            (snapshot->*(off->switchOf))()->SetValue(false);
        std::vector<QVariant> after;
        for (const sPart& part : parts) {
            part.change();
            after.push_back(part.read());
            // A change without effect would make the restored value indistinguishable from the
            // changed one, and the checks after applying would prove nothing.
            ASSERT_NE(after.back(), before[after.size() - 1]) << part.name;
        }
        const int steps = UndoStack().count();

        snapshot->Apply();

        // However many parts are restored, applying adds one step. With all switches on, the stack
        // holds 1 addition and 6 changes, and goes from 7 to 8.
        EXPECT_EQ(UndoStack().count(), steps + 1);
        // The part that is switched off keeps the changed value; the others return to what the
        // snapshot stored.
        for (size_t index = 0; index < std::size(parts); ++index)
            EXPECT_EQ(parts[index].read(), &parts[index] == off ? after[index] : before[index]) << parts[index].name;
        UndoStack().undo();
        for (size_t index = 0; index < std::size(parts); ++index)
            EXPECT_EQ(parts[index].read(), after[index]) << parts[index].name;

        // Takes back the changes, the switch and the added snapshot, so the next round reads the
        // same starting values in "before".
        while (UndoStack().canUndo())
            UndoStack().undo();
    }
}

TEST_F(SnapshotTest, ASnapshotKeepsTheLightmapOfItsCreationAndAppliesItOnlyWhenSwitchedOn)
{
    const std::shared_ptr<IImage> baked = Picture();
    m_scene.SetLightmap(baked);
    auto* snapshot = static_cast<SnapshotImpl*>(Manager().AddSnapshot());
    ASSERT_EQ(snapshot->GetLightmap(), baked);
    // Taken right after the addition, while the scene is unchanged, so the stored state must equal
    // a freshly read one.
    EXPECT_EQ(snapshot->GetState(), m_scene.GetSceneState(1));

    const std::shared_ptr<IImage> later = Picture();
    m_scene.SetLightmap(later);
    // Replaces the stored state but not the lightmap: the snapshot still holds the one that was
    // set when it was added, not the scene's present one.
    snapshot->Update();
    EXPECT_EQ(snapshot->GetLightmap(), baked) << "an update keeps it";

    snapshot->Apply();
    EXPECT_EQ(m_scene.GetBakedLightmap(), baked);
    // Undoes the applying alone. The update before it is a separate step and stays in place.
    UndoStack().undo();
    EXPECT_EQ(m_scene.GetBakedLightmap(), later);

    // The scene now has the later lightmap, so an unchanged pointer after applying shows that the
    // snapshot's own one was left out.
    snapshot->GetHasLightmapParameter()->SetValue(false);
    snapshot->Apply();
    EXPECT_EQ(m_scene.GetBakedLightmap(), later);
}

TEST_F(SnapshotTest, UpdatingStoresTheSceneAndANewPreviewAsOneUndoStep)
{
    SnapshotImpl* snapshot = Add(QStringLiteral("A"));
    const QVariantMap stored = snapshot->GetState();
    const QImage preview = snapshot->GetPreview();
    // The one-pixel preview of a snapshot made from a state. It has to be there first, or the null
    // preview after the update would not show a replacement.
    ASSERT_FALSE(preview.isNull());
    // Makes the scene differ from the stored state without a step, which leaves the update's step
    // as the only one on the stack.
    m_scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(250.0f);
    QSignalSpy stateChanges(&Manager(), &ISnapshotManager::stateChanged);

    snapshot->Update();

    EXPECT_EQ(UndoStack().count(), 1);
    EXPECT_EQ(snapshot->GetState(), m_scene.GetSceneState(1));
    EXPECT_TRUE(snapshot->GetPreview().isNull()) << "no renderer draws a preview here";
    UndoStack().undo();
    EXPECT_EQ(snapshot->GetState(), stored);
    // State and preview belong to the same step: one undo brings back both. QImage compares the
    // pixels here, not the object.
    EXPECT_EQ(snapshot->GetPreview(), preview);
    UndoStack().redo();
    EXPECT_EQ(snapshot->GetState().value(QStringLiteral("environment")).toMap().value(QStringLiteral("intensity")),
              QVariant(250.0f));
    // The update, its undo and its redo each announce once, with the id of the state; the preview
    // gets no announcement of its own.
    ASSERT_EQ(stateChanges.count(), 3);
    for (const QList<QVariant>& change : stateChanges) {
        EXPECT_EQ(change.at(0).value<ISnapshot*>(), snapshot);
        EXPECT_EQ(change.at(1).toInt(), ParameterIds::SnapshotState);
    }
}

TEST_F(SnapshotTest, UpdatingFromAWorkerPushesAndAnnouncesOnTheScenesThread)
{
    SnapshotImpl* snapshot = Add(QStringLiteral("A"));
    std::vector<QThread*> announcedOn;
    // Goes before the list: it ends the connection.
    QObject receiver;
    // Connected directly so that the recorded thread is the one that emits, not the one the
    // receiver lives on.
    QObject::connect(
        &Manager(), &ISnapshotManager::stateChanged, &receiver,
        [&announcedOn](ISnapshot*, int) { announcedOn.push_back(QThread::currentThread()); }, Qt::DirectConnection);

    UpdateOnWorker(snapshot);

    EXPECT_EQ(UndoStack().count(), 1);
    // The snapshot was added with nothing but a name in its state, so a camera entry can only come
    // from the update.
    EXPECT_TRUE(snapshot->GetState().contains(QStringLiteral("camera")));
    EXPECT_EQ(announcedOn, std::vector<QThread*>{m_scene.thread()});
}

// The sanitizer build reports the update touching a freed snapshot.
TEST_F(SnapshotTest, AnUpdateWhoseSnapshotGoesBeforeTheScenesThreadRunsItPushesNothing)
{
    struct sCase
    {
        const char* name;
        // Must leave the list empty and the snapshot deleted. It runs on the scene's thread while
        // the worker is still waiting inside Update.
        std::function<void(Scene&, ISnapshotManager&, QUndoStack&)> freeSnapshot;
    };
    const sCase cases[] = {
        {"removed, then the removal dropped from the stack",
         [](Scene&, ISnapshotManager& manager, QUndoStack& stack) {
             // Removing only hands the snapshot to the command on the stack; clearing the stack
             // then deletes it.
             manager.RemoveSnapshot(manager.GetSnapshot(0));
             stack.clear();
         }},
        {"the document cleared, as a load does", [](Scene& scene, ISnapshotManager&, QUndoStack&) { scene.Clear(); }},
    };
    // Frees the snapshot when the update's call reaches the scene's thread, just before it runs.
    class FreeOnArrival : public QObject
    {
    public:
        // Takes over the function that frees the snapshot; an empty one means that it has run
        // already.
        FreeOnArrival(QObject* scene, std::function<void()> free) : m_pScene(scene), m_free(std::move(free)) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The function is emptied before it is called, so it runs once even if freeing the
            // snapshot, or a later call to the scene, brings another MetaCall event through this
            // filter.
            if (watched == m_pScene && event->type() == QEvent::MetaCall && m_free)
                std::exchange(m_free, nullptr)();
            // Lets the event go on, unlike a filter that drops it: the update's call must really
            // run on the scene's thread and find its snapshot gone.
            return false;
        }

    private:
        QObject* m_pScene;
        std::function<void()> m_free;
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        m_scene.Clear();
        SnapshotImpl* snapshot = Add(QStringLiteral("A"));
        // Made anew for each row, because it fires only once and frees the snapshot in that row's
        // way.
        FreeOnArrival freeOnArrival(&m_scene, [&] { row.freeSnapshot(m_scene, Manager(), UndoStack()); });
        QCoreApplication::instance()->installEventFilter(&freeOnArrival);

        UpdateOnWorker(snapshot);
        QCoreApplication::instance()->removeEventFilter(&freeOnArrival);

        // Also shows that the filter fired: the snapshot would still be listed if the update's
        // call had not come in as a queued event.
        EXPECT_EQ(Manager().GetSnapshotCount(), 0u);
        EXPECT_EQ(UndoStack().count(), 0) << "no update command";
    }
}
