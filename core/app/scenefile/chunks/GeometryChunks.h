#pragma once

class Geometry;
class MeshNode;
class Node;
class Skeleton;
struct sSceneReading;
struct sSceneWriting;

// Geometries with their streams, and skeletons with their skeletal animations. Readers as in
// SceneSettingsChunks.h: called inside the chunk just opened, the caller closes it.

// 0xFF000501: positions, normals, 16-bit indices up to 65,535 vertices (else 32-bit), the UV sets that are not
// empty, the skin when the geometry has one and a skeleton. Then calls writing.onGeometryWritten.
void WriteGeometry(sSceneWriting& writing, Geometry& geometry);
// With reading.apply: reads the geometry and adds it to the node (a loading step): material by name from
// reading.materials (else reading.defaultMaterial), the id through TakeReadId, UV set 3 on a full load only,
// the skin when its skeleton was read and the counts fit, welded below version 0x0201 when UV set 3 is set.
// In the check pass (node null): reads the own fields and validates every subchunk: V x 24 and I x 4 at most
// 1 GiB ("Invalid geometry size."), each stream's declared length equal to count x element size (else its own
// text) and within what deflate can give; each stream is noted for CheckNotedStreams with the checks the reading
// makes of its elements (positions finite, indices below V). The texts are those of the geometry chunk's family
// ("Unable to read geometry positions." ...), and "Invalid geometry indices." for an index not below V. Streams
// are sized by their declared length only once it has passed.
void ReadGeometry(sSceneReading& reading, MeshNode* node);

// 0xFF001301 with names, rest and bind matrices, and one 0xFF001401 per skeletal animation.
void WriteSkeleton(sSceneWriting& writing, Skeleton& skeleton);
// Creates the skeleton on the node (null in the check pass) at its first skeletal animation, or at the end of
// the chunk when it has none, after checking that the three lists hold J entries ("Invalid skeleton data.");
// enters it in reading.skeletons by name.
void ReadSkeleton(sSceneReading& reading, Node* node);
