#pragma once

#include <glm/glm.hpp>

#include <memory>

class IImage;
class IImageManager;

// Processing of the equirectangular environment picture into cube-map faces, on the processor.
//
// Equirectangular convention (world space, Z up): direction W sits at u = atan2(-Wx, -Wy) / 2pi wrapped into
// [0, 1) and v = atan2(sqrt(Wx^2 + Wy^2), -Wz) / pi, v = 0 being the bottom row, so the top row is the zenith.
// Texel (column j, row i from the top) of a W x H picture looks along
// D = (-sin phi sin theta, -cos phi sin theta, cos theta) with phi = 2pi (j + 0.5) / W, theta = pi (i + 0.5) / H.
// Samples wrap in u and clamp in v.
//
// Cube faces 0-5 are GL's +X, -X, +Y, -Y, +Z, -Z; each holds the environment by negated direction (face 4 looks
// down, face 5 up), so every lookup of the cube negates its direction.
//
// All are stateless; destinations are written with IImage::SetPixel. The images must not be shared meanwhile.

// How BlurEnvironmentImage spreads a blur: blur x 1024 = m x 2^e with m in [0.5, 1) (e raised to 1 below it,
// m scaled to match), 2e passes from the spread m / 1024 growing by 1.4142 a pass, and the face size to use.
struct sEnvironmentBlurPlan
{
    int passCount = 2;
    float firstSpread = 0.0f;
    int faceSize = 256;
};
sEnvironmentBlurPlan PlanEnvironmentBlur(float blur);

// Blurs the equirectangular source for the roughness into out (1024 x 512 RGB of the source's data type) and
// returns the cube face size to use: 256, 128, 64 or 32 for blur below 0.04, 0.3, 0.6, and otherwise. out may
// be the holder of source. Each pass spreads its rows over the global thread pool.
int BlurEnvironmentImage(std::shared_ptr<IImage>& out, const IImage* source, float blur, IImageManager* manager);
// One four-tap cone blur over the sphere: every destination texel the mean of four samples at the angle
// spread x pi / 2 around its direction.
void BlurEnvironmentPass(IImage* destination, const IImage* source, float spread);
// Fills the square destination with cube face 0-5 of the source turned by the orientation's rotation. A
// translated orientation views the environment as the unit sphere from that point; directions that miss it
// give (0, 0, 0, 0). Its rows spread over the global thread pool.
void EquirectangularToCubeFace(IImage* destination, const IImage* source, int face, const glm::mat4& orientation);
// Every destination texel the mean of the source over samples cosine-weighted directions around its own
// direction, drawn from a Sobol sequence; cone 1 is the whole hemisphere. Its rows spread over the global thread
// pool.
void ConvolveEnvironmentImage(IImage* destination, const IImage* source, float cone, int samples);
