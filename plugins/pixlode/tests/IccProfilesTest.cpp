/*
 * Checks two ICC profiles held as Qt resources, one grey and one for a CMYK press, by opening them
 * with lcms2. Two tests read the header fields and tags directly. The others go through Press,
 * which pairs a transform from inks to Lab with one from Lab back to inks under a single rendering
 * intent, and judge the results as Lab colours. Neither conversion checks its transform, so each
 * test asserts IsValid before it converts anything.
 */
#include "FileUtils.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// lcms hands out profiles as void pointers, so the closing function has to come from the deleter
// type. A null pointer never reaches it, as unique_ptr skips the deleter then.
struct sProfileCloser
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, sProfileCloser>;

// Transforms are void pointers too. Having a deleter of their own makes TransformPtr a different
// type from ProfilePtr, so the compiler rejects handing one to the other.
struct sTransformDeleter
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformPtr = std::unique_ptr<void, sTransformDeleter>;

// Gives a null pointer when lcms cannot read the bytes, so callers check the result. lcms copies
// the block it opens for reading, which lets the byte array go at the end of the function.
ProfilePtr OpenResource(const char* path)
{
    const QByteArray bytes = ReadAllFile(path);
    return ProfilePtr(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

// A version 2 Lab profile: a version 4 one would make lcms add black point compensation to perceptual
// transforms into it, which would move every dark colour.
ProfilePtr LabProfile()
{
    return ProfilePtr(cmsCreateLab2Profile(nullptr));
}

// CMYK as lcms takes it in doubles: percentages of ink.
struct sCmyk
{
    // The transforms read and write these as four consecutive doubles in the order of
    // TYPE_CMYK_DBL, so neither the order nor the type may change.
    double c, m, y, k;
};

// The press profile seen from both sides: what colour a mix of inks gives, and which inks are
// chosen for a colour.
class Press
{
public:
    explicit Press(cmsUInt32Number intent = INTENT_PERCEPTUAL)
        : m_pProfile(OpenResource(":/rswop.icm")), m_pLab(LabProfile())
    {
        // Without a profile both transforms stay null, which IsValid then reports.
        if (!m_pProfile)
            return;
        // The same intent goes into both directions, so that a round trip reads matching tables of
        // the profile.
        m_pToLab.reset(cmsCreateTransform(m_pProfile.get(), TYPE_CMYK_DBL, m_pLab.get(), TYPE_Lab_DBL, intent, 0));
        m_pToInks.reset(cmsCreateTransform(m_pLab.get(), TYPE_Lab_DBL, m_pProfile.get(), TYPE_CMYK_DBL, intent, 0));
    }

    bool IsValid() const { return m_pToLab && m_pToInks; }

    // Converts one pixel; the transform must exist.
    cmsCIELab ToLab(const sCmyk& inks) const
    {
        cmsCIELab lab = {};
        cmsDoTransform(m_pToLab.get(), &inks, &lab, 1);
        return lab;
    }

    sCmyk ToInks(const cmsCIELab& lab) const
    {
        sCmyk inks = {};
        cmsDoTransform(m_pToInks.get(), &lab, &inks, 1);
        return inks;
    }

private:
    // Members are destroyed in reverse order, so the transforms go before the profiles they were
    // made from.
    ProfilePtr m_pProfile;
    ProfilePtr m_pLab;
    TransformPtr m_pToLab;
    TransformPtr m_pToInks;
};

double HueDeg(const cmsCIELab& lab)
{
    // atan2 answers between -180 and 180 degrees, and negative angles move up a full turn: a = 0,
    // b = -50 gives -90, returned as 270.
    const double hue = std::atan2(lab.b, lab.a) * 180.0 / M_PI;
    return hue < 0.0 ? hue + 360.0 : hue;
}

// The distance from the grey axis: a = 30, b = 40 gives 50.
double Chroma(const cmsCIELab& lab)
{
    return std::hypot(lab.a, lab.b);
}
} // namespace

TEST(IccProfiles, GreyIsAVersion2InputProfileWithD65WhiteAndGamma18)
{
    const ProfilePtr profile = OpenResource(":/sgray.icm");
    ASSERT_TRUE(profile);
    EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigGrayData);
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigInputClass);
    // The two bounds together accept any 2.x version.
    EXPECT_GE(cmsGetProfileVersion(profile.get()), 2.0);
    EXPECT_LT(cmsGetProfileVersion(profile.get()), 3.0);

    // The profile owns what cmsReadTag returns, so the pointer is not freed and is valid only
    // while the profile is open.
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    EXPECT_NEAR(white->X, 0.9505, 0.001);
    EXPECT_NEAR(white->Y, 1.0, 0.001);
    EXPECT_NEAR(white->Z, 1.0891, 0.001);

    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigGrayTRCTag));
    ASSERT_NE(curve, nullptr);
    // 1.8 x 256 is 460.8, so 461 / 256, about 1.8008, is the nearest value with eight fraction
    // bits. cmsEstimateGamma returns -1 for a curve that strays too far from a pure power, which
    // fails here as well.
    EXPECT_NEAR(cmsEstimateGamma(curve, 0.01), 461.0 / 256.0, 0.01);
}

