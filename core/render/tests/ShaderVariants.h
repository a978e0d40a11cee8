#pragma once

#include "render/MaterialProgramMask.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Every program the renderer and the render context build from the shipped sources, by source name and
// defines: the GL test compiles each, the validator test checks each in both dialects.
struct sShaderVariant
{
    const char* source;
    const char* defines;
};

inline const std::vector<sShaderVariant>& ShaderVariants()
{
    static const std::vector<sShaderVariant> variants = {
        {"gizmo", ""},
        {"gizmo", "#define TEXTURE\n"},
        {"gizmo", "#define TEXTURE\n#define sRGB\n"},
        {"object", ""},
        {"line", ""},
        {"color", ""},
        {"color", "#define SKINNING\n"},
        {"blend", "#define SUB\n"},
        {"blend", "#define CLIP\n"},
        {"blend", ""},
        {"blend", "#define AREA\n"},
        {"blend", "#define BLUR\n#define LEVEL\n"},
        {"blend", "#define BLUR\n#define THRESHOLD\n"},
        {"blend", "#define GLOW\n"},
        {"blend", "#define MIX\n"},
        {"blend", "#define SPRITE\n"},
        // The background pass's define sets, then the dome and the RGBE cube map.
        {"background", ""},
        {"background", "#define D0\n"},
        {"background", "#define D1\n"},
        {"background", "#define D2\n"},
        {"background", "#define D1\n#define D2\n"},
        {"background", "#define D3\n"},
        {"background", "#define D1\n#define D3\n"},
        {"background", "#define D4\n"},
        {"background", "#define D1\n#define D4\n"},
        {"background", "#define D0\n#define D5\n"},
        {"background", "#define D0\n#define D22\n"},
    };
    return variants;
}

// The material masks the validator test checks in both dialects (defines from MakeMaterialDefines): every named
// bit and one unnamed bit alone, each also with the lightmap and with the skin, which add to any layer's mask.
inline std::vector<uint64_t> MaterialValidatorMasks()
{
    std::vector<uint64_t> masks;
    for (int bit = 0; bit <= ProgramFeatureNamedCount; ++bit) {
        const uint64_t alone = uint64_t(1) << (bit < ProgramFeatureNamedCount ? bit : 45);
        for (uint64_t mask : {alone, alone | ProgramFeatureLightmap, alone | ProgramFeatureSkinning}) {
            if (std::find(masks.begin(), masks.end(), mask) == masks.end())
                masks.push_back(mask);
        }
    }
    return masks;
}
