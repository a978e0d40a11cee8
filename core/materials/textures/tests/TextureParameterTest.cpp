/*
 * Checks the colour and scalar parameters that carry a texture of their own: their XML and variant
 * forms, and how an edit of the texture surfaces as an edit of the parameter. XML goes through
 * small in-memory documents by way of Written and Parsed. For edits, a signal spy counts the
 * parameter's notices while the recording owner keeps the ids it was told about.
 */
#include "materials/textures/TextureColorParameterImpl.h"
#include "materials/textures/TextureScalarParameterImpl.h"

#include "RecordingOwner.h"
#include "TextureTestSupport.h"

#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int DiffuseColorId = 180;
constexpr int RoughnessId = 193;

// Returns the element the parameter wrote, or a null element if it wrote none. A document takes a
// single root, so the callers pass a fresh one for each call.
QDomElement Written(TextureColorParameterImpl& parameter, QDomDocument& document)
{
    QDomElement root = document.createElement("layer");
    document.appendChild(root);
    parameter.WriteXml(document, root, "diffuse-color", sModelSavingContext());
    return root.firstChildElement("diffuse-color");
}

// Replaces whatever the document held, so one document can serve several reads. The check is not a
// fatal one because ASSERT cannot be used in a function that returns a value.
QDomElement Parsed(QDomDocument& document, const QByteArray& xml)
{
    EXPECT_TRUE(document.setContent(xml));
    return document.documentElement();
}

class TextureParameterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TestImageManager()); }

    RecordingOwner m_owner;
    // Left without a folder, since none of the XML read in these tests names a file.
    sModelLoadingContext m_loading;
};

} // namespace

TEST_F(TextureParameterTest, AColourIsWrittenPlainOnlyWhileItsTextureIsAtItsDefaults)
{
    TextureColorParameterImpl colour(glm::vec3(0.5f, 0.25f, 1.0f), DiffuseColorId, &m_owner, TextureTypeColor);
    {
        QDomDocument document;
        const QDomElement fresh = Written(colour, document);
        EXPECT_FALSE(fresh.firstChildElement("texture").isNull()) << "the normal-map flag starts set";
    }
    colour.GetTexture()->GetNormalMapParameter()->SetValue(false);
    {
        QDomDocument document;
        const QDomElement plain = Written(colour, document);
        // No child element at all: the numbers stand directly as the text of the colour's element.
        EXPECT_TRUE(plain.firstChildElement().isNull());
        EXPECT_EQ(plain.text(), "0.5 0.25 1");
    }
    // A file name is enough to take the texture off its defaults; the test creates no such
    // picture.
    colour.GetTexture()->GetFileNameParameter()->SetValue("/pictures/a.png");
    {
        QDomDocument document;
        const QDomElement withTexture = Written(colour, document);
        EXPECT_EQ(withTexture.firstChildElement().tagName(), "value");
        EXPECT_EQ(withTexture.firstChildElement().text(), "0.5 0.25 1");
        EXPECT_EQ(withTexture.firstChildElement().nextSiblingElement().tagName(), "texture");
    }
}

TEST_F(TextureParameterTest, ReadingTakesEitherShapeAndLeavesAMissingElementAlone)
{
    TextureScalarParameterImpl roughness(50.0f, 0.0f, 100.0f, 1, RoughnessId, &m_owner, 0.01f, TextureTypeSingleValue);
    QDomDocument document;
    EXPECT_TRUE(roughness.ReadXml(Parsed(document, "<layer><roughness>0.25</roughness></layer>"), "roughness",
                                  m_loading));
    // The factor 0.01 lies between the file and the parameter: 0.25 in the XML is 25 on the scale
    // of 0 to 100.
    EXPECT_FLOAT_EQ(roughness.GetValue(), 25.0f);
    EXPECT_TRUE(roughness.ReadXml(
        Parsed(document, "<layer><roughness><value>0.5</value><texture><wrap-y>2</wrap-y></texture></roughness>"
                         "</layer>"),
        "roughness", m_loading));
    EXPECT_FLOAT_EQ(roughness.GetValue(), 50.0f);
    EXPECT_EQ(roughness.GetTexture()->GetWrapYParameter()->GetValue(), 2);

    TextureColorParameterImpl colour(glm::vec3(1.0f), DiffuseColorId, &m_owner, TextureTypeColor);
    // An alpha other than 1 shows whether reading touches it. The single number 0.5 spreads over
    // red, green and blue, and 0.3 stays.
    colour.SetValueNoUndo(glm::vec4(1.0f, 1.0f, 1.0f, 0.3f));
    EXPECT_TRUE(colour.ReadXml(Parsed(document, "<layer><diffuse-color>0.5</diffuse-color></layer>"), "diffuse-color",
                               m_loading));
    EXPECT_EQ(colour.GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 0.3f));

    // A missing element is reported by false, and both the colour and the texture keep what they
    // had.
    EXPECT_FALSE(colour.ReadXml(Parsed(document, "<layer/>"), "diffuse-color", m_loading));
    EXPECT_EQ(colour.GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 0.3f));
    EXPECT_EQ(colour.GetTexture()->GetWrapYParameter()->GetValue(), 0);
}

