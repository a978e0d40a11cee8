/*
 * Builds a whole scene, or a set of nodes, as chunks in a memory buffer and returns the bytes.
 * WriteScene puts one root chunk around everything and reports progress per geometry and material
 * chunk, while SaveNodes writes bare top-level chunks, the form the loader's paste reads. Save
 * puts the bytes of WriteScene on disk and translates file errors. The chunk order in WriteScene
 * matters, because later chunks refer to animations listed earlier.
 */
#include "app/scenefile/VelmoraSceneSaver.h"

#include "app/scenefile/chunks/AnimationChunks.h"
#include "app/scenefile/chunks/CalloutStyleChunks.h"
#include "app/scenefile/chunks/CameraChunks.h"
#include "app/scenefile/chunks/MaterialChunks.h"
#include "app/scenefile/chunks/NodeChunks.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/SceneSettingsChunks.h"
#include "app/scenefile/chunks/SnapshotChunks.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IMaterialManager.h"

#include <QBuffer>

namespace {

// Counts geometries and not mesh nodes, because progress advances once per geometry chunk: a node
// with 3 geometries adds 3.
int CountGeometries(Node& node)
{
    int count = 0;
    if (auto* meshNode = qobject_cast<MeshNode*>(&node))
        count += int(meshNode->GetGeometryImplCount());
    for (Node* child : node.GetChildren())
        count += CountGeometries(*child);
    return count;
}

} // namespace

VelmoraSceneSaver::VelmoraSceneSaver() = default;

VelmoraSceneSaver::~VelmoraSceneSaver() = default;

bool VelmoraSceneSaver::Save(const sModelSavingContext& context, IScene* scene)
{
    auto* document = dynamic_cast<Scene*>(scene);
    if (!document)
        throw LogicException(QStringLiteral("The scene saver needs a document"));
    const QByteArray data = WriteScene(context, *document);
    try {
        SaveDataToFile(context.fileName, data);
    } catch (const FileException& exception) {
        // The two failures are told apart by the exception's text alone, so this prefix must match
        // the wording that SaveDataToFile uses. Any other text is reported as a write failure.
        if (exception.GetErrorText().startsWith(QLatin1String("Can't open the file")))
            throw SceneSaverException(QStringLiteral("Can't open file '%1' for writing").arg(context.fileName));
        throw SceneSaverException(QStringLiteral("Can't write file '%1'").arg(context.fileName));
    }
    return true;
}

QByteArray VelmoraSceneSaver::WriteScene(const sModelSavingContext& context, Scene& scene)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    sSceneWriting writing(out);
    writing.context = context;
    writing.fileSave = true;
    writing.onGeometryWritten = [this] { OnChunkWritten(); };
    writing.onMaterialWritten = [this] { OnChunkWritten(); };
    IMaterialManager& materials = *scene.GetMaterialManager();
    m_iProgress = 0;
    // The total has to be known before the first chunk is written. With 6 geometries and 2
    // materials, each chunk moves the progress by 1/8.
    m_iProgressTotal = CountGeometries(scene.GetRoot()) + int(materials.GetMaterialCount());

    // Logs the tracks the file leaves out; the document keeps them for undo.
    scene.CleanupAnimationTracks();
    SceneFile::BeginRootChunk(out);
    WriteSceneName(writing, scene);
    WriteSettings(writing, scene);
    // Fills writing.listedAnimations, by which WriteNodeTracks picks the tracks to write. If the
    // nodes came first, the list would still be empty and their tracks would be left out.
    WriteAnimations(writing, scene);
    WriteCamera(writing, scene);
    WriteSnapshots(writing, scene.GetSnapshotManagerImpl(), RunningImageManager());
    WriteCalloutStyles(writing, scene.GetCalloutStyleManagerImpl());
    WriteMaterials(writing, materials);
    WriteNode(writing, scene.GetRoot(), false);
    WriteMetadata(writing, scene.GetMetadata());
    out.EndChunk();
    buffer.close();
    return buffer.data();
}

QByteArray VelmoraSceneSaver::SaveNodes(const std::vector<INode*>& nodes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    sSceneWriting writing(out);
    writing.fileSave = false;
    std::vector<Node*> written;
    for (INode* node : nodes) {
        // Nodes of another INode implementation are left out without an error.
        if (auto* implementation = qobject_cast<Node*>(node))
            written.push_back(implementation);
    }
    WriteUsedMaterials(writing, written);
    for (Node* node : written) {
        // ReadClipboardNodes passes over a top-level decal as well, so both sides agree on the
        // form.
        if (node->GetType() != SceneElementDecalNode)
            WriteNode(writing, *node, true);
    }
    buffer.close();
    return buffer.data();
}

void VelmoraSceneSaver::OnChunkWritten()
{
    ++m_iProgress;
    // Guards the division when nothing was counted.
    if (m_iProgressTotal > 0)
        emit updateProgress(float(m_iProgress) / float(m_iProgressTotal));
}
