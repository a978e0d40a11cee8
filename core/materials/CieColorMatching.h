#pragma once

// The CIE 1931 2-degree colour-matching functions at 360, 365, ..., 830 nm, generated once by
// generate_cie_color_matching.py beside this file (see CieColorMatching.cpp for the source).

constexpr int CieColorMatchingCount = 95;

// Each row: wavelength in nm, x, y, z.
extern const float CieColorMatching[CieColorMatchingCount][4];
