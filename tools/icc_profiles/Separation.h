#pragma once

#include "PressModel.h"

#include <vector>

// The most ink the press takes on one spot, as a sum of coverages (300 %).
constexpr double kInkLimit = 3.0;

// Finds the inks that print a colour on the press the model describes, the inverse the profile's colour to ink
// tables hold.
//
// Black generation: a grey takes black ink once it is darker than L* 85, along a curve that reaches solid black
// at solid black's own lightness; a coloured target takes that black scaled down by its chroma, to none from
// C* 60, so only the grey part of a colour turns into black. Cyan, magenta and yellow make up the rest.
// The inks are those that minimise delta E squared plus the square of black's distance from the curve's, each
// ink within 0..1 and all four within the ink limit. The black term weighs little beside the colour's: a colour
// the curve's black can print is matched exactly with it, one it cannot takes the nearest black that can, and
// a colour out of the press's gamut gets the nearest one the press prints.
class Separation
{
public:
    // The model must outlive the separation.
    explicit Separation(const PressModel& model);

    // The inks for a colour relative to the paper (L* 100 is the paper).
    Inks InksFor(const sLab& target) const;
    // The black the generation curve asks for the colour.
    double PreferredBlack(const sLab& target) const;

private:
    struct sSample
    {
        Inks inks;
        sLab lab;
    };

    // The mix on the coarse grid nearest the target, counting black's distance from the curve's.
    Inks CoarseStart(const sLab& target, double preferredBlack, bool anyBlack) const;
    // Levenberg-Marquardt from the start; cost is left as the squared delta E plus the squared black term.
    Inks Solve(const sLab& target, double preferredBlack, const Inks& start, double& cost) const;

    const PressModel* m_pModel;
    double m_dSolidBlackL;
    // Ink mixes on a coarse grid with their colours, to start the solver near the best mix rather than in a
    // local minimum.
    std::vector<sSample> m_aStarts;
};
