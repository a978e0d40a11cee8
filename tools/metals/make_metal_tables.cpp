// Writes the library's measured metal tables, Library/Materials/Measured/Metal/<Metal>.txt, in the column layout
// of a thin-film vendor: a header "Wavelength(nm)", "n", "k" and rows every 5 nm from 360 to 830 nm, tab-separated.
// Nothing is downloaded: the tables are computed from published dispersion models.
//
// Aluminium, Chrome, Copper, Gold, Nickel, Silver and Titanium follow the Lorentz-Drude fits of A. D. Rakic,
// A. B. Djurisic, J. M. Elazar and M. L. Majewski, "Optical properties of metallic films for vertical-cavity
// optoelectronic devices", Applied Optics 37(22), 5271-5283 (1998), with the coefficients as Debian's
// python3-meep 1.25 carries them in meep/materials.py. In electron-volts, with E = 1239.84193 / wavelength(nm):
//   eps(E) = 1 - f0 wp^2 / (E (E + i G0)) + sum over j of fj wp^2 / (Ej^2 - E^2 - i E Gj),
// and n + ik = sqrt(eps) with k >= 0.
//
// Iron has no fit there. Its table is an approximation: a flat n = 2.9, k = 3.0, about the middle of the visible
// values reported for iron films.
//
// Usage: make_metal_tables <output folder>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

namespace {

constexpr double ElectronVoltNm = 1239.84193;
constexpr int FirstWavelengthNm = 360;
constexpr int LastWavelengthNm = 830;
constexpr int StepNm = 5;

struct sOscillator
{
    double strength;  // f
    double energyEv;  // resonance energy; 0 for the free-electron (Drude) term
    double dampingEv; // G
};

struct sLorentzDrudeFit
{
    const char* name;
    double plasmaEv; // wp
    int oscillatorCount;
    sOscillator oscillators[6]; // the first is the Drude term
};

// Rakic et al. (1998), Lorentz-Drude model, as in meep/materials.py.
const sLorentzDrudeFit Fits[] = {
    {"Aluminium",
     14.98,
     5,
     {{0.523, 0.0, 0.047}, {0.227, 0.162, 0.333}, {0.050, 1.544, 0.312}, {0.166, 1.808, 1.351}, {0.030, 3.473, 3.382}}},
    {"Chrome",
     10.75,
     5,
     {{0.168, 0.0, 0.047}, {0.151, 0.121, 3.175}, {0.150, 0.543, 1.305}, {1.149, 1.970, 2.676}, {0.825, 8.775, 1.335}}},
    {"Copper",
     10.83,
     5,
     {{0.575, 0.0, 0.030}, {0.061, 0.291, 0.378}, {0.104, 2.957, 1.056}, {0.723, 5.300, 3.213}, {0.638, 11.18, 4.305}}},
    {"Gold",
     9.03,
     6,
     {{0.760, 0.0, 0.053},
      {0.024, 0.415, 0.241},
      {0.010, 0.830, 0.345},
      {0.071, 2.969, 0.870},
      {0.601, 4.304, 2.494},
      {4.384, 13.32, 2.214}}},
    {"Nickel",
     15.92,
     5,
     {{0.096, 0.0, 0.048}, {0.100, 0.174, 4.511}, {0.135, 0.582, 1.334}, {0.106, 1.597, 2.178}, {0.729, 6.089, 6.292}}},
    {"Silver",
     9.01,
     6,
     {{0.845, 0.0, 0.048},
      {0.065, 0.816, 3.886},
      {0.124, 4.481, 0.452},
      {0.011, 8.185, 0.065},
      {0.840, 9.083, 0.916},
      {5.646, 20.29, 2.419}}},
    {"Titanium",
     7.29,
     5,
     {{0.148, 0.0, 0.082}, {0.899, 0.777, 2.276}, {0.393, 1.545, 2.518}, {0.187, 2.509, 1.663}, {0.001, 19.43, 1.762}}},
};

// Labelled approximation, see the top of the file.
constexpr double IronN = 2.9;
constexpr double IronK = 3.0;

std::complex<double> Permittivity(const sLorentzDrudeFit& fit, double energyEv)
{
    const std::complex<double> i(0.0, 1.0);
    const double plasma2 = fit.plasmaEv * fit.plasmaEv;
    const sOscillator& drude = fit.oscillators[0];
    std::complex<double> eps = 1.0 - drude.strength * plasma2 / (energyEv * (energyEv + i * drude.dampingEv));
    for (int j = 1; j < fit.oscillatorCount; ++j) {
        const sOscillator& o = fit.oscillators[j];
        eps += o.strength * plasma2 / (o.energyEv * o.energyEv - energyEv * energyEv - i * energyEv * o.dampingEv);
    }
    return eps;
}

// index(wavelength in nm) gives n + ik.
template <typename IndexAt>
bool WriteTable(const std::string& folder, const char* name, IndexAt index)
{
    const std::string path = folder + "/" + name + ".txt";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::fprintf(stderr, "make_metal_tables: cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(file, "Wavelength(nm)\tn\tk\n");
    for (int wavelengthNm = FirstWavelengthNm; wavelengthNm <= LastWavelengthNm; wavelengthNm += StepNm) {
        const std::complex<double> nk = index(double(wavelengthNm));
        std::fprintf(file, "%d\t%.6f\t%.6f\n", wavelengthNm, nk.real(), std::fabs(nk.imag()));
    }
    const bool ok = std::fflush(file) == 0 && !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_metal_tables <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WriteTable(folder, "Iron", [](double) { return std::complex<double>(IronN, IronK); });
    for (const sLorentzDrudeFit& fit : Fits) {
        // The principal root has a non-negative real part; the imaginary part is k up to its sign.
        ok = WriteTable(folder, fit.name,
                        [&fit](double wavelengthNm) {
                            return std::sqrt(Permittivity(fit, ElectronVoltNm / wavelengthNm));
                        }) &&
             ok;
    }
    return ok ? 0 : 1;
}
