/*
 * Supplies a refraction index n + ik for a wavelength, from typed numbers or from a measurement
 * file. The type parameter decides which source counts and which of the other parameters are
 * switched on. UpdateMeasuredData turns the file into a sorted table, GetNK interpolates in it,
 * and SearchAbsorption samples GetNK to find a transmitted colour and its distance. Table, colour
 * and distance are rebuilt together at construction, after a parameter change and after ReadXml,
 * so they belong to the same type and file name.
 */
#include "materials/IndexOfRefractionImpl.h"

#include "materials/FileFilterTable.h"
#include "materials/SpectralWeights.h"

#include "IApplicationContext.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "Loggers.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <cmath>
#include <map>

namespace {

// The parameters report to OnParameterChanged under these ids; only TypeId gets extra work there.
constexpr int TypeId = 220;
constexpr int NId = 221;
constexpr int KId = 222;
constexpr int FileNameId = 223;

// The order must match eType, because GetType casts the parameter's value straight to it.
const char* const TypeOptions[] = {"Scalar", "Complex", "Measured data", nullptr};

// One group per line: a description, its extensions, a null; a second null ends the table.
// clang-format off
const char* const FileFilterTable[] = {
    "Refractive index database files", "txt", "csv", "yml", nullptr,
    "Thin film measurement files", "txt", nullptr,
    "Maxwell IOR files", "ior", nullptr,
    "SOPRA IOR files", "nk", nullptr,
    nullptr,
};
// clang-format on

// The absorption search starts at 1 mm and doubles while the distance stays within this many nanometres.
constexpr double FirstAbsorptionDistanceNm = 1e6;
// Doubling from 1e6 tries at most twenty distances: 1e6 * 2^19 is about 5.24e11 and still fits,
// the next would be about 1.05e12.
constexpr double LastAbsorptionDistanceNm = 1e12;
constexpr double NmToCm = 1e-7;
constexpr double Pi = 3.14159265358979323846;

// Measured rows are kept per hundredth of a nanometre.
int WavelengthKey(float wavelengthNm)
{
    // The cast drops the fraction, so 500.121 and 500.126 both become 50012 and share one slot.
    return int(wavelengthNm * 100.0f);
}

} // namespace

IndexOfRefractionImpl::IndexOfRefractionImpl(int id, IParameterOwner* owner)
    : m_pOwner(owner), m_iId(id), m_type(TypeScalar, TypeOptions, TypeId, this), m_n(1.5f, 0.01f, 100.0f, 3, NId, this),
      m_k(0.0f, 0.0f, 100.0f, 3, KId, this), m_fileName(MakeFileFiltersFromTable(FileFilterTable), FileNameId, this)
{
    // Brings the flags in line with the starting type, Scalar: type and n on, k and the file off.
    SetEnabled(true);
    UpdateMeasuredData();
}

IndexOfRefractionImpl::~IndexOfRefractionImpl() = default;

IEnumParameter* IndexOfRefractionImpl::GetTypeParameter()
{
    return &m_type;
}

IScalarParameter* IndexOfRefractionImpl::GetNParameter()
{
    return &m_n;
}

IScalarParameter* IndexOfRefractionImpl::GetKParameter()
{
    return &m_k;
}

IFileNameParameter* IndexOfRefractionImpl::GetFileNameParameter()
{
    return &m_fileName;
}

ICoreInstance* IndexOfRefractionImpl::GetCoreInstance()
{
    return m_pOwner->GetCoreInstance();
}

void IndexOfRefractionImpl::PushCommand(QUndoCommand* command)
{
    m_pOwner->PushCommand(command);
}

void IndexOfRefractionImpl::OnParameterChanged(int id)
{
    // The type's own flags are handed on, so a type that is switched off or hidden keeps n, k and
    // the file that way too.
    if (id == TypeId) {
        SetEnabled(m_type.IsEnabled());
        SetVisible(m_type.IsVisible());
    }
    // Done before the owner hears of the change, so whoever it tells already finds the new table,
    // colour and distance.
    UpdateMeasuredData();
    m_pOwner->OnParameterChanged(m_iId);
}

