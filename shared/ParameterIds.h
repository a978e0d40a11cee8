#pragma once

// The id space of parameters, 1 to 250. Every owner kind picks literal ids from its own block, and every
// instance of that kind reuses the block; one owner may give several parameters the same id (a texture's
// four crop values share one). The id is what IParameterOwner::OnParameterChanged receives, the number in
// the undo text "Set parameter %1" and the undo command's merge id, so a new parameter takes a free id
// from its owner's block and never one from another block.

struct sParameterIdBlock
{
    int first;
    int last; // inclusive

    constexpr bool Contains(int id) const { return id >= first && id <= last; }
};

namespace ParameterIds {

constexpr sParameterIdBlock All{1, 250};

constexpr sParameterIdBlock Scene{1, 29};
constexpr sParameterIdBlock Camera{31, 59};
constexpr sParameterIdBlock Animation{61, 67};
constexpr sParameterIdBlock Snapshot{69, 83};
constexpr sParameterIdBlock Node{85, 90};
constexpr sParameterIdBlock MeshNode{91, 93};
constexpr sParameterIdBlock DecalNode{94, 98};
constexpr sParameterIdBlock ImageNode{99, 105};
// The tap action has two blocks: the second holds its picture-loading target.
constexpr sParameterIdBlock TapAction{106, 109};
constexpr sParameterIdBlock TapActionLoadImage{129, 130};
constexpr sParameterIdBlock CalloutNode{112, 124};
constexpr sParameterIdBlock CalloutStyle{132, 152};
constexpr sParameterIdBlock NoteNode{153, 157};
// 170 and 172 announce changes of a whole material; they name no parameter.
constexpr sParameterIdBlock Material{170, 174};
constexpr sParameterIdBlock MaterialLayer{176, 202};
constexpr sParameterIdBlock Texture{204, 219};
constexpr sParameterIdBlock IndexOfRefraction{220, 223};
constexpr sParameterIdBlock FitToView{224, 227};
constexpr sParameterIdBlock UVMapping{228, 235};
constexpr sParameterIdBlock EditNormals{236, 240};
constexpr sParameterIdBlock PivotParameters{241, 245};
constexpr sParameterIdBlock OrderTriangles{246, 246};
constexpr sParameterIdBlock PolygonReduction{247, 248};
constexpr sParameterIdBlock Lightmap{249, 250};

// Ids inside the blocks that are not an ordinary parameter of their owner.
constexpr int NodeMetadata = 86;     // edits of a node's metadata map (IMetadata::SetMetadata)
constexpr int ImageNodeTexture = 99; // the image node's texture, which owns the picture's file name

} // namespace ParameterIds
