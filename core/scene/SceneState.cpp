/*
 * Converts the scene's view settings, node states and selection to a nested QVariantMap and
 * applies such a map again. Both directions share the key constants below, so changing a key on
 * one side only would lose that value. Saving writes every section, while restoring takes just the
 * sections whose flag is set. Camera, environment and background come first, then the selection,
 * and last the node states, which are told which elements the restored selection named. The
 * environment and background values are set without undo.
 */
#include "scene/Scene.h"

#include "materials/textures/TextureImpl.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/parameters/ValueConversions.h"

namespace {

const QString CameraKey = QStringLiteral("camera");
const QString EnvironmentKey = QStringLiteral("environment");
const QString BackgroundKey = QStringLiteral("background");
const QString NodesKey = QStringLiteral("nodes");
const QString GeometriesKey = QStringLiteral("geometries");
const QString SelectionKey = QStringLiteral("selection");

const QString IntensityKey = QStringLiteral("intensity");
const QString SizeKey = QStringLiteral("size");
const QString BlurKey = QStringLiteral("blur");
const QString VerticalOffsetKey = QStringLiteral("vertical-offset");
const QString HorizontalRotationKey = QStringLiteral("horizontal-rotation");
const QString VerticalRotationKey = QStringLiteral("vertical-rotation");
const QString ModeKey = QStringLiteral("mode");
const QString Color2Key = QStringLiteral("color2");

// A number stored under the key, else the current value; the setter refuses what is not finite.
float FloatOr(const QVariantMap& map, const QString& key, float current)
{
    bool ok = false;
    // A missing key gives an invalid variant, whose conversion fails just as unreadable text does,
    // so both keep the current value. A stored 0 converts and is used.
    const float value = map.value(key).toFloat(&ok);
    return ok ? value : current;
}

void ReadScalar(const QVariantMap& map, const QString& key, ScalarParameterImpl& parameter)
{
    parameter.SetValueNoUndo(FloatOr(map, key, parameter.GetValue()));
}

} // namespace

QVariantMap Scene::GetSceneState(unsigned flags)
{
    // The flags do not choose sections here: any nonzero value merely asks the camera and the
    // nodes for their fuller state.
    const bool all = flags != 0;
    QVariantMap state;
    state.insert(CameraKey, m_camera.GetStateMap(all));

    QVariantMap environment = m_environmentColor.ToVariantMap();
    environment.insert(IntensityKey, m_environmentIntensity.GetValue());
    environment.insert(SizeKey, m_environmentSize.GetValue());
    environment.insert(BlurKey, m_environmentBlur.GetValue());
    environment.insert(VerticalOffsetKey, m_environmentVerticalOffset.GetValue());
    environment.insert(HorizontalRotationKey, m_environmentHorizontalRotation.GetValue());
    environment.insert(VerticalRotationKey, m_environmentVerticalRotation.GetValue());
    state.insert(EnvironmentKey, environment);

    QVariantMap background = m_backgroundColor.ToVariantMap();
    background.insert(ModeKey, m_backgroundMode.GetValue());
    // The second colour shares the map with the first, so it needs a key of its own. Its alpha is
    // left out, and SetBackgroundState allows for that.
    Vec3ToVariantMap(background, Color2Key, glm::vec3(m_backgroundColor2.GetValue()));
    background.insert(BlurKey, m_backgroundBlur.GetValue());
    state.insert(BackgroundKey, background);

    QVariantMap nodes;
    QVariantMap geometries;
    // One walk of the tree fills both maps.
    m_root.CollectStates(nodes, geometries, all);
    state.insert(NodesKey, nodes);
    state.insert(GeometriesKey, geometries);

    QVariantList selection;
    selection.reserve(int(m_selection.size()));
    // Elements are stored by id, because a pointer would mean nothing once the map outlives the
    // tree.
    for (ISceneElement* element : m_selection)
        selection.append(element->GetId());
    state.insert(SelectionKey, selection);
    return state;
}

