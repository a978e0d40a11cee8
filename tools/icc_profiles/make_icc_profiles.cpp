// Writes the picture plug-in's colour profiles into the folder given as the only argument.
#include "PressModel.h"
#include "Separation.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// The colour to ink grid: 33 steps of each Lab axis.
const int kLabGridSteps = 33;
// The ink to colour grid: 17 steps of each ink.
const int kInkGridSteps = 17;
// The colour to ink grid's nodes lie closer together near grey than far out in a* and b*, where most of the
// cube is beyond any ink's reach: node spacing follows sinh, about half the even spacing around grey and twice
// it at the ends. The typical round trip error is then a third of what even spacing gives.
const double kChromaSpread = 2.0;
// Entries of the curves that place a* and b* on the grid: the most a version 2 table holds.
const int kShaperEntries = 4096;

struct sProfileCloser
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, sProfileCloser>;

struct sPipelineFreer
{
    void operator()(cmsPipeline* pipeline) const { cmsPipelineFree(pipeline); }
};
using PipelinePtr = std::unique_ptr<cmsPipeline, sPipelineFreer>;

cmsUInt16Number ToWord(double value)
{
    return cmsUInt16Number(std::lround(std::clamp(value, 0.0, 65535.0)));
}

// Version 2 profiles carry Lab in the legacy 16-bit form: L* 100 is 0xFF00, a* and b* 0 are 0x8000.
void EncodeLabV2(const sLab& lab, cmsUInt16Number* out)
{
    out[0] = ToWord(lab.L * 65280.0 / 100.0);
    out[1] = ToWord((lab.a + 128.0) * 256.0);
    out[2] = ToWord((lab.b + 128.0) * 256.0);
}

// The colour at a node of the colour to ink grid, as lcms places nodes evenly over the 16-bit range.
double GridWord(int node, int steps)
{
    return node * 65535.0 / (steps - 1);
}

// Where a* or b*, as a version 2 Lab word, falls on the colour to ink grid, as a word too.
double ChromaToGridWord(double chromaWord)
{
    const double centred = chromaWord / 32767.5 - 1.0;
    return 32767.5 * (1.0 + std::asinh(centred * std::sinh(kChromaSpread)) / kChromaSpread);
}

// The inverse of ChromaToGridWord.
double GridToChromaWord(double gridWord)
{
    const double centred = gridWord / 32767.5 - 1.0;
    return 32767.5 * (1.0 + std::sinh(centred * kChromaSpread) / std::sinh(kChromaSpread));
}

bool WriteText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    const bool written = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
    return written;
}

// lcms gives each tag the type the profile's version calls for, so version 2.1 gets the curv, desc and mft2
// types that every reader knows.
ProfilePtr NewVersion2Profile(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature colourSpace,
                              cmsColorSpaceSignature connectionSpace)
{
    ProfilePtr profile(cmsCreateProfilePlaceholder(nullptr));
    if (!profile)
        return nullptr;
    cmsSetProfileVersion(profile.get(), 2.1);
    cmsSetDeviceClass(profile.get(), deviceClass);
    cmsSetColorSpace(profile.get(), colourSpace);
    cmsSetPCS(profile.get(), connectionSpace);
    cmsSetHeaderRenderingIntent(profile.get(), INTENT_PERCEPTUAL);
    return profile;
}

// Saves through memory so that the creation date can be fixed: the same sources then give the same bytes.
bool Save(cmsHPROFILE profile, const std::string& path)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size))
        return false;
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return false;
    // Header bytes 24 to 35: year, month, day, hours, minutes, seconds, big-endian 16-bit each.
    const unsigned short date[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        bytes[24 + 2 * i] = (unsigned char)(date[i] >> 8);
        bytes[25 + 2 * i] = (unsigned char)(date[i] & 0xFF);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool WriteGray(const std::string& path)
{
    ProfilePtr profile = NewVersion2Profile(cmsSigInputClass, cmsSigGrayData, cmsSigXYZData);
    // The D65 white, as the grey's white stays that of the screens the pictures come from.
    const cmsCIEXYZ mediaWhite = {0.9505, 1.0, 1.0891};
    // 461/256 is 1.8 as the one-entry curve stores a gamma: in 8.8 fixed point.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 461.0 / 256.0);
    const bool written = profile && curve && WriteText(profile.get(), cmsSigProfileDescriptionTag, "Gray Gamma 1.8") &&
                         WriteText(profile.get(), cmsSigCopyrightTag, "No copyright, use freely") &&
                         cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, &mediaWhite) &&
                         cmsWriteTag(profile.get(), cmsSigGrayTRCTag, curve);
    cmsFreeToneCurve(curve);
    return written && Save(profile.get(), path);
}

// Appends the stage, which the pipeline then owns; frees it when that fails.
bool Append(cmsPipeline* pipeline, cmsStage* stage)
{
    if (!stage)
        return false;
    if (!pipeline || !cmsPipelineInsertStage(pipeline, cmsAT_END, stage)) {
        cmsStageFree(stage);
        return false;
    }
    return true;
}