void IndexOfRefractionImpl::SetEnabled(bool on)
{
    SetFlags(on, [](auto& parameter, bool flag) { parameter.SetEnabled(flag); });
}

void IndexOfRefractionImpl::SetVisible(bool on)
{
    SetFlags(on, [](auto& parameter, bool flag) { parameter.SetVisible(flag); });
}

// The callback is generic because the parameters are of different classes. Both uses are in this
// file, so the header needs no definition.
template <typename SetFlag>
void IndexOfRefractionImpl::SetFlags(bool on, SetFlag setFlag)
{
    const eType type = GetType();
    setFlag(m_type, on);
    setFlag(m_n, on && (type == TypeScalar || type == TypeComplex));
    setFlag(m_k, on && type == TypeComplex);
    setFlag(m_fileName, on && type == TypeMeasured);
}

sComplexIndex IndexOfRefractionImpl::GetNK(float wavelengthNm) const
{
    switch (GetType()) {
    case TypeScalar:
        return {m_n.GetValue(), 0.0f};
    case TypeComplex:
        return {m_n.GetValue(), m_k.GetValue()};
    case TypeMeasured:
        break;
    // A value outside eType reads as vacuum.
    default:
        return {1.0f, 0.0f};
    }
    if (m_table.empty())
        return {1.0f, 0.0f};
    if (m_table.size() == 1)
        return {m_table[0].n, m_table[0].k};
    // Halves the range until lo and hi are neighbours. The ends are not tested against the
    // wavelength, so one below the first row ends at the first pair and one above the last row at
    // the last pair.
    size_t lo = 0;
    size_t hi = m_table.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (wavelengthNm < m_table[mid].wavelengthNm)
            hi = mid;
        else
            lo = mid;
    }
    // Outside the table the end pair's line extends it.
    const sSpectralRow& a = m_table[lo];
    const sSpectralRow& b = m_table[hi];
    // With n 1.5 at 400 nm and 1.4 at 500 nm, 425 nm gives t 0.25 and n 1.475, and 600 nm gives t
    // 2 and n 1.3. The rows come from distinct keys, so their wavelengths differ and the divisor
    // is not zero.
    const float t = (wavelengthNm - a.wavelengthNm) / (b.wavelengthNm - a.wavelengthNm);
    return {a.n + (b.n - a.n) * t, a.k + (b.k - a.k) * t};
}

bool IndexOfRefractionImpl::Equals(const IndexOfRefractionImpl* other) const
{
    if (other == this)
        return true;
    const eType type = GetType();
    const bool numeric = type == TypeScalar || type == TypeComplex;
    if (!other)
        return numeric && m_n.GetValue() == 1.0f && EffectiveK() == 0.0f;
    const eType otherType = other->GetType();
    if (type == TypeMeasured && otherType == TypeMeasured)
        return m_fileName.GetValue() == other->m_fileName.GetValue();
    if (numeric && (otherType == TypeScalar || otherType == TypeComplex))
        return m_n.GetValue() == other->m_n.GetValue() && EffectiveK() == other->EffectiveK();
    // A measured index never equals a numeric one, even if its rows hold the same n and k.
    return false;
}

float IndexOfRefractionImpl::EffectiveK() const
{
    // m_k can still hold the value of an earlier Complex choice, which must not count for a
    // Scalar.
    return GetType() == TypeComplex ? m_k.GetValue() : 0.0f;
}

