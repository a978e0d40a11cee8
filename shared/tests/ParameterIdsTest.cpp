/*
 * Guards the numbering of parameter ids, where each kind of owner has its own block of numbers.
 * The first test walks the whole id range and counts the blocks that claim each number, so
 * overlaps and blocks that stick out are found. The second checks that named ids lie in the block
 * of their owner. Together they show that such an id belongs to that one owner and no other listed
 * one.
 */
#include "ParameterIds.h"

#include <gtest/gtest.h>

TEST(ParameterIds, BlocksAreDisjointAndInsideTheIdSpace)
{
    // Every owner kind's block, the tap action's two included.
    // clang-format off
    const sParameterIdBlock blocks[] = {
        ParameterIds::Scene, ParameterIds::Camera, ParameterIds::Animation, ParameterIds::Snapshot,
        ParameterIds::Node, ParameterIds::MeshNode, ParameterIds::DecalNode, ParameterIds::ImageNode,
        ParameterIds::TapAction, ParameterIds::TapActionLoadImage, ParameterIds::CalloutNode,
        ParameterIds::CalloutStyle, ParameterIds::NoteNode, ParameterIds::Material, ParameterIds::MaterialLayer,
        ParameterIds::Texture, ParameterIds::IndexOfRefraction, ParameterIds::FitToView, ParameterIds::UVMapping,
        ParameterIds::EditNormals, ParameterIds::PivotParameters, ParameterIds::OrderTriangles,
        ParameterIds::PolygonReduction, ParameterIds::Lightmap,
    };
    // clang-format on
    for (int id = ParameterIds::All.first - 1; id <= ParameterIds::All.last + 1; ++id) {
        // A number in a gap between blocks has no owner, which is allowed; two blocks sharing a
        // number would give 2.
        int owners = 0;
        // Only blocks listed in the array are counted, so a new block has to be added there to be
        // checked for overlap.
        for (const sParameterIdBlock& block : blocks)
            owners += block.Contains(id) ? 1 : 0;
        // Without the trace a failure would show only the owner counts, not the number they belong
        // to.
        SCOPED_TRACE(id);
        // At most one owner is allowed inside All and none outside. The loop starts one below
        // All.first and ends one above All.last, so a block that runs over either end by a single
        // number already fails.
        EXPECT_LE(owners, ParameterIds::All.Contains(id) ? 1 : 0);
    }
    EXPECT_TRUE(ParameterIds::Node.Contains(ParameterIds::NodeMetadata));
    EXPECT_TRUE(ParameterIds::ImageNode.Contains(ParameterIds::ImageNodeTexture));
}

TEST(ParameterIds, NamedIdsLieInTheirOwnersBlock)
{
    // The block is the one expected to hold the id. The name is there for the trace, since the id
    // alone prints as a bare number.
    struct Row
    {
        const char* name;
        int id;
        sParameterIdBlock block;
    };
    using namespace ParameterIds;
    // The tap action's ids are split: its type and link target lie in TapAction, its material and
    // texture slot in TapActionLoadImage. As the blocks are disjoint, an id that moves from one to
    // the other fails here.
    const Row rows[] = {
        {"SceneName", SceneName, Scene},
        {"SceneViewportMode", SceneViewportMode, Scene},
        {"SceneFloorEnabled", SceneFloorEnabled, Scene},
        {"SceneCanDeleteAnimationKeyframe", SceneCanDeleteAnimationKeyframe, Scene},
        {"AnimationName", AnimationName, Animation},
        {"AnimationControlsCamera", AnimationControlsCamera, Animation},
        {"NodeName", NodeName, Node},
        {"NodeScale", NodeScale, Node},
        {"MeshNodeRenderingPriority", MeshNodeRenderingPriority, MeshNode},
        {"MeshNodeCastsShadows", MeshNodeCastsShadows, MeshNode},
        {"TapActionType", TapActionType, TapAction},
        {"TapActionLinkTarget", TapActionLinkTarget, TapAction},
        {"TapActionMaterial", TapActionMaterial, TapActionLoadImage},
        {"TapActionTextureSlot", TapActionTextureSlot, TapActionLoadImage},
        {"CalloutOffset", CalloutOffset, CalloutNode},
        {"CalloutText", CalloutText, CalloutNode},
        {"MaterialContentReplaced", MaterialContentReplaced, Material},
        {"MaterialForceExport", MaterialForceExport, Material},
        {"MaterialLayerName", MaterialLayerName, MaterialLayer},
        {"MaterialLayerEnabled", MaterialLayerEnabled, MaterialLayer},
        {"TextureFileName", TextureFileName, Texture},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.block.Contains(row.id));
    }
}
