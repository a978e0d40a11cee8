/*
 * Checks that a material layer survives the way to XML and back, with its element order, number
 * formats, version rules and defaults. The tests set parameters on a MaterialLayerImpl, save it to
 * bytes and look at the parsed elements, or pass literal XML to the fixture's Read and look at the
 * parameters. Saved values are fractions or plain numbers, while the parameters hold percentages,
 * so many expectations differ by a factor of 100. The layers of a test share one RecordingOwner,
 * whose change list and undo stack show whether a read was recorded as an edit.
 */
#include "materials/MaterialLayerImpl.h"

#include "RecordingOwner.h"
#include "TextureTestSupport.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"

#include <QDomDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The caller supplies the document so that it stays alive as long as the returned element is used.
// XML that does not parse is reported with its text, but the test goes on.
QDomElement Parse(QDomDocument& document, const QByteArray& xml)
{
    EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
    return document.documentElement();
}

// Collects direct children only, in document order. Text nodes and deeper elements are left out,
// so the "n" inside "ior" never appears in the list of the layer.
QStringList ChildTags(const QDomElement& element)
{
    QStringList tags;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        tags.append(child.tagName());
    return tags;
}

// Holds the owner and the two contexts that saving and reading need. Tests keep their layers as
// locals, so the layers are gone before the owner they point to.
class MaterialLayerXmlTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no layer is built when there is no
    // image manager.
    void SetUp() override { ASSERT_TRUE(TestImageManager()); }

    // A fresh layer read from the bytes as a material of that version would hand them over.
    std::unique_ptr<MaterialLayerImpl> Read(const QByteArray& xml, uint16_t version = 0x300)
    {
        auto layer = std::make_unique<MaterialLayerImpl>(&m_owner);
        // The document ends with this call while the layer lives on, so the tests see just what
        // ReadXml took over into the parameters.
        QDomDocument document;
        EXPECT_TRUE(layer->ReadXml(Parse(document, xml), m_loading, version));
        return layer;
    }

    RecordingOwner m_owner;
    sModelSavingContext m_saving;
    sModelLoadingContext m_loading;
};

} // namespace

TEST_F(MaterialLayerXmlTest, ElementsComeInFileOrderWithTheFilmLastWhileSpecularIsOn)
{
    MaterialLayerImpl layer(&m_owner);
    layer.GetNameParameter()->SetValue("Coat");
    // The film has to be switched on to get its element. The specular part is left alone because
    // it is on by default, and the film is written only together with it.
    layer.GetThinFilmEnabledParameter()->SetValue(true);

    QDomDocument document;
    const QDomElement root = Parse(document, layer.SaveToXml(m_saving));
    EXPECT_EQ(root.tagName(), "layer");
    EXPECT_EQ(root.attribute("name"), "Coat");
    // The whole list is compared, so an element that is added, dropped or moved makes this fail,
    // not just a wrong value.
    EXPECT_EQ(ChildTags(root), (QStringList{"enable",
                                            "ior",
                                            "mask",
                                            "diffuse",
                                            "diffuse-color",
                                            "diffuse-opacity",
                                            "diffuse-alpha-layer-mask",
                                            "emissive",
                                            "emissive-color",
                                            "emissive-level",
                                            "specular",
                                            "reflection",
                                            "reflection-90",
                                            "transmission",
                                            "reflection-90-level",
                                            "roughness",
                                            "bump",
                                            "parallax-mapping",
                                            "anisotropy",
                                            "anisotropy-angle",
                                            "refraction-level",
                                            "thin-film"}));
    // The film has an index of refraction of its own, nested in the same form as the layer's.
    // Looking for "ior" below the film and not below the root keeps the two apart.
    const QDomElement film = root.firstChildElement("thin-film");
    EXPECT_EQ(ChildTags(film), (QStringList{"enable", "ior", "thickness", "min-thickness"}));
    EXPECT_EQ(film.firstChildElement("ior").firstChildElement("n").text(), "2.5");
    // Fresh textures are not at their defaults (normal-map flag), so texture-capable values take both children.
    EXPECT_EQ(ChildTags(root.firstChildElement("mask")), (QStringList{"value", "texture"}));
    // Percentages are stored as fractions: the mask's default of 100 is written as 1.
    EXPECT_EQ(root.firstChildElement("mask").firstChildElement("value").text(), "1");
    EXPECT_EQ(root.firstChildElement("emissive-level").text(), "1");
    EXPECT_EQ(root.firstChildElement("bump").firstChildElement("value").text(), "0");
}

