#pragma once

#include <glm/glm.hpp>

// Anisotropic microfacet normal distributions (Beckmann and GGX) with their Smith masking, densities and
// importance sampling of microfacet normals, of the whole distribution or of the normals visible from a direction.
// Directions are unit vectors in a shading frame whose normal is +z. An outgoing direction closer to the tangent
// plane than 1e-4 in z is lifted to that height, so a grazing direction gives finite normals and densities.
class Microfacets
{
public:
    Microfacets(float alphaX, float alphaY, bool visibleNormals);
    virtual ~Microfacets() = default;

    // D(wh); 0 in the tangent plane.
    virtual float Density(const glm::vec3& wh) const = 0;
    // Smith's Lambda(w); 0 in the tangent plane.
    virtual float MaskingLambda(const glm::vec3& w) const = 0;

    // G1(w) = 1 / (1 + Lambda(w)).
    float Masking(const glm::vec3& w) const;
    // The density of SampleNormal's normals per solid angle.
    float Pdf(const glm::vec3& wo, const glm::vec3& wh) const;
    // A microfacet normal in the hemisphere of wo, for u in [0, 1)^2.
    glm::vec3 SampleNormal(const glm::vec3& wo, const glm::vec2& u) const;

    bool SamplesVisibleNormals() const { return m_bVisibleNormals; }
    float GetAlphaX() const { return m_fAlphaX; }
    float GetAlphaY() const { return m_fAlphaY; }

protected:
    // cos^2 phi / alphaX^2 + sin^2 phi / alphaY^2 of the direction.
    float InverseAlphaSquared(const glm::vec3& w) const;
    // sqrt(cos^2 phi alphaX^2 + sin^2 phi alphaY^2) of the direction.
    float ProjectedAlpha(const glm::vec3& w) const;
    // The azimuth of a normal drawn from the whole anisotropic distribution.
    float SampleAnisotropicPhi(float u) const;

private:
    virtual glm::vec3 SampleWholeDistribution(const glm::vec2& u) const = 0;
    virtual glm::vec3 SampleVisible(const glm::vec3& wo, const glm::vec2& u) const = 0;

    bool m_bVisibleNormals;
    float m_fAlphaX;
    float m_fAlphaY;
};

class BeckmannMicrofacets : public Microfacets
{
public:
    using Microfacets::Microfacets;

    float Density(const glm::vec3& wh) const override;
    float MaskingLambda(const glm::vec3& w) const override;

private:
    glm::vec3 SampleWholeDistribution(const glm::vec2& u) const override;
    glm::vec3 SampleVisible(const glm::vec3& wo, const glm::vec2& u) const override;
};

class GgxMicrofacets : public Microfacets
{
public:
    using Microfacets::Microfacets;

    float Density(const glm::vec3& wh) const override;
    float MaskingLambda(const glm::vec3& w) const override;

private:
    glm::vec3 SampleWholeDistribution(const glm::vec2& u) const override;
    glm::vec3 SampleVisible(const glm::vec3& wo, const glm::vec2& u) const override;
};

// Slopes of the visible normals of the unit-roughness distribution seen at cos(theta_i).
glm::vec2 SampleBeckmannSlopes(float cosThetaI, float u1, float u2);
glm::vec2 SampleGgxSlopes(float cosThetaI, float u1, float u2);
// A normal visible from wi, drawn in proportion to its projected area.
glm::vec3 SampleVisibleBeckmannNormal(const glm::vec3& wi, float alphaX, float alphaY, float u1, float u2);
glm::vec3 SampleVisibleGgxNormal(const glm::vec3& wi, float alphaX, float alphaY, float u1, float u2);
// The inverse error function on (-1, 1), arguments clamped to +-0.99999.
float InverseErf(float x);
