/*
 * Turns scene chunks held in memory into document content, from a whole file or from the
 * clipboard. For a file, Check fills m_data and walks it without applying anything, Open walks the
 * same bytes into the scene, and DoStep goes back to the material and geometry chunks which that
 * walk put aside. LoadNodesFromData runs the same stages for a paste within one call. The steps
 * use the reader and the reading that Open or a paste stored in the members, so there are none
 * before that.
 */
#include "app/scenefile/VelmoraSceneLoader.h"

#include "app/SimpleMaterialCreator.h"
#include "app/scenefile/chunks/AnimationChunks.h"
#include "app/scenefile/chunks/CalloutStyleChunks.h"
#include "app/scenefile/chunks/CameraChunks.h"
#include "app/scenefile/chunks/GeometryChunks.h"
#include "app/scenefile/chunks/MaterialChunks.h"
#include "app/scenefile/chunks/NodeChunks.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/chunks/SceneSettingsChunks.h"
#include "app/scenefile/chunks/SnapshotChunks.h"
#include "geometry/BoundingBox.h"
#include "materials/MaterialRenderState.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IAnimation.h"
#include "ICamera.h"
#include "Loggers.h"

#include <QFileInfo>

#include <glm/gtc/matrix_inverse.hpp>

namespace {

// SaveNodes writes no root chunk, so clipboard data carries no version of its own and is read as
// the current one.
constexpr quint16 ClipboardVersion = SceneFile::CurrentVersion;

// The box carried by the matrix, as an axis-aligned box: the centre as a point, the half extents through the
// absolute upper 3x3 part. An empty box counts as all zeros.
sBoundingBox TransformBox(const sBoundingBox& box, const glm::mat4& matrix)
{
    // The corners of an empty box must stay out of the arithmetic below. With zeros instead, the
    // result is a box of no size at the matrix's translation.
    const bool empty = IsEmpty(box);
    const glm::vec3 centre = empty ? glm::vec3(0.0f) : (box.min + box.max) * 0.5f;
    const glm::vec3 half = empty ? glm::vec3(0.0f) : (box.max - box.min) * 0.5f;
    const glm::vec3 movedCentre = glm::vec3(matrix * glm::vec4(centre, 1.0f));
    glm::vec3 movedHalf(0.0f);
    // Sums what each axis of the box adds to the new extents. With half extents (2, 1, 1) and a
    // quarter turn about z, column 0 is (0, 1, 0) and column 1 is (-1, 0, 0), so movedHalf becomes
    // (1, 2, 1). Without the absolute value the -1 would give a negative extent.
    for (int column = 0; column < 3; ++column)
        movedHalf += glm::abs(glm::vec3(matrix[column])) * half[column];
    sBoundingBox result;
    result.min = movedCentre - movedHalf;
    result.max = movedCentre + movedHalf;
    return result;
}

// Z points up here: the middle in x and y, at the lowest z. A box from (0, 0, 2) to (4, 2, 6)
// gives (2, 1, 2).
glm::vec3 BottomCentre(const sBoundingBox& box)
{
    return glm::vec3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.min.z);
}

} // namespace

VelmoraSceneLoader::VelmoraSceneLoader() = default;

VelmoraSceneLoader::~VelmoraSceneLoader() = default;

bool VelmoraSceneLoader::CanLoad(const sModelLoadingContext& context)
{
    // The part after the last dot decides, so "a.b.MIVOSCENE" is accepted too. The file itself is
    // not opened.
    return QFileInfo(context.fileName).suffix().compare(QLatin1String("mivoScene"), Qt::CaseInsensitive) == 0;
}

// A full load takes the view from the file's camera chunk, and a fit afterwards would move it.
bool VelmoraSceneLoader::NeedsCameraFit()
{
    return false;
}

// Leaves the root chunk open: the caller reads its subchunks and then has to close it.
quint16 VelmoraSceneLoader::OpenRoot(SceneChunkReader& reader) const
{
    const SceneFile::sVersion version = SceneFile::OpenRootChunk(reader);
    reader.SkipToSubchunks();
    return version.version;
}

void VelmoraSceneLoader::Check(sModelLoadingContext& context)
{
    LogInformation() << QStringLiteral("Mivo scene loader is about to load scene '%1'").arg(context.fileName);
    // Open and the steps parse these bytes again instead of the file, so a change on disk after
    // the check has no effect on what is loaded.
    m_data = ReadAllFile(context.fileName);
    SceneChunkReader reader(m_data);
    const SceneFile::sVersion version = SceneFile::ReadRootChunk(reader);
    // The version packs two numbers into 16 bits: 515 is logged as 2.3, since 515 / 256 is 2 and
    // the remainder is 3. Logging comes before CheckVersion, so the log also names the version of
    // a file that is refused.
    LogInformation() << QString::asprintf("File format version: %d.%d.%d", version.version / 256, version.version % 256,
                                          version.build);
    SceneFile::CheckVersion(version);
    reader.SkipToSubchunks();
    context.version = version.version;

    sSceneReading check(reader);
    check.apply = false;
    check.fullLoad = context.replaceScene;
    check.version = version.version;
    ReadRootSubchunks(check);
    reader.CloseChunk();
    // Has to follow the walk, which fills check.streamChecks.
    CheckNotedStreams(check);
    // Set after everything has passed: when a first Check throws, Open will check again.
    m_bChecked = true;
}

