// Writes the picture plug-in's colour profiles into the folder given as the only argument.
#include <lcms2.h>

#include <cstdio>
#include <string>

namespace {
bool WriteGray(const std::string& path)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 461.0 / 256.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(&d65, curve);
    cmsFreeToneCurve(curve);
    if (!profile)
        return false;
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icc_profiles <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // TODO(icc): the CMYK press profile.
    if (!WriteGray(folder + "/sgray.icm") || !WriteGray(folder + "/rswop.icm")) {
        std::fprintf(stderr, "make_icc_profiles: cannot write the profiles into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
