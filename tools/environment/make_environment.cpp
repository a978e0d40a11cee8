// Writes the library's default environment, "Environment 02.exr": an equirectangular (longitude-latitude)
// panorama of a clear sky over plain ground, made in code so that nothing is downloaded.
//
// Parameters (all colours linear RGB):
// - size 1024 x 512, RGB 32-bit float, OpenEXR written through FreeImage;
// - rows run from the zenith (top) to the nadir (bottom), so elevation e = pi/2 - pi (row + 0.5) / 512;
// - sky, e > 0: from the horizon colour (0.95, 0.97, 1.0) to the zenith colour (0.25, 0.45, 0.9) along
//   sqrt(sin e), so the blue deepens quickly above the horizon;
// - ground, e <= 0: from (0.42, 0.38, 0.33) at the horizon to (0.12, 0.11, 0.10) at the nadir along
//   sqrt(-sin e);
// - a sun 35 degrees high at longitude 0.3 of a turn: intensity 40 within 1.5 degrees of its centre and a
//   glow of 0.6 x exp(-angle / 8 degrees) around it, white;
// - every colour times the exposure 1.2.
//
// Usage: make_environment <output.exr>
#include <FreeImage.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int Width = 1024;
constexpr int Height = 512;
constexpr float Pi = 3.14159265358979f;
constexpr float Exposure = 1.2f;
constexpr float SunElevationDeg = 35.0f;
constexpr float SunLongitude = 0.3f; // of a full turn
constexpr float SunRadiusDeg = 1.5f;
constexpr float SunIntensity = 40.0f;
constexpr float GlowStrength = 0.6f;
constexpr float GlowFalloffDeg = 8.0f;

struct sColour
{
    float r, g, b;
};

sColour Mix(const sColour& a, const sColour& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Unit direction, Z up, for an elevation and a longitude in radians.
void Direction(float elevation, float longitude, float out[3])
{
    out[0] = std::cos(elevation) * std::cos(longitude);
    out[1] = std::cos(elevation) * std::sin(longitude);
    out[2] = std::sin(elevation);
}

sColour Radiance(int column, int row)
{
    const sColour horizonSky{0.95f, 0.97f, 1.0f};
    const sColour zenith{0.25f, 0.45f, 0.9f};
    const sColour horizonGround{0.42f, 0.38f, 0.33f};
    const sColour nadir{0.12f, 0.11f, 0.10f};
    const float elevation = Pi / 2.0f - Pi * (float(row) + 0.5f) / float(Height);
    const float longitude = 2.0f * Pi * (float(column) + 0.5f) / float(Width);
    sColour colour = elevation > 0.0f ? Mix(horizonSky, zenith, std::sqrt(std::sin(elevation)))
                                      : Mix(horizonGround, nadir, std::sqrt(-std::sin(elevation)));
    float here[3];
    float sun[3];
    Direction(elevation, longitude, here);
    Direction(SunElevationDeg * Pi / 180.0f, SunLongitude * 2.0f * Pi, sun);
    const float cosine = here[0] * sun[0] + here[1] * sun[1] + here[2] * sun[2];
    const float angleDeg = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) * 180.0f / Pi;
    const float light =
        (angleDeg < SunRadiusDeg ? SunIntensity : 0.0f) + GlowStrength * std::exp(-angleDeg / GlowFalloffDeg);
    colour = {colour.r + light, colour.g + light, colour.b + light};
    return {colour.r * Exposure, colour.g * Exposure, colour.b * Exposure};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_environment <output.exr>\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, Width, Height);
    if (!bitmap) {
        std::fprintf(stderr, "make_environment: out of memory\n");
        return 1;
    }
    for (int row = 0; row < Height; ++row) {
        // FreeImage keeps the bottom row first.
        auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, Height - 1 - row));
        for (int column = 0; column < Width; ++column) {
            const sColour colour = Radiance(column, row);
            line[column].red = colour.r;
            line[column].green = colour.g;
            line[column].blue = colour.b;
        }
    }
    const bool saved = FreeImage_Save(FIF_EXR, bitmap, argv[1], EXR_FLOAT) != 0;
    FreeImage_Unload(bitmap);
    FreeImage_DeInitialise();
    if (!saved) {
        std::fprintf(stderr, "make_environment: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
