#pragma once

// The program's version and the year its rights notice names. The log, the About box and the web export
// (the player script's banner, its file name and the exported data's "version") all write these.
constexpr int ProductVersionMajor = 3;
constexpr int ProductVersionMinor = 0;
constexpr int ProductVersionBuild = 0;
constexpr int ProductCopyrightYear = 2026;
