/*
 * Paints the library's sample pictures pixel by pixel on the CPU. Each pattern is a function from
 * pixel coordinates to an sRGB colour, and one shared loop calls it for the whole picture and
 * packs the results. Irregular detail comes from hashing integer lattice cells with a per-texture
 * seed, then blending and summing octaves, so the functions keep no state and pixel order does not
 * matter. Sizes divide the picture width evenly, which lets the patterns repeat across its edges.
 */
#include "ProceduralTextures.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// Each texture's noise starts from its own seed, so no two share a pattern.
constexpr uint32_t NoiseSeed = 0x6d69766f;
constexpr uint32_t PlanksSeed = 0x706c616e;
constexpr uint32_t TilesSeed = 0x74696c65;
constexpr uint32_t WeaveSeed = 0x77656176;

constexpr int CheckerCell = 128;     // pixels: 8 x 8 cells
const glm::vec3 CheckerLight(0.85f); // sRGB
const glm::vec3 CheckerDark(0.25f);
constexpr int StripeWidth = 64; // pixels, diagonal, two colours
const glm::vec3 StripeA(0.9f, 0.88f, 0.8f);
const glm::vec3 StripeB(0.2f, 0.35f, 0.55f);
constexpr int NoiseOctaves = 6;
constexpr float NoiseCell = 128.0f; // pixels of the coarsest octave; wraps at the picture's edge
constexpr int PlankHeight = 128;    // pixels: 8 planks across
constexpr int PlankGap = 3;
const glm::vec3 WoodLight(0.72f, 0.52f, 0.32f);
const glm::vec3 WoodDark(0.45f, 0.28f, 0.15f);
constexpr float GrainWaves = 18.0f; // grain lines across a plank's length
constexpr int TileSize = 256;       // pixels: 4 x 4 tiles
constexpr int GroutWidth = 10;
const glm::vec3 StoneLight(0.7f, 0.68f, 0.63f);
const glm::vec3 StoneDark(0.48f, 0.46f, 0.43f);
const glm::vec3 Grout(0.3f, 0.29f, 0.27f);
constexpr int ThreadWidth = 16; // pixels; a thread passes over two and under two
const glm::vec3 Warp(0.55f, 0.15f, 0.18f);
const glm::vec3 Weft(0.75f, 0.62f, 0.45f);

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed ^ (x * 0x8da6b343u) ^ (y * 0xd8163841u);
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the result can reach 0 but stays below 1.
float Unit(uint32_t hash)
{
    return float(hash >> 8) / float(1u << 24);
}

// Smoothly interpolated lattice values, wrapping every period cells so the texture tiles.
float ValueNoise(float x, float y, int period, uint32_t seed)
{
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const float fx = x - float(x0);
    const float fy = y - float(y0);
    const auto lattice = [&](int lx, int ly) {
        // The double modulo also brings negative coordinates into range; with period 8, cell 8
        // reads cell 0 and the right edge meets the left.
        return Unit(Hash(uint32_t((lx % period + period) % period), uint32_t((ly % period + period) % period), seed));
    };
    // These weights have zero slope at lattice points, which avoids visible creases between cells.
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = glm::mix(lattice(x0, y0), lattice(x0 + 1, y0), sx);
    const float bottom = glm::mix(lattice(x0, y0 + 1), lattice(x0 + 1, y0 + 1), sx);
    return glm::mix(top, bottom, sy);
}

// Octaves of value noise over the picture, 0 to 1.
float Fractal(int x, int y, uint32_t seed, float cell = NoiseCell, int octaves = NoiseOctaves)
{
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        const float size = cell / float(1 << octave);
        // With the default cell the first octave has 1024 / 128 = 8 cells and the sixth 1024 / 4 =
        // 256. A cell size that does not divide the picture evenly would break the wrap.
        const int period = std::max(1, int(TextureSize / size));
        sum += weight * ValueNoise(float(x) / size, float(y) / size, period, seed + uint32_t(octave));
        total += weight;
        weight *= 0.5f;
    }
    // Six octaves weigh 63/64 in total; dividing by that keeps the range independent of the octave
    // count.
    return sum / total;
}

QImage Draw(const std::function<glm::vec3(int x, int y)>& color)
{
    QImage picture(TextureSize, TextureSize, QImage::Format_RGB32);
    for (int y = 0; y < TextureSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < TextureSize; ++x) {
            const glm::vec3 c = glm::clamp(color(x, y), 0.0f, 1.0f) * 255.0f;
            line[x] = qRgb(int(std::lround(c.r)), int(std::lround(c.g)), int(std::lround(c.b)));
        }
    }
    return picture;
}

