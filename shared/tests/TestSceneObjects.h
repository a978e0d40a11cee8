/*
 * Supplies do-nothing scene objects that tests can create without the core, plus an observer that
 * records signals. Getters answer with fixed values such as null, zero, an empty container or an
 * identity matrix, setters keep nothing, and the scene's tool factories throw. No operation emits
 * a signal: a test emits one from the scene, the connected SceneObserver slot passes the arguments
 * to Record, and Record stores them before it emits received. Tests that need a real hierarchy
 * derive from the node and geometry classes and override the tree queries.
 */
#pragma once

// Small implementations of the scene interfaces, shaped like the core's classes (a node that is its own
// parameter owner, a mesh node and a decal node derived from it, a geometry, a scene), so the tests see
// the casts and signals that the real classes get from the interfaces alone. Operations do nothing.

#include "Exceptions.h"
#include "IDecalNode.h"
#include "IGeometry.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IParameterOwner.h"
#include "IScene.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QThread>

// INode comes first because moc expects the QObject-derived base at the head of the list.
// IParameterOwner is a separate second base, so getting to it from an INode pointer takes a
// cross-cast such as dynamic_cast.
class TestNode : public INode, public IParameterOwner
{
    Q_OBJECT
    Q_INTERFACES(INode)

public:
    // The kind is only a stored value and does not follow the C++ class: a TreeNode in the tree
    // tests reports SceneElementNode by default although it derives from TestMeshNode.
    explicit TestNode(eSceneElementType type = SceneElementNode) : m_eType(type) {}

    eSceneElementType GetType() override { return m_eType; }
    QString GetName() override { return QString(); }
    const QString& GetId() override { return m_sId; }
    // Zero under every mask, in step with GetChild returning null, so a walk over a bare node ends
    // at once.
    size_t GetChildCount(eSceneElementType) const override { return 0; }
    ISceneElement* GetChild(size_t, eSceneElementType) const override { return nullptr; }
    INode* GetParent(eSceneElementType) const override { return nullptr; }

    QVariantMap GetMetadata() override { return QVariantMap(); }
    void SetMetadata(QVariantMap) override {}

    IStringParameter* GetNameParameter() override { return nullptr; }
    IBooleanParameter* GetVisibilityParameter() override { return nullptr; }
    IVec3Parameter* GetPositionParameter() override { return nullptr; }
    IVec3Parameter* GetRotationParameter() override { return nullptr; }
    IVec3Parameter* GetScaleParameter() override { return nullptr; }
    IAnimationTrack* InsertAnimationTrack(IAnimation*, eAnimationTrackType, bool, const std::vector<float>&,
                                          const std::vector<float>&) override
    {
        return nullptr;
    }
    void AddAnimationTrack(IAnimation*, eAnimationTrackType, bool, const std::vector<float>&,
                           const std::vector<float>&) override
    {
    }
    bool DeleteAnimationTrack(IAnimation*, IAnimationTrack*) override { return false; }
    const glm::mat4& GetLocalMatrix() override { return m_matrix; }
    glm::mat4 GetAnimatedLocalMatrix(IAnimation*, float) override { return m_matrix; }
    std::vector<IAnimationTrack*> GetAnimationTracks(IAnimation*) override { return {}; }
    void SetLocalMatrix(const glm::mat4&) override {}
    // Local, world and inverse world matrix are the same member; that is consistent because the
    // identity is its own inverse.
    const glm::mat4& GetWorldMatrix() override { return m_matrix; }
    void SetWorldMatrix(const glm::mat4&) override {}
    const glm::mat4& GetInverseWorldMatrix() override { return m_matrix; }
    const sBoundingBox& GetBoundingBox() override { return m_box; }
    void UpdateBoundingBoxes() override {}
    INode* CreateChildNode(const QString&, eSceneElementType, bool) override { return nullptr; }
    ISceneElement* RemoveChild(ISceneElement*) override { return nullptr; }
    void PasteNodes(const QByteArray&) override {}
    ISkeleton* CreateSkeleton(const char*, const std::vector<std::string>&, const std::vector<glm::mat4>&,
                              const std::vector<glm::mat4>&) override
    {
        return nullptr;
    }

    ICoreInstance* GetCoreInstance() override { return nullptr; }
    void PushCommand(QUndoCommand*) override {}
    void OnParameterChanged(int) override {}

private:
    eSceneElementType m_eType;
    QString m_sId;
    // The 1.0f puts ones on the diagonal; a default-constructed glm matrix need not be the
    // identity.
    glm::mat4 m_matrix{1.0f};
    sBoundingBox m_box;
};

class TestMeshNode : public TestNode, public IMeshNode
{
    Q_OBJECT
    Q_INTERFACES(IMeshNode)

public:
    explicit TestMeshNode(eSceneElementType type = SceneElementMeshNode) : TestNode(type) {}

