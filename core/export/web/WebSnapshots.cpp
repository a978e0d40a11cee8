/*
 * Writes each snapshot as an object by putting parts of its stored state into the live scene and
 * running the ordinary scene exporters on it. WriteWebSnapshots drives a SnapshotWriter over the
 * snapshots in order; the writer changes node, environment and background state only through
 * SavedSceneState, which remembers what was touched. Materials and lightmap pictures go into the
 * session's shared collections, and the objects hold their keys. The saved state must be taken
 * before the first change, and the scene is put back before the list is stored.
 */
#include "export/web/WebSnapshots.h"

#include "export/web/WebExportSession.h"
#include "export/web/WebSceneDescription.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "Loggers.h"

#include <QSet>
#include <QVariantList>

#include <exception>
#include <utility>
#include <vector>

namespace {

const QString NodesKey = QStringLiteral("nodes");
const QString GeometriesKey = QStringLiteral("geometries");
const QString SelectionKey = QStringLiteral("selection");
const QString MaterialKey = QStringLiteral("m");

constexpr unsigned CompleteState = 1;
constexpr unsigned NodeParts = SceneStateTransforms | SceneStateVisibility;

// The scene's state before the snapshot step, applied again with the parts the step changed on every way out.
class SavedSceneState
{
public:
    explicit SavedSceneState(Scene& scene) : m_scene(scene), m_state(scene.GetSceneState(CompleteState)) {}
    // Not copyable, since a second holder of the same state would put the scene back a second
    // time.
    SavedSceneState(const SavedSceneState&) = delete;
    SavedSceneState& operator=(const SavedSceneState&) = delete;
    ~SavedSceneState()
    {
        // Unwinding already: the first error is the one reported.
        try {
            Restore();
        } catch (const std::exception& error) {
            LogWarning() << QStringLiteral("The scene state after the web export's snapshots was not restored:")
                         << QString::fromLocal8Bit(error.what());
        }
    }

    const QVariantMap& State() const { return m_state; }

    void Apply(const QVariantMap& state, unsigned parts)
    {
        // The parts are noted before the scene is changed, so a call that throws halfway is still
        // undone.
        m_applied |= parts;
        m_scene.SetSceneState(state, parts);
    }

    void Restore()
    {
        // The mask is cleared before the scene is set, so a second call does nothing and a restore
        // that threw is not tried again by the destructor. After environment and background were
        // applied, one call puts both back.
        const unsigned applied = std::exchange(m_applied, 0u);
        if (applied)
            m_scene.SetSceneState(m_state, applied);
    }

private:
    Scene& m_scene;
    const QVariantMap m_state;
    unsigned m_applied = 0;
};

// The entries of the map whose keys the selection lists.
QVariantMap KeepSelected(const QVariantMap& map, const QVariantList& selection)
{
    // An empty selection keeps no entry at all.
    QSet<QString> ids;
    for (const QVariant& id : selection)
        ids.insert(id.toString());
    QVariantMap kept;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        if (ids.contains(entry.key()))
            kept.insert(entry.key(), entry.value());
    }
    return kept;
}

// Each entry's stored material (its name or GUID text) becomes the material's key, the material joining both
// sets; a material that no longer exists leaves the stored value.
QVariantMap GeometryStates(WebExportSession& session, QVariantMap geometries)
{
    IMaterialManager* materials = session.scene.GetMaterialManager();
    for (auto entry = geometries.begin(); entry != geometries.end(); ++entry) {
        // This is a copy of the stored map, so the changed geometry has to be assigned back to the
        // entry below. Entries that are no map or have no material pass through unchanged.
        QVariantMap geometry = entry.value().toMap();
        if (entry.value().type() != QVariant::Map || !geometry.contains(MaterialKey))
            continue;
        IMaterial* material = materials ? materials->FindMaterial(geometry.value(MaterialKey).toString()) : nullptr;
        if (!material)
            continue;
        session.materials.AddBoth(material);
        geometry.insert(MaterialKey, GetMaterialKey(*material));
        entry.value() = geometry;
    }
    return geometries;
}

// Shadow objects by the node states they were computed for: snapshots with equal states share one.
using ShadowCache = std::vector<std::pair<QVariantMap, QVariantMap>>;

// Turns snapshots into objects one at a time while the scene may still carry parts of an earlier
// one. The members' order matters: m_saved captures the scene before the constructor body or any
// Write can change it.
class SnapshotWriter
{
public:
    explicit SnapshotWriter(WebExportSession& session) : m_session(session), m_saved(session.scene)
    {
        ISceneProperties& properties = session.scene;
        m_bShadows = properties.GetFloorEnabledParameter()->GetValue() &&
                     properties.GetShadowLevelParameter()->GetValue() * 0.01f > 0.0f;
        // Seeds the cache with the shadow of the untouched scene, so a snapshot with the same node
        // states needs no computation. This has to happen before the first Apply.
        if (m_bShadows)
            m_shadows.emplace_back(m_saved.State().value(NodesKey).toMap(), ExportWebShadow(session));
    }