void IndexOfRefractionImpl::UpdateMeasuredData()
{
    // Cleared first, so that an early return or a file without usable rows leaves an empty table,
    // black and 0.
    m_table.clear();
    m_absorptionColor = glm::vec3(0.0f);
    m_fAbsorptionDistanceCm = 0.0f;
    const QString& fileName = m_fileName.GetValue();
    if (GetType() != TypeMeasured || fileName.isEmpty())
        return;
    IApplicationContext* context = RunningApplicationContext();
    const QString path = context ? context->GetFullResourcePath(fileName) : fileName;
    std::map<int, sSpectralRow> rowsByKey;
    // A later row with the same key replaces the earlier one. The map hands the rows back by
    // ascending wavelength, which the search in GetNK relies on.
    for (const sSpectralRow& row : ReadSpectralFile(path, context ? context->GetLog() : nullptr)) {
        // Compared as read, before the key truncates; NaN fails both tests.
        if (row.wavelengthNm >= FirstSpectralWavelengthNm && row.wavelengthNm <= LastSpectralWavelengthNm)
            rowsByKey[WavelengthKey(row.wavelengthNm)] = row;
    }
    m_table.reserve(rowsByKey.size());
    for (const auto& entry : rowsByKey)
        m_table.push_back(entry.second);
    // The search reads the table through GetNK, so it has to be complete by now.
    if (!m_table.empty())
        SearchAbsorption();
}

void IndexOfRefractionImpl::SearchAbsorption()
{
    const SpectralWeightTable& weights = PositiveSpectralRgbWeights();
    for (double distanceNm = FirstAbsorptionDistanceNm; distanceNm <= LastAbsorptionDistanceNm; distanceNm *= 2.0) {
        double red = 0.0, green = 0.0, blue = 0.0;
        for (const sSpectralWeight& weight : weights) {
            const double k = GetNK(weight.wavelengthNm).k;
            // The share of light left after the distance: with k 1e-7 at 500 nm, 1 mm leaves about
            // 0.9975, 256 mm about 0.53 and 512 mm about 0.28.
            const double transmitted = std::exp(-4.0 * Pi * k * distanceNm / weight.wavelengthNm);
            red += weight.red * transmitted;
            green += weight.green * transmitted;
            blue += weight.blue * transmitted;
        }
        red /= weights.size();
        green /= weights.size();
        blue /= weights.size();
        // Nothing passes at all: the previous distance stands.
        if (red <= 0.0 || green <= 0.0 || blue <= 0.0)
            break;
        // Stored before the test against one half, so the result is the first distance past it, or
        // the longest one tried if no channel gets that dark.
        m_absorptionColor = glm::vec3(float(red), float(green), float(blue));
        m_fAbsorptionDistanceCm = float(distanceNm * NmToCm);
        if (red < 0.5 || green < 0.5 || blue < 0.5)
            break;
    }
    LogInformation() << QStringLiteral("absorption: %1 (%2 %3 %4)")
                            .arg(double(m_fAbsorptionDistanceCm))
                            .arg(double(m_absorptionColor.r))
                            .arg(double(m_absorptionColor.g))
                            .arg(double(m_absorptionColor.b));
}

void IndexOfRefractionImpl::ReadXml(const QDomNode& parent, const sModelLoadingContext& context)
{
    const QDomElement ior = parent.firstChildElement(QStringLiteral("ior"));
    if (ior.isNull())
        return;
    // Older files keep the type beside "ior".
    const bool typeInside = !ior.firstChildElement(QStringLiteral("type")).isNull();
    m_type.ReadXml(typeInside ? ior : parent, "type");
    m_n.ReadXml(ior, "n");
    // The type has to be read by now, since it decides whether "k" is looked at.
    if (GetType() == TypeScalar)
        m_k.SetValueNoUndo(0.0f);
    else
        m_k.ReadXml(ior, "k");
    m_fileName.ReadXml(ior, "file", context);
    // Reading does not go through OnParameterChanged, so the flags must be made to follow the type
    // here.
    SetEnabled(m_type.IsEnabled());
    SetVisible(m_type.IsVisible());
    UpdateMeasuredData();
}

void IndexOfRefractionImpl::WriteXml(QDomDocument& document, QDomElement& parent,
                                     const sModelSavingContext& context) const
{
    QDomElement ior = document.createElement(QStringLiteral("ior"));
    parent.appendChild(ior);
    // The type goes inside "ior", where ReadXml looks first; n and k are written whatever the type
    // is.
    m_type.WriteXml(document, ior, "type");
    m_n.WriteXml(document, ior, "n");
    m_k.WriteXml(document, ior, "k");
    m_fileName.WriteXml(document, ior, "file", context);
}
