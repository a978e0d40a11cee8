#pragma once

#include "materials/SpectralFile.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/FileNameParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IIndexOfRefraction.h"
#include "IParameterOwner.h"

#include <glm/glm.hpp>

class QDomDocument;
class QDomElement;
class QDomNode;
struct sModelLoadingContext;
struct sModelSavingContext;

// A complex index of refraction n + ik.
struct sComplexIndex
{
    float n;
    float k;
};

// See IIndexOfRefraction.h. A measured index keeps the rows of its file between 360 and 830 nm, sorted, and the
// colour and distance of the light that passes through it. Files are resolved and the log reached through the
// running application's context; without one, paths are used as given and nothing is logged.
class IndexOfRefractionImpl : public IIndexOfRefraction, public IParameterOwner
{
public:
    enum eType
    {
        TypeScalar = 0,
        TypeComplex = 1,
        TypeMeasured = 2,
    };

    // id is what the owner knows the index by (190 a layer's specular index, 202 its thin film); the owner must
    // outlive the index.
    IndexOfRefractionImpl(int id, IParameterOwner* owner);
    ~IndexOfRefractionImpl() override;
    IndexOfRefractionImpl(const IndexOfRefractionImpl&) = delete;
    IndexOfRefractionImpl& operator=(const IndexOfRefractionImpl&) = delete;

    IEnumParameter* GetTypeParameter() override;
    IScalarParameter* GetNParameter() override;
    IScalarParameter* GetKParameter() override;
    IFileNameParameter* GetFileNameParameter() override;

    // IParameterOwner of the four parameters: the core instance and commands are the owner's. A change of the
    // type first makes n, k and file follow it (SetEnabled and SetVisible with the type's own flags); any change
    // then rereads the measured data and tells the owner the index's id.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.

    int GetId() const { return m_iId; }
    // The value of the "n" parameter, whatever the type.
    float GetN() const { return m_n.GetValue(); }
    eType GetType() const { return eType(m_type.GetValue()); }
    // The type parameter's flag is on; n when the type is Scalar or Complex, k when Complex, the file when
    // measured. Emits changed() on each parameter whose flag changes.
    void SetEnabled(bool on);
    void SetVisible(bool on);

    // Scalar (n, 0); Complex (n, k); measured: linear in wavelength between the two nearest rows, extended
    // linearly beyond the first and last, (1, 0) without rows.
    sComplexIndex GetNK(float wavelengthNm) const;
    bool HasMeasuredData() const { return GetType() == TypeMeasured; }
    // Whether both stand for the same medium: null is vacuum (Scalar or Complex with n 1 and k 0); two
    // measured indices are equal when their file names are; Scalar and Complex compare n and k, a Scalar's k
    // counting as 0.
    bool Equals(const IndexOfRefractionImpl* other) const;
    const SpectralTable& GetSpectralTable() const { return m_table; }
    // Black and 0 unless a measured table was read.
    glm::vec3 GetAbsorptionColor() const { return m_absorptionColor; }
    // Centimetres.
    float GetAbsorptionDistance() const { return m_fAbsorptionDistanceCm; }

    // Rereads the file of a measured index and searches the distance, doubling from 1 mm up to 1e12 nm, at
    // which some channel of the transmitted colour first falls below one half; logs "absorption: %1 (%2 %3 %4)"
    // (centimetres, red, green, blue) when rows were read.
    void UpdateMeasuredData();

    // Reads the first "ior" child of parent: "type" (from parent when "ior" has none), "n", "k" (0 for Scalar)
    // and "file", without undo and without telling the owner; then UpdateMeasuredData. No "ior": nothing changes.
    void ReadXml(const QDomNode& parent, const sModelLoadingContext& context);
    // Appends "ior" with "type", "n", "k" and, when there is a path to save, "file".
    void WriteXml(QDomDocument& document, QDomElement& parent, const sModelSavingContext& context) const;

private:
    // The type's flag is on; n, k and the file's follow the type.
    template <typename SetFlag>
    void SetFlags(bool on, SetFlag setFlag);
    float EffectiveK() const;
    void SearchAbsorption();

    IParameterOwner* m_pOwner;
    int m_iId;
    EnumParameterImpl m_type;
    ScalarParameterImpl m_n;
    ScalarParameterImpl m_k;
    FileNameParameterImpl m_fileName;

    SpectralTable m_table;
    glm::vec3 m_absorptionColor = glm::vec3(0.0f);
    float m_fAbsorptionDistanceCm = 0.0f;
};