TEST(IccProfiles, PressIsAVersion2CmykOutputProfileWithSixLabTables)
{
    const ProfilePtr profile = OpenResource(":/rswop.icm");
    ASSERT_TRUE(profile);
    EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigLabData);
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigOutputClass);
    EXPECT_GE(cmsGetProfileVersion(profile.get()), 2.0);
    EXPECT_LT(cmsGetProfileVersion(profile.get()), 3.0);

    // AToB tables lead from the four inks to the three Lab channels and BToA tables lead back. The
    // digits 0, 1 and 2 stand for perceptual, relative colorimetric and saturation.
    const struct
    {
        const char* name;
        cmsTagSignature tag;
        cmsUInt32Number inputChannels, outputChannels;
    } tables[] = {
        {"AToB0", cmsSigAToB0Tag, 4, 3}, {"AToB1", cmsSigAToB1Tag, 4, 3}, {"AToB2", cmsSigAToB2Tag, 4, 3},
        {"BToA0", cmsSigBToA0Tag, 3, 4}, {"BToA1", cmsSigBToA1Tag, 3, 4}, {"BToA2", cmsSigBToA2Tag, 3, 4},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const auto* pipeline = static_cast<const cmsPipeline*>(cmsReadTag(profile.get(), table.tag));
        ASSERT_NE(pipeline, nullptr);
        EXPECT_EQ(cmsPipelineInputChannels(pipeline), table.inputChannels);
        EXPECT_EQ(cmsPipelineOutputChannels(pipeline), table.outputChannels);
    }
}

TEST(IccProfiles, PressMapsPaperToWhiteAndKeepsThePapersOwnColourInTheMediaWhite)
{
    const Press press;
    ASSERT_TRUE(press.IsValid());
    EXPECT_GE(press.ToLab({0, 0, 0, 0}).L, 99.0);
    EXPECT_LE(press.ToLab({0, 0, 0, 100}).L, 25.0);

    // Measured colours come back through the media white: the paper is then its own colour, darker than white.
    const ProfilePtr profile = OpenResource(":/rswop.icm");
    ASSERT_TRUE(profile);
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    cmsCIELab whiteLab;
    // A null white point means D50, the white that Lab values in a profile refer to.
    cmsXYZ2Lab(nullptr, &whiteLab, white);
    // Only the absolute intent brings the media white into the result, so bare paper must land on
    // the tag's own colour.
    const Press measured(INTENT_ABSOLUTE_COLORIMETRIC);
    ASSERT_TRUE(measured.IsValid());
    const cmsCIELab paper = measured.ToLab({0, 0, 0, 0});
    EXPECT_LT(paper.L, 97.0);
    EXPECT_LT(cmsDeltaE(&paper, &whiteLab), 0.5);
}

TEST(IccProfiles, PressSolidsAndOverprintsHaveTheirUsualHues)
{
    const Press press;
    ASSERT_TRUE(press.IsValid());
    const struct
    {
        const char* name;
        sCmyk inks;
        double fromHueDeg, toHueDeg; // the range, counterclockwise; to may pass 360
    } solids[] = {
        {"cyan", {100, 0, 0, 0}, 210, 250}, {"magenta", {0, 100, 0, 0}, 335, 375}, {"yellow", {0, 0, 100, 0}, 80, 105},
        {"red", {0, 100, 100, 0}, 20, 50},  {"green", {100, 0, 100, 0}, 140, 175}, {"blue", {100, 100, 0, 0}, 280, 310},
    };
    for (const auto& solid : solids) {
        SCOPED_TRACE(solid.name);
        const cmsCIELab lab = press.ToLab(solid.inks);
        // Hue says little about a colour close to grey, so each solid must first be clearly
        // coloured.
        EXPECT_GE(Chroma(lab), 45.0);
        // A hue below the start of the range gains a full turn, so one upper bound checks both
        // ends. For magenta, 5 becomes 365 and passes 375; for cyan, 200 becomes 560 and fails
        // 250.
        const double hue = HueDeg(lab) < solid.fromHueDeg ? HueDeg(lab) + 360.0 : HueDeg(lab);
        EXPECT_LE(hue, solid.toHueDeg);
    }
}