void VelmoraSceneLoader::Open(sModelLoadingContext& context, IScene* scene)
{
    auto* document = dynamic_cast<Scene*>(scene);
    if (!document)
        throw LogicException(QStringLiteral("The scene loader needs a document"));
    if (!m_bChecked)
        Check(context);
    m_context = context;

    // The reading holds a reference to the reader, and DoStep uses both after Open has returned,
    // so both are members.
    m_pReader = std::make_unique<SceneChunkReader>(m_data);
    m_pReading = std::make_unique<sSceneReading>(*m_pReader);
    sSceneReading& reading = *m_pReading;
    reading.version = OpenRoot(*m_pReader);
    context.version = reading.version;
    m_context.version = reading.version;
    reading.apply = true;
    reading.fullLoad = context.replaceScene;
    reading.scene = document;
    reading.folder = context.folder;
    reading.defaultMaterial = GetDefaultMaterial(document->GetMaterialManager());
    // The camera node exists before the read, so its id counts as taken from the start. A file
    // element with the same id then keeps its fresh one.
    if (INode* cameraNode = document->GetCamera()->GetNode())
        reading.idsInUse.insert(cameraNode->GetId());
    ReadRootSubchunks(reading);
    m_pReader->CloseChunk();
}

// Handles the chunks in the order the file has them. CloseChunk skips whatever a case left unread,
// which is how unknown ids and the chunks an import ignores are passed over.
void VelmoraSceneLoader::ReadRootSubchunks(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    // The check validates the whole file, also what an import then leaves unread.
    const bool full = reading.fullLoad || !reading.apply;
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::LegacyMetadata: {
            if (!full)
                break;
            // Parsed in both passes, so that damage shows up in the check; just the result is held
            // back there.
            const QVariantMap metadata = ReadLegacyMetadata(reading);
            if (reading.apply)
                reading.scene->SetMetadata(metadata);
            break;
        }
        case SceneChunk::Metadata: {
            if (!full)
                break;
            const QVariantMap metadata = ReadMetadata(reading);
            if (reading.apply)
                reading.scene->SetMetadata(metadata);
            break;
        }
        case SceneChunk::SceneName:
            if (full)
                ReadSceneName(reading);
            break;
        // A saved file has its settings before its animations, so the start-up list waits in
        // reading.pendingStartup until ReadAnimations has built the list its indices point into.
        case SceneChunk::Settings:
            if (full)
                ReadSettings(reading);
            break;
        case SceneChunk::Camera:
            if (full)
                ReadCamera(reading);
            break;
        // An import skips this chunk when applying, which leaves reading.animations empty.
        // ReadNodeTracks then finds no id and drops the tracks of the imported nodes.
        case SceneChunk::Animations:
            if (full)
                ReadAnimations(reading);
            break;
        case SceneChunk::Snapshots:
            if (full)
                ReadSnapshots(reading, RunningImageManager());
            break;
        case SceneChunk::CalloutStyles:
            if (full)
                ReadCalloutStyles(reading);
            break;
        // Read on an import as well, because the nodes it adds refer to these materials by name.
        case SceneChunk::Materials:
            ReadMaterialList(reading);
            break;
        // At this level a plain node chunk is the scene's root, which the saver writes with its
        // whole tree.
        case SceneChunk::PlainNode:
            ReadRootNode(reading);
            break;
        default:
            break;
        }
        in.CloseChunk();
    }
}

int VelmoraSceneLoader::GetStepsCount()
{
    if (!m_pReading)
        return 0;
    return int(m_pReading->materialSteps.size() + m_pReading->geometrySteps.size());
}

void VelmoraSceneLoader::DoStep(sModelLoadingContext& context, int index, IMaterialCreator* creator)
{
    // The steps read with the context that Open copied.
    Q_UNUSED(context)
    if (!m_pReading || index < 0 || index >= GetStepsCount())
        throw SceneLoaderException(QStringLiteral("Invalid loading step."));
    sSceneReading& reading = *m_pReading;
    // Material steps take the first indices and geometry steps follow. With 3 materials and 5
    // geometries, indices 0 to 2 are materials and index 4 is geometry step 1.
    if (size_t(index) < reading.materialSteps.size()) {
        reading.in.EnterPlace(reading.materialSteps[size_t(index)]);
        ReadMaterial(reading, creator, m_context);
        reading.in.CloseChunk();
        return;
    }
    const size_t geometryIndex = size_t(index) - reading.materialSteps.size();
    const sSceneReading::sGeometryStep& step = reading.geometrySteps[geometryIndex];
    // The step holds a QPointer, which turns null when the mesh node is deleted between planning
    // and reading the step.
    if (!step.node)
        throw LogicException(QStringLiteral("The mesh node of a geometry step is gone"));
    reading.in.EnterPlace(step.place);
    ReadGeometry(reading, step.node);
    reading.in.CloseChunk();
}

