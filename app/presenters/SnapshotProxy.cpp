/*
 * Binds a snapshot's parameters to named proxies in one map and adds its picture as text. The
 * constructor registers the proxies and then calls UpdatePreview, which can be called again later
 * to replace the picture alone. The snapshot is held as a plain pointer, so it must still exist at
 * each such call.
 */
#include "SnapshotProxy.h"

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"

#include "ISnapshot.h"

#include <QBuffer>
#include <QImage>

SnapshotProxy::SnapshotProxy(ISnapshot* snapshot) : m_pSnapshot(snapshot)
{
    using S = ISnapshot;
    ParamProxyMap& map = m_proxies;
    // The first text is the key under which QML finds the proxy, so renaming one breaks the
    // panel's lookups. ParameterOf takes the getter as a member pointer, which lets a null
    // snapshot pass through without a call on it.
    map.Add<StringParamProxy>("name", "Name", ParameterOf(snapshot, &S::GetNameParameter));
    map.Add<BooleanParamProxy>("visible", "Visible to user", ParameterOf(snapshot, &S::GetVisibleParameter));
    map.Add<BooleanParamProxy>("hasCameraState", "Camera state", ParameterOf(snapshot, &S::GetHasCameraStateParameter));
    map.Add<BooleanParamProxy>("hasVisibility", "Visibility", ParameterOf(snapshot, &S::GetHasVisibilityParameter));
    map.Add<BooleanParamProxy>("hasTransformations", "Transformations",
                               ParameterOf(snapshot, &S::GetHasTransformationsParameter));
    map.Add<BooleanParamProxy>("hasAssignedMaterials", "Assigned materials",
                               ParameterOf(snapshot, &S::GetHasAssignedMaterialsParameter));
    map.Add<BooleanParamProxy>("hasLightmap", "Lightmap", ParameterOf(snapshot, &S::GetHasLightmapParameter));
    map.Add<BooleanParamProxy>("affectsSelection", "Affects selection",
                               ParameterOf(snapshot, &S::GetAffectsSelectionParameter));
    map.Add<BooleanParamProxy>("hasEnvironment", "Environment", ParameterOf(snapshot, &S::GetHasEnvironmentParameter));
    map.Add<BooleanParamProxy>("hasBackground", "Background", ParameterOf(snapshot, &S::GetHasBackgroundParameter));
    map.Add<ScalarParamProxy>("crossfadeDuration", "Duration",
                              ParameterOf(snapshot, &S::GetCrossfadeDurationParameter));
    map.Add<ScalarParamProxy>("crossfadeExponent", "Exponent",
                              ParameterOf(snapshot, &S::GetCrossfadeExponentParameter));
    map.Add<ScalarParamProxy>("duration", "Duration", ParameterOf(snapshot, &S::GetDurationParameter));
    map.Add<EnumParamProxy>("nextSnapshot", "Next snapshot", ParameterOf(snapshot, &S::GetNextSnapshotParameter));
    UpdatePreview();
}

// Changes this object's map; whoever took a copy through GetMap() has to fetch it again, as
// SnapshotInfo does for its model row.
void SnapshotProxy::UpdatePreview()
{
    const QImage image = m_pSnapshot ? m_pSnapshot->GetPreview() : QImage();
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name whose suffix could tell it.
    image.save(&buffer, "PNG");
    // Base64 is plain ASCII, so fromLatin1 converts it without loss. The first PNG bytes 89 50 4E
    // become "iVBO", which makes the value start with "data:image/png;base64,iVBO".
    m_proxies.SetValue(QStringLiteral("preview"),
                       QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
}