    IGeometry* AddGeometryFromVertices(IMaterial*, const std::vector<sImportVertex>&,
                                       const std::vector<uint32_t>&) override
    {
        return nullptr;
    }
    IGeometry* AddGeometry(IMaterial*) override { return nullptr; }
    // Stays 0 even in TreeNode, whose geometries are reachable only through GetChildCount and
    // GetChild with the geometry bit in the mask.
    size_t GetGeometryCount() override { return 0; }
    IGeometry* GetGeometry(size_t) override { return nullptr; }
    int GetGeometryIndex(IGeometry*) override { return -1; }
    IIntegerParameter* GetRenderingPriorityParameter() override { return nullptr; }
    IBooleanParameter* GetUsesLightmapParameter() override { return nullptr; }
    IBooleanParameter* GetCastsShadowsParameter() override { return nullptr; }
};

// IDecalNode::GetScaleParameter has the name of INode's with another return type, so no class that
// derives from both can override it. This part shares the node's virtual IDecalNode base and overrides it
// there; the node still lists IDecalNode as a direct base, so it answers the facet by class name too.
class TestDecalScale : public virtual IDecalNode
{
public:
    // Replaces only the version in IDecalNode; INode's GetScaleParameter, which returns a vector
    // parameter, keeps TestNode's override. A call by plain name on a TestDecalNode is ambiguous,
    // so callers go through an INode or IDecalNode pointer.
    IScalarParameter* GetScaleParameter() override { return nullptr; }

protected:
    // Protected, so this part cannot be declared as a variable or deleted through a pointer to its
    // own type; it is meant to exist only as a base of a whole node.
    ~TestDecalScale() = default;
};

// Both paths to IDecalNode must stay virtual: they then merge into one subobject, where the scale
// override from TestDecalScale and the overrides below meet. Were either path plain, the node
// would hold two IDecalNode parts, the conversion to IDecalNode* would be ambiguous, and the
// direct one would lack the scale override.
class TestDecalNode : public TestMeshNode, public virtual IDecalNode, public TestDecalScale
{
    Q_OBJECT
    Q_INTERFACES(IDecalNode)

public:
    // The decal kind, 34, contains the mesh-node bit 2, which fits the base class: a decal passes
    // mask tests for mesh nodes and also converts to IMeshNode.
    TestDecalNode() : TestMeshNode(SceneElementDecalNode) {}

    IScalarParameter* GetAngleParameter() override { return nullptr; }
    IScalarParameter* GetOffsetParameter() override { return nullptr; }
    IScalarParameter* GetLevelOfDetailParameter() override { return nullptr; }
    IBooleanParameter* GetDoubleSidedParameter() override { return nullptr; }
};

class TestGeometry : public IGeometry
{
    Q_OBJECT

public:
    eSceneElementType GetType() override { return SceneElementGeometry; }
    QString GetName() override { return QString(); }
    const QString& GetId() override { return m_sId; }
    size_t GetChildCount(eSceneElementType) const override { return 0; }
    ISceneElement* GetChild(size_t, eSceneElementType) const override { return nullptr; }
    INode* GetParent(eSceneElementType) const override { return nullptr; }

    IMaterial* GetMaterial() override { return nullptr; }
    size_t GetVertexCount() override { return 0; }
    size_t GetIndexCount() override { return 0; }
    // The array getters return references, so each needs a member that outlives the call; a local
    // empty vector would leave the caller with a dangling reference.
    const std::vector<sVertex>& GetVertices() override { return m_vertices; }
    const std::vector<uint32_t>& GetIndices() override { return m_indices; }
    const std::vector<glm::vec2>& GetUVSet(int) override { return m_uvs; }
    const std::vector<sVertexSkinning>& GetSkinWeights() override { return m_skin; }
    const glm::mat4& GetSkinBindMatrix() override { return m_matrix; }
    ISkeleton* GetSkeleton() override { return nullptr; }
    const sBoundingBox& GetBoundingBox() override { return m_box; }
    // The data is dropped: GetVertices and GetVertexCount still report nothing afterwards.
    void SetVertices(const std::vector<sVertex>&) override {}
    void SetIndices(const std::vector<uint32_t>&) override {}
    void SetUVSet(int, const std::vector<glm::vec2>&) override {}
    void SetSkin(const std::vector<sVertexSkinning>&, const glm::mat4&, ISkeleton*) override {}

private:
    QString m_sId;
    std::vector<sVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<glm::vec2> m_uvs;
    std::vector<sVertexSkinning> m_skin;
    glm::mat4 m_matrix{1.0f};
    sBoundingBox m_box;
};