std::vector<Node*> VelmoraSceneLoader::ReadClipboardNodes(sSceneReading& reading, Node* parent)
{
    std::vector<Node*> nodes;
    SceneChunkReader& in = reading.in;
    // No root chunk encloses the clipboard form, so the loop starts at the top level of the data
    // without opening one.
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        if (id == SceneChunk::Materials) {
            ReadMaterialList(reading);
        } else if (IsReadableNodeChunk(id) && id != SceneChunk::DecalNode) {
            // A decal belongs to its target: one alone on the clipboard has nothing to lie on.
            Node* node = ReadChildNode(reading, id, parent);
            // Null in the check pass, where no node is made.
            if (node)
                nodes.push_back(node);
        }
        in.CloseChunk();
    }
    return nodes;
}

void VelmoraSceneLoader::LoadNodesFromData(INode* parent, IScene* scene, const QByteArray& data)
{
    auto* document = dynamic_cast<Scene*>(scene);
    auto* target = qobject_cast<Node*>(parent);
    if (!document || !target)
        throw LogicException(QStringLiteral("Pasting needs a document and a node of it"));

    // Pasted tracks attach to the document's animations of the same id; skeletons only to those pasted along.
    QHash<QString, IAnimation*> animationsById;
    IAnimationManager* animations = document->GetAnimationManager();
    for (size_t index = 0; index < animations->GetAnimationCount(); ++index)
        animationsById.insert(animations->GetAnimation(index)->GetId(), animations->GetAnimation(index));

    m_data = data;
    m_context = sModelLoadingContext();
    m_context.replaceScene = false;
    m_context.version = ClipboardVersion;
    {
        // The nodes alone first: a tree too deep on its own is damaged data, one too deep only below this target
        // is an edit that is refused.
        SceneChunkReader checkReader(m_data);
        // The check gets a reader of its own, since the real reading has to start again at the
        // first byte.
        sSceneReading check(checkReader);
        check.apply = false;
        check.fullLoad = false;
        check.version = ClipboardVersion;
        // The ids are needed here although nothing is applied: ReadNodeTracks skips the tracks of
        // an id it does not find, and they would go unchecked.
        for (auto found = animationsById.cbegin(); found != animationsById.cend(); ++found)
            check.animations.insert(found.key(), nullptr);
        ReadClipboardNodes(check, nullptr);
        CheckNotedStreams(check);
        // check.nodeDepth was left at 0, so the deepest level is counted from the pasted nodes
        // themselves and not from the scene's root.
        if (!target->AcceptsSubtreeLevels(check.deepestNodeDepth))
            return;
    }

    m_pReader = std::make_unique<SceneChunkReader>(m_data);
    m_pReading = std::make_unique<sSceneReading>(*m_pReader);
    sSceneReading& reading = *m_pReading;
    reading.apply = true;
    reading.fullLoad = false;
    reading.version = ClipboardVersion;
    reading.scene = document;
    reading.defaultMaterial = GetDefaultMaterial(document->GetMaterialManager());
    reading.nodeDepth = target->GetDepth();
    reading.animations = animationsById;

    const glm::mat4 parentWorld = target->GetWorldMatrix();
    // Measured before the pasted nodes join target, because afterwards its box could include them
    // and the anchor would shift.
    const glm::vec3 anchor = BottomCentre(TransformBox(target->GetBoundingBox(), parentWorld));
    const std::vector<Node*> nodes = ReadClipboardNodes(reading, target);
    sModelLoadingContext context = m_context;
    SimpleMaterialCreator creator(document->GetMaterialManager());
    // All steps run here at once, since the boxes measured next need the geometry.
    for (int index = 0; index < GetStepsCount(); ++index)
        DoStep(context, index, &creator);

    // Each top-level node's local matrix still holds its world transform from the source, so this
    // box is in the world coordinates of the copied scene.
    sBoundingBox group;
    for (Node* node : nodes) {
        node->UpdateBoundingBoxes();
        // TransformBox would turn an empty box into a point, and that point would stretch the
        // group's box.
        if (!IsEmpty(node->GetBoundingBox()))
            Include(group, TransformBox(node->GetBoundingBox(), node->GetLocalMatrix()));
    }
    if (!IsEmpty(group)) {
        glm::vec3 translation = BottomCentre(group);
        if (target != &document->GetRoot())
            translation += glm::vec3(parentWorld[3]) - anchor;
        // Parent's world matrix with another translation. Its inverse cancels parent's rotation
        // and scale, so the group is just shifted in the world, by anchor minus its bottom centre.
        // With the bottom centre at (10, 0, 0), parent at (1, 2, 0) and the anchor at (1, 2, 3),
        // the translation is (10, 0, -3) and the shift (-9, 2, 3), which ends on the anchor.
        glm::mat4 placement = parentWorld;
        placement[3] = glm::vec4(translation, 1.0f);
        const glm::mat4 inverse = glm::inverse(placement);
        for (Node* node : nodes)
            node->SetLocalMatrix(inverse * node->GetLocalMatrix());
    }
    document->SetSelection(std::set<ISceneElement*>(nodes.begin(), nodes.end()), SelectionReplace);
}
