// The "layer" element of the material file: its writer and its reader.
#include "materials/MaterialLayerImpl.h"

#include "materials/XmlDocumentText.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Files before 1.6 kept roughness and anisotropy on the squared scale.
constexpr uint16_t FirstLinearRoughnessVersion = 0x106;

// Writer and reader share this name, so the film's rows are found where they were stored.
const QString ThinFilmTag = QStringLiteral("thin-film");

// Visitor that appends one child element per row. The overload is chosen by the parameter's type;
// TextureRoughnessParameter has none of its own and goes through the one for its base,
// TextureScalarParameterImpl.
class XmlRowWriter
{
public:
    XmlRowWriter(QDomDocument& document, QDomElement& parent, const sModelSavingContext& context)
        : m_document(document), m_parent(parent), m_context(context)
    {
    }

    void operator()(const char* name, BooleanParameterImpl& parameter)
    {
        parameter.WriteXml(m_document, m_parent, name);
    }
    void operator()(const char* name, ScalarParameterImpl& parameter)
    {
        parameter.WriteXml(m_document, m_parent, name);
    }
    void operator()(const char* name, ColorParameterImpl& parameter) { parameter.WriteXml(m_document, m_parent, name); }
    // The texture overloads pass the saving context on as well, which the plain values do without.
    void operator()(const char* name, TextureScalarParameterImpl& parameter)
    {
        parameter.WriteXml(m_document, m_parent, name, m_context);
    }
    void operator()(const char* name, TextureColorParameterImpl& parameter)
    {
        parameter.WriteXml(m_document, m_parent, name, m_context);
    }
    void operator()(IndexOfRefractionImpl& index) { index.WriteXml(m_document, m_parent, m_context); }

private:
    // The visitor keeps references, so the document, the parent element and the context must
    // outlive it.
    QDomDocument& m_document;
    QDomElement& m_parent;
    const sModelSavingContext& m_context;
};

// Each parameter's reader assigns without changed() and keeps the value where the element is missing or
// malformed.
class XmlRowReader
{
public:
    XmlRowReader(const QDomElement& parent, const sModelLoadingContext& context) : m_parent(parent), m_context(context)
    {
    }

    void operator()(const char* name, BooleanParameterImpl& parameter) { parameter.ReadXml(m_parent, name); }
    void operator()(const char* name, ScalarParameterImpl& parameter) { parameter.ReadXml(m_parent, name); }
    void operator()(const char* name, ColorParameterImpl& parameter) { parameter.ReadXml(m_parent, name); }
    void operator()(const char* name, TextureScalarParameterImpl& parameter)
    {
        parameter.ReadXml(m_parent, name, m_context);
    }
    void operator()(const char* name, TextureColorParameterImpl& parameter)
    {
        parameter.ReadXml(m_parent, name, m_context);
    }
    // The index is handed the parent element and no name, so its own reader decides which element
    // to look for.
    void operator()(IndexOfRefractionImpl& index) { index.ReadXml(m_parent, m_context); }

private:
    const QDomElement& m_parent;
    const sModelLoadingContext& m_context;
};

} // namespace

// Writing and reading both run through this one list, which keeps their element names in step. A
// parameter added here is saved and loaded without further code, while renaming a row makes the
// reader miss the element in existing files.
template <typename TVisitor>
void MaterialLayerImpl::VisitXmlRows(TVisitor& visitor)
{
    visitor("enable", m_enabled);
    visitor(m_ior);
    visitor("mask", m_mask);
    visitor("diffuse", m_diffuseEnabled);
    visitor("diffuse-color", m_diffuseColor);
    visitor("diffuse-opacity", m_diffuseOpacity);
    visitor("diffuse-alpha-layer-mask", m_diffuseAlphaLayerMask);
    visitor("emissive", m_emissiveEnabled);
    visitor("emissive-color", m_emissiveColor);
    visitor("emissive-level", m_emissiveLevel);
    visitor("specular", m_specularEnabled);
    visitor("reflection", m_reflection);
    visitor("reflection-90", m_reflection90);
    visitor("transmission", m_transmission);
    visitor("reflection-90-level", m_reflection90Level);
    visitor("roughness", m_roughness);
    visitor("bump", m_bump);
    visitor("parallax-mapping", m_parallaxMapping);
    visitor("anisotropy", m_anisotropy);
    visitor("anisotropy-angle", m_anisotropyAngle);
    visitor("refraction-level", m_refractionLevel);
}

template <typename TVisitor>
void MaterialLayerImpl::VisitThinFilmRows(TVisitor& visitor)
{
    // The name "enable" also occurs in the layer's rows; the two do not clash because these rows
    // sit inside the film's own element.
    visitor("enable", m_thinFilmEnabled);
    visitor(m_thinFilmIor);
    visitor("thickness", m_thinFilmThickness);
    visitor("min-thickness", m_thinFilmMinThickness);
}

// Builds a document of its own with the layer as root element, then fills it through WriteXml.
QByteArray MaterialLayerImpl::SaveToXml(const sModelSavingContext& context)
{
    QDomDocument document;
    QDomElement layer = document.createElement(QStringLiteral("layer"));
    document.appendChild(layer);
    WriteXml(document, layer, context);
    return SerializeXmlDocument(document);
}

void MaterialLayerImpl::WriteXml(QDomDocument& document, QDomElement& layer, const sModelSavingContext& context)
{
    layer.setAttribute(QStringLiteral("name"), m_name.GetValue());
    XmlRowWriter writer(document, layer, context);
    VisitXmlRows(writer);
    // The film is disabled while the specular part is off, and then not stored.
    if (!m_thinFilmEnabled.GetValue() || !m_thinFilmEnabled.IsEnabled())
        return;
    QDomElement thinFilm = document.createElement(ThinFilmTag);
    layer.appendChild(thinFilm);
    XmlRowWriter filmWriter(document, thinFilm, context);
    VisitThinFilmRows(filmWriter);
}

// The order matters: the rows are read first, the old scale is converted next, and the dependent
// flags are worked out last from the final values.
bool MaterialLayerImpl::ReadXml(const QDomElement& layer, const sModelLoadingContext& context, uint16_t version)
{
    {
        // SetValueNoUndo is called directly here, so the signals have to be blocked by hand. A
        // missing attribute gives an empty name, whereas a missing row keeps the value it had.
        const QSignalBlocker quiet(m_name);
        m_name.SetValueNoUndo(layer.attribute(QStringLiteral("name")));
    }
    XmlRowReader reader(layer, context);
    VisitXmlRows(reader);
    const QDomElement thinFilm = layer.firstChildElement(ThinFilmTag);
    // Without the element the film parameters, including the film's switch, stay as they were
    // before the call.
    if (!thinFilm.isNull()) {
        XmlRowReader filmReader(thinFilm, context);
        VisitThinFilmRows(filmReader);
    }
    // A file of version 0x105 is converted, one of 0x106 is taken as it stands.
    if (version < FirstLinearRoughnessVersion) {
        for (TextureRoughnessParameter* parameter : {&m_roughness, &m_anisotropy}) {
            const QSignalBlocker quiet(parameter);
            // A stored 25 becomes 100 x sqrt(0.25) = 50, which squares back to the same internal
            // roughness; 0 and 100 stay put.
            parameter->SetValueNoUndo(100.0f * std::sqrt(parameter->GetValue() / 100.0f));
        }
    }
    // The values were set silently, so no change handler has run for them; all bits set brings
    // every dependent flag up to date at once.
    UpdateDependentParameters(~0u);
    return true;
}