class TestScene : public IScene
{
    Q_OBJECT

public:
    // The root is a member, so the pointer is never null, but it is valid only as long as the
    // scene and must not be deleted.
    INode* GetRootNode() override { return &m_root; }
    QVariantMap GetMetadata() override { return QVariantMap(); }
    void SetMetadata(QVariantMap) override {}
    IStringParameter* GetNameParameter() override { return nullptr; }
    ISceneProperties* GetProperties() override { return nullptr; }
    IAnimationManager* GetAnimationManager() override { return nullptr; }
    ISnapshotManager* GetSnapshotManager() override { return nullptr; }
    ICalloutStyleManager* GetCalloutStyleManager() override { return nullptr; }
    ICamera* GetCamera() override { return nullptr; }
    // Remains empty after SetSelection, in agreement with IsSelected and the two lists of selected
    // elements below; no selectionChanged is emitted either.
    const std::set<ISceneElement*>& GetSelection() override { return m_selection; }
    std::vector<INode*> GetSelectedNodes() override { return {}; }
    std::vector<IGeometry*> GetSelectedGeometries() override { return {}; }
    bool IsSelected(ISceneElement*) override { return false; }
    void SetSelection(const std::set<ISceneElement*>&, int) override {}
    void DeleteElements(const std::set<ISceneElement*>&) override {}
    void SetNodesVisibility(const std::vector<INode*>&, bool) override {}
    void MoveNodes(const std::vector<INode*>&, INode*, size_t, const QString&) override {}
    INode* ExtractMeshes(const std::vector<IGeometry*>&, bool, INode*) override { return nullptr; }
    IGeometry* MergeMeshes(const std::vector<IGeometry*>&) override { return nullptr; }
    IMaterialManager* GetMaterialManager() override { return nullptr; }
    void SetMaterial(const std::vector<IGeometry*>&, IMaterial*) override {}
    void ReplaceMaterial(IMaterial*, IMaterial*) override {}
    ICalloutNode* CreateCallout(float, float, const glm::vec2&, int) override { return nullptr; }
    IImageNode* CreateWatermark(int, int, const QSize&, const QString&) override { return nullptr; }
    IDecalNode* CreateDecal(int, int, const QSize&, const QString&) override { return nullptr; }
    INoteNode* CreateNote(int, int, const QSize&) override { return nullptr; }
    QByteArray CopyNodes(const std::vector<INode*>&) override { return QByteArray(); }
    void CollectUsedFiles(QSet<QString>&) override {}
    void UpdateFileNames(const QMap<QString, QString>&) override {}
    // The tool types are incomplete here: a body without a return statement never instantiates the
    // unique_ptr's deleter.
    std::unique_ptr<IUVMapping> CreateUVMapping(const std::vector<IGeometry*>&) override { throw NoTools(); }
    std::unique_ptr<IEditNormals> CreateEditNormals(const std::vector<IGeometry*>&) override { throw NoTools(); }
    std::unique_ptr<IPivotParameters> CreatePivotParameters(const std::vector<INode*>&) override { throw NoTools(); }
    std::unique_ptr<IOrderTriangles> CreateOrderTriangles(const std::vector<IGeometry*>&) override { throw NoTools(); }
    std::unique_ptr<IPolygonReduction> CreatePolygonReduction(const std::vector<IGeometry*>&) override
    {
        throw NoTools();
    }
    std::unique_ptr<ILightmap> CreateLightmap() override { throw NoTools(); }
    void PutOnFloor(const std::vector<INode*>&) override {}
    QUndoStack* GetUndoStack() override { return nullptr; }
    void ApplyAnimationFrame() override {}
    void SetAnimationKeyframe() override {}
    void DeleteAnimationKeyframe() override {}
    QVariantList GetAnimationKeyframes() override { return QVariantList(); }
    void CopyAnimationKeyframe() override {}
    void PasteAnimationKeyframe() override {}
    bool CanPasteAnimationKeyframe() override { return false; }

private:
    // Returns the exception rather than throwing it, so that the throw stands in each function
    // body and the compiler can see that no return is missing.
    static LogicException NoTools() { return LogicException("TestScene makes no tools"); }

    TestNode m_root;
    std::set<ISceneElement*> m_selection;
};

// Observes a scene through connections by text signature, as the GUI's presenters do, and records the
// last call and the thread it arrived on.
class SceneObserver : public QObject
{
    Q_OBJECT

public:
    // Counts calls of both slots, while the fields below hold only the latest one, so a test can
    // notice a signal that came twice.
    int m_iCalls = 0;
    const QObject* m_pElement = nullptr;
    // Meaningful only together with m_pElement: NodeChangedChildren and GeometryChangedMaterial
    // are both 2.
    int m_iWhat = 0;
    QThread* m_pThread = nullptr;

signals:
    void received();

public slots:
    void onNodeChanged(const INode* node, eNodeChanged what) { Record(node, what); }
    void onGeometryChanged(const IGeometry* geometry, eGeometryChanged what) { Record(geometry, what); }

private:
    void Record(const QObject* element, int what)
    {
        ++m_iCalls;
        m_pElement = element;
        m_iWhat = what;
        // Taken inside the slot, so it is the thread that ran the slot, which need not be the one
        // that emitted.
        m_pThread = QThread::currentThread();
        // Comes last, so that whoever is woken by the signal finds the fields already filled in.
        emit received();
    }
};
