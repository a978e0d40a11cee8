#pragma once

#include "materials/IndexOfRefractionImpl.h"
#include "materials/SpectralWeights.h"

#include <glm/glm.hpp>

// Fresnel and thin-film reflectance over the spectrum, reduced to linear RGB with the signed weights of
// SpectralRgbWeights. A null index stands for vacuum, (1, 0). Cosines run from 0 (grazing) to 1 (normal).
// Pure functions of their arguments; any thread may call them once the spectral tables exist.

// Unpolarised reflectance of the interface from medium a into medium b: 0 for equal media, 1 at c = 0 and under
// total internal reflection between dielectrics; an absorbing medium takes the usual closed approximation of a
// conductor's s and p reflectances, averaged. NaN in, NaN out.
float FresnelReflectance(float cosTheta, sComplexIndex a, sComplexIndex b);

// An index looked up once at each wavelength of the weight tables, so that a reflectance table of many texels
// does not search a measured table per texel.
struct sSpectralIndex
{
    sComplexIndex values[SpectralWeightCount];
    // The values vary with the wavelength; otherwise every entry is the same.
    bool measured = false;
};

// Null gives vacuum at every wavelength.
void SampleSpectralIndex(const IndexOfRefractionImpl* index, sSpectralIndex& sampled);

// RGB reflectance from outer into inner: black when they are the same object or Equals holds; one evaluation at
// 550 nm (grey) unless either holds measured data, else the weighted mean over the wavelengths.
glm::vec3 SpectralFresnelReflectance(float cosTheta, const IndexOfRefractionImpl* outer,
                                     const IndexOfRefractionImpl* inner);
// The same over sampled indices, without the equality test (equal values reflect nothing anyway).
glm::vec3 SpectralFresnelReflectance(float cosTheta, const sSpectralIndex& outer, const sSpectralIndex& inner);

// RGB reflectance of a film thicknessNm thick between outer and inner, with interference faded out for films much
// thicker than the wavelength; mean receives the mean reflectance without interference. The film must be given.
// Two beams interfere: the one reflected at the top and the one reflected once at the bottom, each turned half a
// cycle where it reflects into the denser medium (real parts compared).
glm::vec3 ThinFilmReflectance(float cosTheta, float thicknessNm, const IndexOfRefractionImpl* outer,
                              const IndexOfRefractionImpl* film, const IndexOfRefractionImpl* inner, float& mean);
glm::vec3 ThinFilmReflectance(float cosTheta, float thicknessNm, const sSpectralIndex& outer,
                              const sSpectralIndex& film, const sSpectralIndex& inner, float& mean);
