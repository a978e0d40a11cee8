#pragma once

#include "CoreGlobal.h"

#include "IModelLoader.h"
#include "IModelLoaderSteps.h"

#include <QByteArray>

#include <memory>

class INode;
class Node;
class Scene;
class SceneChunkReader;
struct sSceneReading;

// Reads the native scene file into a document (a load into the emptied document, or an import that adds the
// file's nodes), and nodes in the clipboard form for a paste.
//
// Check reads the file and validates all of it without touching the document; Open reads it again into the
// document and plans materials and geometries as steps, which DoStep reads. Every failure throws
// SceneLoaderException (a file that cannot be read, FileException); what was read before it stays.
class CORE_EXPORT VelmoraSceneLoader : public IModelLoader, public IModelLoaderSteps
{
    Q_OBJECT
    Q_INTERFACES(IModelLoaderSteps)

public:
    VelmoraSceneLoader();
    ~VelmoraSceneLoader() override;

    static const char* GetClassKey() { return "models.loading.mivoScene"; }

    // The suffix "mivoScene" in any case.
    bool CanLoad(const sModelLoadingContext& context) override;
    bool NeedsCameraFit() override;

    void Check(sModelLoadingContext& context) override;
    // Checks first when Check has not run for this loader.
    void Open(sModelLoadingContext& context, IScene* scene) override;
    int GetStepsCount() override;
    // Throws "Invalid loading step." for an index out of range.
    void DoStep(sModelLoadingContext& context, int index, IMaterialCreator* creator) override;
    // Validates the data first, so a damaged clipboard changes nothing, and refuses (changing nothing) nodes that
    // would lie deeper than Node::MaxTreeDepth below parent's root. Top-level nodes join parent (their
    // world transforms written as local ones), then the group moves so that the bottom centre of its box lands
    // on the bottom centre of parent's world box, or under the root on the root's origin. The pasted nodes
    // become the selection.
    void LoadNodesFromData(INode* parent, IScene* scene, const QByteArray& data) override;

private:
    // The reader at the first subchunk of the root chunk; the file's version.
    quint16 OpenRoot(SceneChunkReader& reader) const;
    // The subchunks of the root chunk.
    void ReadRootSubchunks(sSceneReading& reading);
    // The top-level chunks of the clipboard form under parent; the nodes made (none in the check pass).
    std::vector<Node*> ReadClipboardNodes(sSceneReading& reading, Node* parent);

    QByteArray m_data;
    bool m_bChecked = false;
    sModelLoadingContext m_context;
    std::unique_ptr<SceneChunkReader> m_pReader;
    std::unique_ptr<sSceneReading> m_pReading;
};
