#pragma once

// The wrap modes of a texture coordinate t along one axis, applied in place when a hit's texture coordinate
// is looked up; values in [0, 1] stay. "Clamp" is std::clamp to [0, 1].

// "Mirror": above 1, 1 - fmod(t, 1); below 0, fmod(-t, 1).
void WrapTexCoordMirror(float& t);
// "Repeat": above 1, fmod(t, 1); below 0, fmod(t, 1) + 1.
void WrapTexCoordRepeat(float& t);
