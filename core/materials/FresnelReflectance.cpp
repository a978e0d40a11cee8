/*
 * Computes reflectance at one wavelength with FresnelReflectance and builds the RGB results on it.
 * The overloads taking index objects sample them with SampleSpectralIndex and pass the arrays on
 * to the overloads that loop over the wavelengths; callers with many angles can sample once and
 * call those directly. Entry i of a sampled index belongs to entry i of SpectralRgbWeights, and
 * the loops rely on that pairing.
 */
#include "materials/FresnelReflectance.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// Single precision, as the reflectance tables have always been computed.
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
constexpr float VisibleMiddleNm = 550.0f;
constexpr sComplexIndex Vacuum{1.0f, 0.0f};

sComplexIndex IndexAt(const IndexOfRefractionImpl* index, float wavelengthNm)
{
    return index ? index->GetNK(wavelengthNm) : Vacuum;
}

bool IsMeasured(const IndexOfRefractionImpl* index)
{
    return index && index->HasMeasuredData();
}

} // namespace

float FresnelReflectance(float cosTheta, sComplexIndex a, sComplexIndex b)
{
    // This comes before the grazing test, so equal media reflect nothing even at c = 0, where the
    // dielectric formula would divide 0 by 0.
    if (a.n == b.n && a.k == b.k)
        return 0.0f;
    const float c = cosTheta;
    if (c == 0.0f)
        return 1.0f;
    if (a.k == 0.0f && b.k == 0.0f) {
        const float ratio = a.n / b.n;
        // Squared sine of the refracted angle.
        const float sine2 = (1.0f - c * c) * ratio * ratio;
        // From n = 1.5 into 1 at c = 0.5, sine2 is 0.75 * 2.25 = 1.6875: no refracted ray exists,
        // and the root below would be NaN.
        if (sine2 > 1.0f)
            return 1.0f;
        const float t = std::sqrt(1.0f - sine2);
        // From n = 1 into 1.5 at c = 1, both terms are -0.5 / 2.5 = -0.2, which gives a
        // reflectance of 0.04.
        const float rs = (a.n * t - b.n * c) / (a.n * t + b.n * c);
        const float rp = (a.n * c - b.n * t) / (b.n * t + a.n * c);
        return (rs * rs + rp * rp) * 0.5f;
    }
    // eta = (na + i ka) / (nb + i kb).
    const float denominator = b.n * b.n + b.k * b.k;
    // Inverting eta would only swap the two fractions below, so their average does not depend on
    // which medium is divided by which. From vacuum into n = 1, k = 2 at c = 1: eta = 0.2 - 0.4i,
    // g = 0.2, x = 0.4, and both fractions are 0.8 / 1.6 = 0.5.
    const float etaRe = (a.n * b.n + a.k * b.k) / denominator;
    const float etaIm = (a.k * b.n - a.n * b.k) / denominator;
    const float g = etaRe * etaRe + etaIm * etaIm;
    const float x = 2.0f * etaRe * c;
    const float d = c * c;
    return ((g - x + d) / (g + x + d) + (g * d - x + 1.0f) / (g * d + x + 1.0f)) * 0.5f;
}

void SampleSpectralIndex(const IndexOfRefractionImpl* index, sSpectralIndex& sampled)
{
    sampled.measured = IsMeasured(index);
    if (!sampled.measured) {
        // A constant index still fills every entry, so the loops can pair it with a measured one.
        std::fill(std::begin(sampled.values), std::end(sampled.values), IndexAt(index, VisibleMiddleNm));
        return;
    }
    const SpectralWeightTable& weights = SpectralRgbWeights();
    for (int i = 0; i < SpectralWeightCount; ++i)
        sampled.values[i] = index->GetNK(weights[i].wavelengthNm);
}

glm::vec3 SpectralFresnelReflectance(float cosTheta, const IndexOfRefractionImpl* outer,
                                     const IndexOfRefractionImpl* inner)
{
    // Two null pointers already match as the same object, so when outer is null here, inner is not
    // and can be asked instead.
    if (outer == inner || (outer ? outer->Equals(inner) : inner->Equals(outer)))
        return glm::vec3(0.0f);
    if (!IsMeasured(outer) && !IsMeasured(inner))
        return glm::vec3(FresnelReflectance(cosTheta, IndexAt(outer, VisibleMiddleNm),
                                            IndexAt(inner, VisibleMiddleNm)));
    sSpectralIndex sampledOuter;
    sSpectralIndex sampledInner;
    SampleSpectralIndex(outer, sampledOuter);
    SampleSpectralIndex(inner, sampledInner);
    return SpectralFresnelReflectance(cosTheta, sampledOuter, sampledInner);
}

