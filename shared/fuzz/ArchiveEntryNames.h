#pragma once

// The entries the archive target reads: those its seeds hold, in a folder and not, and one that no seed holds.
constexpr const char* ArchiveEntryNames[] = {"texture.png", "maps/wood.jpg", "maps/notes.txt", "missing.png"};