// Fills count items by calling fill(index) from a few threads.
template <typename Fill>
void ForEachInParallel(int count, Fill fill)
{
    const int threadCount = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([=] {
            for (int i = t; i < count; i += threadCount)
                fill(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

PipelinePtr InkToColourTable(const PressModel& model)
{
    const int nodeCount = kInkGridSteps * kInkGridSteps * kInkGridSteps * kInkGridSteps;
    std::vector<cmsUInt16Number> table(size_t(nodeCount) * 3);
    // lcms orders the grid with the first channel, cyan, varying slowest.
    for (int node = 0; node < nodeCount; ++node) {
        Inks inks;
        int rest = node;
        for (int ink = 3; ink >= 0; --ink) {
            inks[ink] = double(rest % kInkGridSteps) / (kInkGridSteps - 1);
            rest /= kInkGridSteps;
        }
        EncodeLabV2(model.RelativeLab(inks), &table[size_t(node) * 3]);
    }
    PipelinePtr pipeline(cmsPipelineAlloc(nullptr, 4, 3));
    if (!Append(pipeline.get(), cmsStageAllocCLut16bit(nullptr, kInkGridSteps, 4, 3, table.data())))
        return nullptr;
    return pipeline;
}

PipelinePtr ColourToInkTable(const PressModel& model)
{
    const Separation separation(model);
    const int nodeCount = kLabGridSteps * kLabGridSteps * kLabGridSteps;
    std::vector<cmsUInt16Number> table(size_t(nodeCount) * 4);
    ForEachInParallel(nodeCount, [&](int node) {
        const double lWord = GridWord(node / (kLabGridSteps * kLabGridSteps), kLabGridSteps);
        const double aWord = GridToChromaWord(GridWord(node / kLabGridSteps % kLabGridSteps, kLabGridSteps));
        const double bWord = GridToChromaWord(GridWord(node % kLabGridSteps, kLabGridSteps));
        const sLab target = {lWord * 100.0 / 65280.0, aWord / 256.0 - 128.0, bWord / 256.0 - 128.0};
        const Inks inks = separation.InksFor(target);
        for (int ink = 0; ink < 4; ++ink)
            table[size_t(node) * 4 + ink] = ToWord(inks[ink] * 65535.0);
    });
    std::vector<cmsUInt16Number> lightness(kShaperEntries);
    std::vector<cmsUInt16Number> chroma(kShaperEntries);
    for (int entry = 0; entry < kShaperEntries; ++entry) {
        const double word = GridWord(entry, kShaperEntries);
        lightness[entry] = ToWord(word);
        chroma[entry] = ToWord(ChromaToGridWord(word));
    }
    cmsToneCurve* curves[3] = {cmsBuildTabulatedToneCurve16(nullptr, kShaperEntries, lightness.data()),
                               cmsBuildTabulatedToneCurve16(nullptr, kShaperEntries, chroma.data()),
                               cmsBuildTabulatedToneCurve16(nullptr, kShaperEntries, chroma.data())};
    cmsStage* shaper = curves[0] && curves[1] && curves[2] ? cmsStageAllocToneCurves(nullptr, 3, curves) : nullptr;
    cmsFreeToneCurveTriple(curves);
    PipelinePtr pipeline(cmsPipelineAlloc(nullptr, 3, 4));
    if (!Append(pipeline.get(), shaper) ||
        !Append(pipeline.get(), cmsStageAllocCLut16bit(nullptr, kLabGridSteps, 3, 4, table.data())))
        return nullptr;
    return pipeline;
}

bool WriteCmyk(const std::string& path)
{
    const PressModel model;
    ProfilePtr profile = NewVersion2Profile(cmsSigOutputClass, cmsSigCmykData, cmsSigLabData);
    if (!profile)
        return false;
    const sXYZ paper = model.PaperXYZ();
    const cmsCIEXYZ mediaWhite = {paper.X, paper.Y, paper.Z};
    const PipelinePtr toColour = InkToColourTable(model);
    const PipelinePtr toInk = ColourToInkTable(model);
    // The tables are media-relative, so one pair serves every intent; the others link to it, stored once.
    const bool written = toColour && toInk &&
                         WriteText(profile.get(), cmsSigProfileDescriptionTag, "Coated web-offset press CMYK") &&
                         WriteText(profile.get(), cmsSigCopyrightTag, "No copyright, use freely") &&
                         cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, &mediaWhite) &&
                         cmsWriteTag(profile.get(), cmsSigAToB0Tag, toColour.get()) &&
                         cmsWriteTag(profile.get(), cmsSigBToA0Tag, toInk.get()) &&
                         cmsLinkTag(profile.get(), cmsSigAToB1Tag, cmsSigAToB0Tag) &&
                         cmsLinkTag(profile.get(), cmsSigAToB2Tag, cmsSigAToB0Tag) &&
                         cmsLinkTag(profile.get(), cmsSigBToA1Tag, cmsSigBToA0Tag) &&
                         cmsLinkTag(profile.get(), cmsSigBToA2Tag, cmsSigBToA0Tag);
    return written && Save(profile.get(), path);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icc_profiles <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!WriteGray(folder + "/sgray.icm") || !WriteCmyk(folder + "/rswop.icm")) {
        std::fprintf(stderr, "make_icc_profiles: cannot write the profiles into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
