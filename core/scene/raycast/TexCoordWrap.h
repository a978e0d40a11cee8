#pragma once

// The wrap modes of a texture coordinate t along one axis, applied in place when a hit's texture coordinate
// is looked up; values in [0, 1] stay. "Clamp" is std::clamp to [0, 1].

// "Mirror": periodic with period 2, as GL_MIRRORED_REPEAT draws it, so that a hit reads the texel the GPU shows:
// m = t mod 2 in [0, 2), then m when m <= 1, else 2 - m.
void WrapTexCoordMirror(float& t);
// "Repeat": above 1, fmod(t, 1); below 0, fmod(t, 1) + 1.
void WrapTexCoordRepeat(float& t);