void Scene::SetSceneState(const QVariantMap& state, unsigned flags)
{
    // A section needs both its flag and its key. Without the key the current settings stay, rather
    // than being overwritten from an empty map.
    if ((flags & SceneStateCamera) && state.contains(CameraKey))
        m_camera.SetStateMap(state.value(CameraKey).toMap());
    if ((flags & SceneStateEnvironment) && state.contains(EnvironmentKey))
        SetEnvironmentState(state.value(EnvironmentKey).toMap());
    if ((flags & SceneStateBackground) && state.contains(BackgroundKey))
        SetBackgroundState(state.value(BackgroundKey).toMap());

    std::set<ISceneElement*> listed;
    // Kept apart from listed because an empty set is ambiguous: a stored empty selection is still
    // applied, whereas a state without one leaves the selection alone.
    const bool selects = (flags & SceneStateSelection) && state.contains(SelectionKey);
    if (selects) {
        const QVariantList ids = state.value(SelectionKey).toList();
        // A set drops repeated ids and gives a quick lookup for each element while the tree is
        // searched.
        QSet<QString> wanted;
        wanted.reserve(ids.size());
        for (const QVariant& id : ids)
            wanted.insert(id.toString());
        m_root.CollectElementsById(listed, wanted);
        SetSelection(listed, SelectionReplace);
    }

    const unsigned nodeParts = flags & (SceneStateTransforms | SceneStateVisibility | SceneStateGeometries);
    if (nodeParts) {
        SceneLockGuard lock(this, SceneModificationTransform);
        // A null pointer says that no selection was restored, which differs from an empty one. A
        // missing node or geometry section arrives as an empty map.
        m_root.ApplyStates(state.value(NodesKey).toMap(), state.value(GeometriesKey).toMap(), int(flags),
                           selects ? &listed : nullptr);
    }
}

void Scene::SetEnvironmentState(const QVariantMap& state)
{
    m_environmentColor.FromVariantMap(state);
    ReadScalar(state, IntensityKey, m_environmentIntensity);
    ReadScalar(state, SizeKey, m_environmentSize);
    ReadScalar(state, BlurKey, m_environmentBlur);
    ReadScalar(state, VerticalOffsetKey, m_environmentVerticalOffset);
    ReadScalar(state, HorizontalRotationKey, m_environmentHorizontalRotation);
    ReadScalar(state, VerticalRotationKey, m_environmentVerticalRotation);
    // The texture's GL data is marked only after the new values are in place, so that a later
    // rebuild works from them.
    m_environmentColor.GetTextureImpl().MarkGLDataOutOfDate();
}

void Scene::SetBackgroundState(const QVariantMap& state)
{
    m_backgroundColor.FromVariantMap(state);
    bool ok = false;
    const int mode = state.value(ModeKey).toInt(&ok);
    // Without a readable mode the current one is assigned again, so a partial map does not reset
    // it.
    m_backgroundMode.SetValueNoUndo(ok ? mode : m_backgroundMode.GetValue());
    const glm::vec4 color2 = m_backgroundColor2.GetValue();
    const glm::vec3 rgb = Vec3FromVariantMap(state, Color2Key, glm::vec3(color2));
    // The map holds only three components, so the current alpha is carried over: a stored (0.2,
    // 0.4, 0.6) with a current alpha of 0.5 gives (0.2, 0.4, 0.6, 0.5).
    m_backgroundColor2.SetValueNoUndo(glm::vec4(rgb, color2.a));
    ReadScalar(state, BlurKey, m_backgroundBlur);
    m_backgroundColor.GetTextureImpl().MarkGLDataOutOfDate();
    // Has to follow the assignment of the mode, since these states are derived from it.
    UpdateBackgroundParameterStates();
    // The background floor depends on the mode as well.
    UpdateFloorParameterStates();
}