TEST(IccProfiles, PressRoundTripsColoursInItsGamutThroughEveryIntent)
{
    const struct
    {
        const char* name;
        sCmyk inks;
    } colours[] = {
        {"light tint", {20, 10, 10, 0}},
        {"skin", {10, 35, 45, 0}},
        {"sky", {60, 20, 0, 0}},
        {"dark green", {80, 30, 90, 20}},
        {"navy", {90, 70, 10, 30}},
        {"brown", {30, 60, 80, 30}},
        {"black tint", {0, 0, 0, 50}},
        {"magenta solid", {0, 100, 0, 0}},
        {"rich grey", {60, 50, 50, 60}},
        {"rich black at the limit", {75, 65, 60, 100}},
        {"dark blue black", {90, 80, 70, 60}},
    };
    const struct
    {
        const char* name;
        cmsUInt32Number intent;
    } intents[] = {
        {"perceptual", INTENT_PERCEPTUAL},
        {"relative colorimetric", INTENT_RELATIVE_COLORIMETRIC},
        {"saturation", INTENT_SATURATION},
    };
    for (const auto& intent : intents) {
        SCOPED_TRACE(intent.name);
        const Press press(intent.intent);
        ASSERT_TRUE(press.IsValid());
        for (const auto& colour : colours) {
            SCOPED_TRACE(colour.name);
            // Starting from inks guarantees a colour the press can print. The comparison is made
            // in Lab because different ink mixes can give the same colour, so the inks themselves
            // need not come back.
            const cmsCIELab lab = press.ToLab(colour.inks);
            const cmsCIELab again = press.ToLab(press.ToInks(lab));
            EXPECT_LE(cmsDeltaE(&lab, &again), 3.0);
        }
    }
}

TEST(IccProfiles, PressKeepsEveryColourWithinTheInkLimit)
{
    const Press press;
    ASSERT_TRUE(press.IsValid());
    double mostInk = 0;
    // 21 lightnesses by 17 by 17 values of a and b make 6069 colours, many of them far outside the
    // gamut. The steps are whole numbers, exact in a double, so both ends of each range are
    // included.
    for (double lightness = 0; lightness <= 100; lightness += 5) {
        for (double a = -120; a <= 120; a += 15) {
            for (double b = -120; b <= 120; b += 15) {
                const sCmyk inks = press.ToInks({lightness, a, b});
                mostInk = std::max(mostInk, inks.c + inks.m + inks.y + inks.k);
            }
        }
    }
    // The limit is 300 percent in total, the sum of the rich black 75 + 65 + 60 + 100 used in the
    // other tests, with half a percent to spare.
    EXPECT_LE(mostInk, 300.5);
    // The darkest colours do use the ink the limit allows.
    EXPECT_GE(mostInk, 290.0);
}

TEST(IccProfiles, PressPrintsColoursBeyondItsGamutAsTheNearestItCan)
{
    const Press press;
    ASSERT_TRUE(press.IsValid());
    // Each target lies beyond the gamut near a colour the press prints; the result is at least that close.
    const struct
    {
        const char* name;
        cmsCIELab target;
        sCmyk nearby;
    } colours[] = {
        {"vivid green", {55, -100, 30}, {100, 0, 100, 0}},
        {"vivid blue", {25, 40, -90}, {100, 100, 0, 0}},
        {"vivid yellow", {95, -5, 120}, {0, 0, 100, 0}},
        {"black darker than any ink", {0, 0, 0}, {75, 65, 60, 100}},
    };
    for (const auto& colour : colours) {
        SCOPED_TRACE(colour.name);
        // The target goes to inks and back, which gives the colour that would really be printed
        // for it.
        const cmsCIELab printed = press.ToLab(press.ToInks(colour.target));
        const cmsCIELab nearby = press.ToLab(colour.nearby);
        EXPECT_LE(cmsDeltaE(&colour.target, &printed), cmsDeltaE(&colour.target, &nearby) + 0.5);
    }
}
