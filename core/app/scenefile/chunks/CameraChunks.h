#pragma once

class Scene;
struct sSceneReading;
struct sSceneWriting;

// The camera's chunk, a scene-level chunk as those of SceneSettingsChunks.h: the reader is called inside the
// chunk just opened, the caller closes it; the check pass reads the same fields and applies nothing.

// 0xFF000301 with its value chunks and the tracks of the camera's node. The reader starts from the camera's
// initial state (target 0, distance 0), forces projection 0, reads the tracks into the camera's node and
// applies the state once at the end.
void WriteCamera(sSceneWriting& writing, Scene& scene);
void ReadCamera(sSceneReading& reading);
