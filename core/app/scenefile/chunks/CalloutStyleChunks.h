#pragma once

class CalloutStyleManager;
struct sSceneReading;
struct sSceneWriting;

// The callout styles list: each listed style's switches, name, id and values; the built-in Default style is not
// stored. Readers as in SceneSettingsChunks.h: called inside the chunk just opened, the caller closes it; the
// check pass reads the same fields and applies nothing.

// 0xFF000D00, always, with one 0xFF000D01 per listed style in the manager's order. The background opacity (0 to
// 100) travels as the background colour's alpha.
void WriteCalloutStyles(sSceneWriting& writing, CalloutStyleManager& styles);

// Inside 0xFF000D00: each 0xFF000D01 becomes a style appended to the scene's list without undo, then, when the
// stored count is not 0, the manager announces the list once (the count sizes nothing). Values go through the
// clamping setters without undo; the font name is taken as it is. A stored id that is empty or already listed
// is replaced by a fresh one; every stored id is registered with the scene, so it is never issued afterwards.
void ReadCalloutStyles(sSceneReading& reading);