glm::vec3 Checker(int x, int y)
{
    return (x / CheckerCell + y / CheckerCell) % 2 == 0 ? CheckerLight : CheckerDark;
}

glm::vec3 Stripes(int x, int y)
{
    // Moving 1024 pixels along either axis crosses 16 stripes, an even number, so the colours
    // continue over the edge.
    return ((x + y) / StripeWidth) % 2 == 0 ? StripeA : StripeB;
}

glm::vec3 Noise(int x, int y)
{
    return glm::vec3(Fractal(x, y, NoiseSeed));
}

glm::vec3 Planks(int x, int y)
{
    const int plank = y / PlankHeight;
    if (y % PlankHeight < PlankGap)
        return WoodDark * 0.5f;
    // Each plank has its own shade, its own grain offset and a joint somewhere along it.
    const float shade = Unit(Hash(uint32_t(plank), 0, PlanksSeed));
    // The second hash coordinate, 1 here and 0 for the shade, makes the two values independent.
    const int joint = int(Unit(Hash(uint32_t(plank), 1, PlanksSeed)) * TextureSize);
    if (std::abs(x - joint) < PlankGap / 2 + 1)
        return WoodDark * 0.5f;
    // The noise bends the otherwise straight grain lines, and the shade shifts their phase from
    // plank to plank.
    const float v = (float(y % PlankHeight) / PlankHeight) + 0.3f * Fractal(x, y, PlanksSeed, 256.0f, 3);
    const float grain = 0.5f + 0.5f * std::sin(glm::two_pi<float>() * GrainWaves * v + shade * 10.0f);
    // Scaling y by 8 squeezes the noise vertically: its coarsest cells are 64 pixels long and 8
    // high, streaks along the plank.
    const float fibre = Fractal(x, y * 8, PlanksSeed + 7, 64.0f, 3);
    return glm::mix(WoodLight, WoodDark, 0.15f + 0.45f * grain * fibre + 0.3f * shade);
}

glm::vec3 Tiles(int x, int y)
{
    const int tx = x / TileSize;
    const int ty = y / TileSize;
    const int ix = x % TileSize;
    const int iy = y % TileSize;
    // Half the grout lies on each side of a tile, 5 pixels, so neighbours, including those across
    // the picture's edge, form a full 10-pixel joint.
    if (ix < GroutWidth / 2 || ix >= TileSize - GroutWidth / 2 || iy < GroutWidth / 2 ||
        iy >= TileSize - GroutWidth / 2)
        return Grout * (0.9f + 0.2f * Fractal(x, y, TilesSeed + 1, 16.0f, 2));
    const float tint = Unit(Hash(uint32_t(tx), uint32_t(ty), TilesSeed));
    const float speckle = Fractal(x, y, TilesSeed + 2, 64.0f, 5);
    return glm::mix(StoneLight, StoneDark, 0.6f * speckle + 0.4f * tint);
}

glm::vec3 Weave(int x, int y)
{
    const int column = x / ThreadWidth;
    const int row = y / ThreadWidth;
    // Twill: the warp is on top where (column + row) mod 4 is 0 or 1.
    const bool warpOnTop = (column + row) % 4 < 2;
    // Warp threads run vertically, so their width is measured along x; weft threads use y.
    const float across = float(warpOnTop ? x % ThreadWidth : y % ThreadWidth) / ThreadWidth;
    // The angle runs from 0.05 pi to about 0.89 pi, so thread edges darken without the sine
    // reaching zero.
    const float roundness = std::sin(glm::pi<float>() * (across * 0.9f + 0.05f));
    const float fibre = 0.85f + 0.15f * Fractal(x, y, WeaveSeed, 8.0f, 2);
    return (warpOnTop ? Warp : Weft) * (0.45f + 0.55f * roundness) * fibre;
}

} // namespace

std::vector<sProceduralTexture> MakeProceduralTextures()
{
    return {
        {QStringLiteral("Patterns/Checker.png"), Draw(Checker)},
        {QStringLiteral("Patterns/Stripes.png"), Draw(Stripes)},
        {QStringLiteral("Noise/Value Noise.png"), Draw(Noise)},
        {QStringLiteral("Wood/Planks.jpg"), Draw(Planks)},
        {QStringLiteral("Stone/Tiles.jpg"), Draw(Tiles)},
        {QStringLiteral("Fabric/Weave.jpg"), Draw(Weave)},
    };
}
