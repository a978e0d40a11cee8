#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <vector>

class Scene;
struct sStartupAnimation;
class WebExportSession;

// The scene-wide part of the web description: environment, background, ground shadow, floor, glow, lightmap,
// camera, start-up animations and animations. Runs on the export's thread inside the driver's kind-10 hold.

// "environment": the colour, and the cube map of the environment picture with its diffuse irradiance cube map.
QVariantMap ExportWebEnvironment(WebExportSession& session);
// "background" for the scene's current background mode.
QVariantMap ExportWebBackground(WebExportSession& session);
// The ground shadow for the scene's current node states: computes it (the caller holds the scene exclusively on
// this thread), then "m" when the shadow box is valid and "texture", a copy of the displayed shadow picture.
QVariantMap ExportWebShadow(WebExportSession& session);

// The scene-wide keys in this order: "environment", "background", "viewportMode", "noiseTexture", "lightmap",
// "camera", "invertWheel", "shadow" and "floor", "glow", "startSnapshot" and "snapshotDelay", "startAnimations".
void WriteWebSceneKeys(WebExportSession& session, QVariantMap& root);
// "animations": one object per animation of the manager, in order (may be empty).
QVariantList ExportWebAnimations(Scene& scene);
// Start-up animation objects of the scene's list, or with snapshotKeys of a snapshot's ("play", "stop",
// "fadeOutTime" besides).
QVariantList WebStartupAnimations(const std::vector<sStartupAnimation>& entries, bool snapshotKeys);