TEST_F(MaterialLayerXmlTest, AGreyIsOneNumberAndReadsBackAsThreeEqualComponents)
{
    MaterialLayerImpl layer(&m_owner);
    // Equal components collapse to a single number, here 0.25. The next colour has three different
    // ones and so needs the long form.
    layer.GetReflection90Parameter()->SetValue(glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
    layer.GetReflectionParameter()->SetValue(glm::vec4(0.25f, 0.5f, 1.0f, 1.0f));
    QDomDocument document;
    const QDomElement root = Parse(document, layer.SaveToXml(m_saving));
    EXPECT_EQ(root.firstChildElement("reflection-90").text(), "0.25");
    EXPECT_EQ(root.firstChildElement("diffuse-color").firstChildElement("value").text(), "0.8");
    // The three components are separated by spaces, and the alpha of 1 is not written.
    EXPECT_EQ(root.firstChildElement("reflection").firstChildElement("value").text(), "0.25 0.5 1");

    // One number fills red, green and blue, and alpha becomes 1: "0.5" gives (0.5, 0.5, 0.5, 1).
    const auto read = Read("<layer><reflection-90>0.5</reflection-90><transmission>0.2</transmission></layer>");
    EXPECT_EQ(read->GetReflection90Parameter()->GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(read->GetTransmissionParameter()->GetValue(), glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
}

TEST_F(MaterialLayerXmlTest, AFilmWithoutTheSpecularPartIsNotWritten)
{
    MaterialLayerImpl layer(&m_owner);
    layer.GetThinFilmEnabledParameter()->SetValue(true);
    layer.GetSpecularEnabledParameter()->SetValue(false);
    const QByteArray xml = layer.SaveToXml(m_saving);
    EXPECT_FALSE(xml.contains("thin-film"));
    // With no film element to read, the flag stays at its default, off. Saving a layer whose
    // specular part is off therefore drops the film setting.
    EXPECT_FALSE(Read(xml)->GetThinFilmEnabledParameter()->GetValue());
}

TEST_F(MaterialLayerXmlTest, FilesBeforeVersionOnePointSixStoredRoughnessSquared)
{
    const QByteArray xml = "<layer><roughness>0.25</roughness><anisotropy>0.04</anisotropy></layer>";
    struct sCase
    {
        const char* name;
        uint16_t version;
        float roughness;
        float anisotropy;
    };
    // The version holds the major number in the high byte and the minor in the low one, so 0x105
    // is 1.5. There the root is taken first: 0.25 gives 0.5, shown as 50, and 0.04 gives 0.2,
    // shown as 20. Version 3.0 takes the numbers as they are, which gives 25 and 4.
    for (const sCase& row : {sCase{"1.5", 0x105, 50.0f, 20.0f}, sCase{"3.0", 0x300, 25.0f, 4.0f}}) {
        SCOPED_TRACE(row.name);
        const auto layer = Read(xml, row.version);
        EXPECT_FLOAT_EQ(layer->GetRoughnessParameter()->GetValue(), row.roughness);
        EXPECT_FLOAT_EQ(layer->GetAnisotropyParameter()->GetValue(), row.anisotropy);
        // The internal value is the square of the shown fraction whatever the file version was: 50
        // percent gives 0.25 and 25 percent gives 0.0625.
        const float linear = row.roughness / 100.0f;
        EXPECT_FLOAT_EQ(static_cast<ScalarParameterImpl*>(layer->GetRoughnessParameter())->GetInternalValue(),
                        linear * linear);
    }
}

TEST_F(MaterialLayerXmlTest, ReadingAssignsQuietlyAndRoundTripsToTheSameBytes)
{
    MaterialLayerImpl layer(&m_owner);
    // The ampersand and angle brackets must be escaped in the name attribute, or the saved bytes
    // would not parse again.
    layer.GetNameParameter()->SetValue("Lacquer & <coat>");
    layer.GetEnabledParameter()->SetValue(false);
    // Values away from the defaults, such as 42.5 where the default is 100, make a value that the
    // read skips show up when the bytes are compared.
    layer.GetMaskParameter()->SetValue(42.5f);
    layer.GetDiffuseEnabledParameter()->SetValue(false);
    layer.GetEmissiveEnabledParameter()->SetValue(true);
    layer.GetEmissiveLevelParameter()->SetValue(250.0f);
    layer.GetReflection90LevelParameter()->SetValue(35.0f);
    layer.GetRoughnessParameter()->SetValue(12.5f);
    layer.GetAnisotropyAngleParameter()->SetValue(-45.0f);
    layer.GetRefractionLevelParameter()->SetValue(300.0f);
    layer.GetIndexOfRefraction()->GetTypeParameter()->SetValue(IndexOfRefractionImpl::TypeComplex);
    layer.GetIndexOfRefraction()->GetKParameter()->SetValue(0.75f);
    layer.GetThinFilmEnabledParameter()->SetValue(true);
    layer.GetThinFilmThicknessParameter()->SetValue(420.0f);
    layer.GetThinFilmMinThicknessParameter()->SetValue(80.0f);
    layer.Bump().GetTextureImpl().GetInvertParameter()->SetValue(true);
    const QByteArray xml = layer.SaveToXml(m_saving);
    // The setters above were recorded by the owner. Their number is the baseline that must not
    // grow while the second layer reads.
    const size_t edits = m_owner.ChangedIds().size();

    // It uses the same owner on purpose: a change or undo step made by the read would land in the
    // lists counted below.
    MaterialLayerImpl read(&m_owner);
    QSignalSpy nameChanged(read.GetNameParameter(), &IParameter::changed);
    QSignalSpy roughnessChanged(read.GetRoughnessParameter(), &IParameter::changed);
    QDomDocument document;
    // The highest possible version lies above the old roughness rule, so 12.5 percent comes back
    // without a root being taken.
    EXPECT_TRUE(read.ReadXml(Parse(document, xml), m_loading, 0xFFFF));
    EXPECT_EQ(m_owner.ChangedIds().size(), edits);
    // The undo stack is checked as well as the change list, since a read must add to neither.
    EXPECT_EQ(m_owner.Stack().count(), int(edits));
    EXPECT_EQ(nameChanged.count(), 0);
    EXPECT_EQ(roughnessChanged.count(), 0);

    EXPECT_EQ(read.GetNameParameter()->GetValue(), "Lacquer & <coat>");
    EXPECT_FLOAT_EQ(read.GetRoughnessParameter()->GetValue(), 12.5f);
    EXPECT_EQ(read.GetIndexOfRefraction()->GetTypeParameter()->GetValue(), int(IndexOfRefractionImpl::TypeComplex));
    // The flags follow the values read.
    EXPECT_TRUE(read.GetThinFilmThicknessParameter()->IsVisible());
    EXPECT_TRUE(read.GetEmissiveColorParameter()->IsEnabled());
    EXPECT_TRUE(read.GetReflection90Parameter()->IsEnabled());
    // Comparing the bytes also covers the values that have no check of their own above, such as
    // the anisotropy angle and the inverted bump texture.
    EXPECT_EQ(read.SaveToXml(m_saving).toStdString(), xml.toStdString());
}

TEST_F(MaterialLayerXmlTest, MalformedAndMissingValuesKeepTheDefaults)
{
    // Bad values are skipped one by one and the read still succeeds. "lots", "yes" and "nan" leave
    // the defaults, and the unknown element is passed over. Numbers out of range are clamped
    // instead: an emissive level of 20 means 2000 percent and ends at 1000, and a thickness of -5
    // ends at 0.
    const auto layer = Read("<layer><mask>lots</mask><specular>yes</specular><emissive-level>20</emissive-level>"
                            "<reflection-90>nan</reflection-90><unknown>3</unknown><thin-film><enable>1</enable>"
                            "<thickness>-5</thickness></thin-film></layer>");
    EXPECT_EQ(layer->GetNameParameter()->GetValue(), "");
    EXPECT_EQ(layer->GetMaskParameter()->GetValue(), 100.0f);
    EXPECT_TRUE(layer->GetSpecularEnabledParameter()->GetValue());
    EXPECT_EQ(layer->GetEmissiveLevelParameter()->GetValue(), 1000.0f) << "clamped";
    EXPECT_EQ(layer->GetReflection90Parameter()->GetValue(), glm::vec4(1.0f));
    EXPECT_TRUE(layer->GetThinFilmEnabledParameter()->GetValue());
    EXPECT_EQ(layer->GetThinFilmThicknessParameter()->GetValue(), 0.0f) << "clamped";
    // The film element has no min-thickness, so the default of 50 stays even though its neighbours
    // were read.
    EXPECT_EQ(layer->GetThinFilmMinThicknessParameter()->GetValue(), 50.0f);
    EXPECT_TRUE(layer->GetThinFilmIndexOfRefraction()->GetTypeParameter()->IsVisible());
}