glm::vec3 SpectralFresnelReflectance(float cosTheta, const sSpectralIndex& outer, const sSpectralIndex& inner)
{
    if (!outer.measured && !inner.measured)
        return glm::vec3(FresnelReflectance(cosTheta, outer.values[0], inner.values[0]));
    const SpectralWeightTable& weights = SpectralRgbWeights();
    glm::vec3 sum(0.0f);
    for (int i = 0; i < SpectralWeightCount; ++i) {
        const float reflectance = FresnelReflectance(cosTheta, outer.values[i], inner.values[i]);
        sum += reflectance * glm::vec3(weights[i].red, weights[i].green, weights[i].blue);
    }
    return sum / float(SpectralWeightCount);
}

glm::vec3 ThinFilmReflectance(float cosTheta, float thicknessNm, const IndexOfRefractionImpl* outer,
                              const IndexOfRefractionImpl* film, const IndexOfRefractionImpl* inner, float& mean)
{
    Q_ASSERT(film);
    sSpectralIndex sampledOuter;
    sSpectralIndex sampledFilm;
    sSpectralIndex sampledInner;
    SampleSpectralIndex(outer, sampledOuter);
    SampleSpectralIndex(film, sampledFilm);
    SampleSpectralIndex(inner, sampledInner);
    return ThinFilmReflectance(cosTheta, thicknessNm, sampledOuter, sampledFilm, sampledInner, mean);
}

glm::vec3 ThinFilmReflectance(float cosTheta, float thicknessNm, const sSpectralIndex& outer,
                              const sSpectralIndex& film, const sSpectralIndex& inner, float& mean)
{
    const SpectralWeightTable& weights = SpectralRgbWeights();
    const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
    glm::vec3 colourSum(0.0f);
    float meanSum = 0.0f;
    for (int i = 0; i < SpectralWeightCount; ++i) {
        const float wavelengthNm = weights[i].wavelengthNm;
        const sComplexIndex& no = outer.values[i];
        const sComplexIndex& nf = film.values[i];
        const sComplexIndex& ni = inner.values[i];
        // Snell's law on the real parts. Under total reflection the quotient passes 1; the limit
        // keeps the root real and gives cosFilm = 0, hence a path of 0.
        const float sinFilm = std::min(1.0f, no.n * sinTheta / nf.n);
        const float cosFilm = std::sqrt(1.0f - sinFilm * sinFilm);
        const float r1 = FresnelReflectance(cosTheta, no, nf);
        const float transmitted = 1.0f - r1;
        // The second beam crosses the top face twice, in and out, so it carries the transmitted
        // share squared.
        const float r2 = FresnelReflectance(cosFilm, nf, ni) * transmitted * transmitted;
        meanSum += r1 + r2;
        const float pathNm = 2.0f * nf.n * thicknessNm * cosFilm;
        // A reflection into the denser medium turns the wave half a cycle; two such turns, or none, cancel.
        const bool halfTurn = (nf.n > no.n) != (ni.n > nf.n);
        // A 100 nm film of n = 1.5 in vacuum at normal incidence has a path of 300 nm: at 600 nm
        // that is half a cycle, which the half turn cancels, so the beams add up.
        const float phase = TwoPi / wavelengthNm * pathNm - (halfTurn ? Pi : 0.0f);
        // Films much thicker than the wavelength lose their colours.
        const float coherence = pathNm == 0.0f ? 1.0f : std::min(1.0f, 4.0f * wavelengthNm / pathNm);
        // The interference term fades once the path exceeds four wavelengths: at 500 nm a path of
        // 4000 nm halves it. With r1 = 0.04, r2 = 0.0369, phase 0 and full coherence the result is
        // about 0.154.
        const float reflectance = r1 + r2 + 2.0f * std::sqrt(r1 * r2) * std::cos(phase) * coherence;
        colourSum += reflectance * glm::vec3(weights[i].red, weights[i].green, weights[i].blue);
    }
    // This mean is taken evenly over the wavelengths, without the RGB weights.
    mean = meanSum / float(SpectralWeightCount);
    return colourSum / float(SpectralWeightCount);
}
