#pragma once

class IEnumParameter;
class IFileNameParameter;
class IScalarParameter;

// The complex index of refraction of a layer or of its thin film, as numbers or as a spectral table file. Owned by
// its layer; it reports its changes to the layer, which passes them on as 190 or 202.
class IIndexOfRefraction
{
public:
    virtual ~IIndexOfRefraction() = default;

    // "Scalar", "Complex", "Measured data" (id 220).
    virtual IEnumParameter* GetTypeParameter() = 0;
    // Real part n (id 221).
    virtual IScalarParameter* GetNParameter() = 0;
    // Extinction coefficient k (id 222).
    virtual IScalarParameter* GetKParameter() = 0;
    // The measured spectral table ("ior", "txt", "nk") (id 223).
    virtual IFileNameParameter* GetFileNameParameter() = 0;
};