TEST_F(TextureParameterTest, ATextureEditIsReportedAsAnEditOfTheParameter)
{
    TextureColorParameterImpl colour(glm::vec3(1.0f), DiffuseColorId, &m_owner, TextureTypeColor);
    QSignalSpy changed(&colour, &IParameter::changed);
    colour.GetTexture()->GetBrightnessParameter()->SetValue(0.4f);
    EXPECT_EQ(changed.count(), 1);
    // The owner hears the parameter's id once, and no separate id for the brightness inside the
    // texture.
    EXPECT_EQ(m_owner.ChangedIds(), std::vector<int>{DiffuseColorId});
}

TEST_F(TextureParameterTest, AnEmptyVariantOrAnEmptyImageKeepsColourAndTexture)
{
    TextureColorParameterImpl colour(glm::vec3(0.3f), DiffuseColorId, &m_owner, TextureTypeColor);
    // A wrap mode off its default would be lost in a reset, which makes the comparisons below
    // meaningful.
    colour.GetTexture()->GetWrapXParameter()->SetValue(1);
    const QVariantMap before = colour.ToVariantMap();

    colour.FromVariantMap(QVariantMap());
    EXPECT_EQ(colour.ToVariantMap(), before);
    // An image entry that is present but empty also means nothing to apply, not a texture to
    // clear.
    colour.FromVariantMap({{"image", QVariantMap()}});
    EXPECT_EQ(colour.ToVariantMap(), before);

    colour.FromVariantMap({{"color", QVariantList{0.1, 0.2, 0.3}}});
    EXPECT_EQ(colour.GetValue(), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(TextureParameterTest, BothKindsOwnTheirTextureAndReportItsEditsAsTheirOwn)
{
    TextureColorParameterImpl colour(glm::vec3(1.0f), DiffuseColorId, &m_owner, TextureTypeColor);
    TextureScalarParameterImpl roughness(50.0f, 0.0f, 100.0f, 1, RoughnessId, &m_owner, 0.01f, TextureTypeSingleValue);
    // Views one object through several of its bases. The compiler converts each pointer, so
    // textureOwner holds the address of the IParameterOwner part, which may differ from that of
    // the object.
    struct sRow
    {
        const char* name;
        IParameter* parameter;
        IParameterOwner* textureOwner;
        ITexture* texture;
        int id;
    };
    const sRow rows[] = {
        {"colour", &colour, &colour, colour.GetTexture(), DiffuseColorId},
        {"scalar", &roughness, &roughness, roughness.GetTexture(), RoughnessId},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Found through the meta-object, as every parameter owner is.
        EXPECT_EQ(row.parameter->qt_metacast("IParameterOwner"), row.textureOwner);
        QSignalSpy changed(row.parameter, &IParameter::changed);
        // Both rows share one owner, so the growth of its list is checked rather than its total.
        const size_t ownerCalls = m_owner.ChangedIds().size();
        row.texture->GetBrightnessParameter()->SetValue(0.4f);
        EXPECT_EQ(changed.count(), 1);
        // Fatal, because back() on an empty list is undefined.
        ASSERT_EQ(m_owner.ChangedIds().size(), ownerCalls + 1);
        EXPECT_EQ(m_owner.ChangedIds().back(), row.id);
    }
}