    QVariantMap Write(SnapshotImpl& snapshot)
    {
        const unsigned flags = snapshot.GetFlags();
        // A local copy, so narrowing its nodes further down leaves the snapshot itself as it was.
        QVariantMap state = snapshot.GetState();
        const QVariantList selection = state.value(SelectionKey).toList();
        const bool selectionOnly = flags & SceneStateSelection;

        QVariantMap object{{QStringLiteral("flags"), flags},
                           {QStringLiteral("name"), snapshot.GetNameParameter()->GetValue().toHtmlEscaped()},
                           {QStringLiteral("metadata"), snapshot.GetMetadata()},
                           {QStringLiteral("crossfadeDuration"), snapshot.GetCrossfadeDurationParameter()->GetValue()},
                           {QStringLiteral("crossfadeExp"), snapshot.GetCrossfadeExponentParameter()->GetValue()},
                           {QStringLiteral("duration"), snapshot.GetDurationParameter()->GetValue()}};
        // The parameter counts from 1 and the written index from 0: a value of 3 is written as 2,
        // while 0 or less leaves the key out.
        const int next = snapshot.GetNextSnapshotParameter()->GetValue();
        if (next > 0)
            object.insert(QStringLiteral("next"), next - 1);
        if (flags & SceneStateCamera)
            object.insert(QStringLiteral("camera"), state.value(QStringLiteral("camera")));
        // The environment and background exporters read the scene, not a state map, so the
        // snapshot's part must be applied first. The camera above needs no export and is copied
        // straight from the state.
        if (flags & SceneStateEnvironment) {
            m_saved.Apply(state, SceneStateEnvironment);
            object.insert(QStringLiteral("environment"), ExportWebEnvironment(m_session));
        }
        if (flags & SceneStateBackground) {
            m_saved.Apply(state, SceneStateBackground);
            object.insert(QStringLiteral("background"), ExportWebBackground(m_session));
        }

        QVariantMap nodes;
        if (flags & NodeParts) {
            nodes = state.value(NodesKey).toMap();
            if (selectionOnly)
                nodes = KeepSelected(nodes, selection);
            if (m_bShadows && (flags & SceneStateLightmap)) {
                // The narrowed nodes replace the full ones, so that Shadow looks up and applies
                // the same entries the object lists, not nodes outside the selection.
                state.insert(NodesKey, nodes);
                object.insert(QStringLiteral("shadow"), Shadow(state, flags & NodeParts));
            }
        }
        // Nodes and geometries are written even when empty, unlike the optional keys around them.
        object.insert(NodesKey, nodes);

        QVariantMap geometries;
        if (flags & SceneStateGeometries) {
            geometries = state.value(GeometriesKey).toMap();
            if (selectionOnly)
                geometries = KeepSelected(geometries, selection);
            geometries = GeometryStates(m_session, geometries);
        }
        object.insert(GeometriesKey, geometries);

        const QVariantList animations = WebStartupAnimations(snapshot.GetStartupAnimations(), true);
        if (!animations.isEmpty())
            object.insert(QStringLiteral("animations"), animations);
        if (m_session.exportLightmap && (flags & SceneStateLightmap) && snapshot.GetLightmap()) {
            const QString key = m_session.textures.AddImage(
                m_session.scene.UpdateLightmapImage(nullptr, snapshot.GetLightmap()), WebTextures::Pictures);
            object.insert(QStringLiteral("lightmap"), QVariantMap{{QStringLiteral("texture"), key}});
        }
        return object;
    }

    // Restores on the normal path, where an error reaches the caller; the destructor can only log
    // one.
    void Finish() { m_saved.Restore(); }

private:
    // The shadow of the state's (narrowed) node states, computed once per distinct map.
    QVariantMap Shadow(const QVariantMap& state, unsigned parts)
    {
        // Maps are compared by content, and a hit returns without touching the scene. The result
        // is returned by value, so later growth of the vector cannot invalidate it.
        const QVariantMap nodes = state.value(NodesKey).toMap();
        for (const auto& cached : m_shadows) {
            if (cached.first == nodes)
                return cached.second;
        }
        m_saved.Apply(state, parts);
        m_shadows.emplace_back(nodes, ExportWebShadow(m_session));
        return m_shadows.back().second;
    }

    WebExportSession& m_session;
    SavedSceneState m_saved;
    bool m_bShadows = false;
    ShadowCache m_shadows;
};

} // namespace

void WriteWebSnapshots(WebExportSession& session, QVariantMap& root)
{
    const std::vector<SnapshotImpl*>& snapshots = session.scene.GetSnapshotManagerImpl().GetSnapshots();
    // Leaves before the writer exists, so a scene without snapshots has no state captured, no
    // shadow computed and no progress reported.
    if (snapshots.empty())
        return;
    const auto progress = [&](float x) {
        if (session.stageProgress)
            session.stageProgress(3, x);
    };
    SnapshotWriter writer(session);
    QVariantList list;
    const size_t count = snapshots.size();
    for (size_t index = 0; index < count; ++index) {
        list.append(writer.Write(*snapshots[index]));
        // The extra step in the divisor stands for the restore: three snapshots report 0.25, 0.5
        // and 0.75, and 1 follows once the scene is back.
        progress(float(index + 1) / float(count + 1));
    }
    // Comes before the insert, so a restore that throws leaves root without the snapshots key.
    writer.Finish();
    root.insert(QStringLiteral("snapshots"), list);
    progress(1.0f);
}
