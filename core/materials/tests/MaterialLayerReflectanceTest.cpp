/*
 * Checks the reflectance table a layer computes from its index of refraction, its reflection
 * colours and its thin film. A table is 64 pixels wide, with the cosine of the viewing angle
 * running from 0 at the left to 1 at the right, and it has one row, or 128 when a film has a
 * thickness map. The tests set parameters on a layer, ask it for the image, and compare pixels
 * with known physics, with another layer's table or with a value worked out from
 * FresnelReflectance. Colour channels carry the tinted or interfering reflection, and alpha
 * carries a plain mean.
 */
#include "materials/FresnelReflectance.h"
#include "materials/MaterialLayerImpl.h"

#include "RecordingOwner.h"
#include "TextureTestSupport.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IScalarParameter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One step of an 8-bit component, the table's resolution.
constexpr float Byte = 1.0f / 255.0f;
// Column c stands for a cosine of c / 63, so column 0 is grazing and this one is head-on.
constexpr int LastColumn = 63;

class MaterialLayerReflectanceTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body.
    void SetUp() override { ASSERT_TRUE(TestImageManager()); }

    // Checks what holds for any table and leaves the height to the caller, since it depends on the
    // film. The checks are EXPECTs because an ASSERT returns without a value and so needs a void
    // function.
    std::shared_ptr<IImage> Table(MaterialLayerImpl& layer)
    {
        std::shared_ptr<IImage> table = layer.CreateReflectanceImage();
        EXPECT_TRUE(table);
        EXPECT_EQ(table->GetFormat(), IImage::RGBA);
        EXPECT_EQ(table->GetDataType(), IImage::Byte);
        EXPECT_EQ(table->GetWidth(), 64);
        return table;
    }

    void SetThicknessMap(MaterialLayerImpl& layer)
    {
        auto& thickness = static_cast<TextureScalarParameterImpl&>(*layer.GetThinFilmThicknessParameter());
        // The grey of 0.5 does not shape the table: its rows span the range from minimum to full
        // thickness whatever the picture holds. What counts is that a picture is there.
        thickness.GetTextureImpl().SetImage(FilledPicture(4, 4, IImage::Gray, IImage::Byte, glm::vec4(0.5f)));
    }

    // Both rows were rounded to 8 bits on their own, so equal reflectances may still differ by one
    // step.
    void ExpectSameRow(IImage& table, int row, IImage& other, int otherRow)
    {
        for (int column = 0; column <= LastColumn; ++column) {
            SCOPED_TRACE(column);
            const glm::vec4 pixel = table.GetPixel(column, row);
            const glm::vec4 expected = other.GetPixel(column, otherRow);
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(pixel[channel], expected[channel], Byte);
        }
    }

    RecordingOwner m_owner;
};

} // namespace

TEST_F(MaterialLayerReflectanceTest, AnIndexLikeVacuumReflectsNothing)
{
    MaterialLayerImpl layer(&m_owner);
    // With the same index on both sides there is no boundary to reflect at, so even the grazing
    // column must be exactly 0, where another dielectric would give 1.
    layer.GetIndexOfRefraction()->GetNParameter()->SetValue(1.0f);
    const auto table = Table(layer);
    ASSERT_EQ(table->GetHeight(), 1);
    for (int column = 0; column <= LastColumn; ++column)
        EXPECT_EQ(table->GetPixel(column, 0), glm::vec4(0.0f)) << column;
}

TEST_F(MaterialLayerReflectanceTest, APlainDielectricReflectsAllAtGrazingAndFourPercentHeadOn)
{
    MaterialLayerImpl layer(&m_owner);
    const auto table = Table(layer);
    ASSERT_EQ(table->GetHeight(), 1);
    EXPECT_EQ(table->GetPixel(0, 0), glm::vec4(1.0f));
    // The default index is 1.5, so head-on reflectance is ((1.5 - 1) / (1.5 + 1))^2 = 0.04. In 8
    // bits that is stored as about 10 / 255, hence the tolerance of one step.
    const glm::vec4 normal = table->GetPixel(LastColumn, 0);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(normal[channel], 0.04f, Byte) << channel;
    // Falling towards normal incidence.
    EXPECT_GT(table->GetPixel(10, 0).g, table->GetPixel(40, 0).g);
}

TEST_F(MaterialLayerReflectanceTest, TheLevelBlendsFromTheReflectionColourToTheGrazingColour)
{
    MaterialLayerImpl plain(&m_owner);
    // Serves as the reference: its colours are the bare Fresnel reflectance that the tints below
    // multiply.
    const auto untinted = Table(plain);
    const glm::vec3 normalColour(1.0f, 0.5f, 0.25f);
    const glm::vec3 grazingColour(0.2f, 0.6f, 1.0f);
    struct sCase
    {
        float level;
        glm::vec3 tint;
    };
    // At the two ends of the level a single colour must tint the whole row, at grazing as well as
    // head-on.
    for (const sCase& row : {sCase{0.0f, normalColour}, sCase{100.0f, grazingColour}}) {
        SCOPED_TRACE(row.level);
        MaterialLayerImpl layer(&m_owner);
        layer.GetReflectionParameter()->SetValue(glm::vec4(normalColour, 1.0f));
        layer.GetReflection90Parameter()->SetValue(glm::vec4(grazingColour, 1.0f));
        layer.GetReflection90LevelParameter()->SetValue(row.level);
        const auto table = Table(layer);
        for (int column = 0; column <= LastColumn; ++column) {
            SCOPED_TRACE(column);
            // For example, head-on green at level 0 is 0.04 * 0.5 = 0.02. The tint's fourth
            // component is 1, so alpha passes unchanged.
            const glm::vec4 expected = untinted->GetPixel(column, 0) * glm::vec4(row.tint, 1.0f);
            const glm::vec4 pixel = table->GetPixel(column, 0);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixel[channel], expected[channel], Byte);
            EXPECT_EQ(pixel.a, untinted->GetPixel(column, 0).a) << "alpha is untinted";
        }
    }

    // Between the two, grazing incidence leans to the grazing colour and normal incidence to the other.
    MaterialLayerImpl blended(&m_owner);
    // Pure red against pure blue lets the channels tell how much each colour contributes.
    blended.GetReflectionParameter()->SetValue(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    blended.GetReflection90Parameter()->SetValue(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    blended.GetReflection90LevelParameter()->SetValue(50.0f);
    const auto table = Table(blended);
    EXPECT_GT(table->GetPixel(0, 0).b, table->GetPixel(0, 0).r);
    EXPECT_GT(table->GetPixel(LastColumn, 0).r, table->GetPixel(LastColumn, 0).b);
}

TEST_F(MaterialLayerReflectanceTest, AFilmTakesOneRowPerThicknessOnlyWithAThicknessMap)
{
    MaterialLayerImpl mapped(&m_owner);
    mapped.GetThinFilmEnabledParameter()->SetValue(true);
    mapped.GetThinFilmMinThicknessParameter()->SetValue(100.0f);
    mapped.GetThinFilmThicknessParameter()->SetValue(600.0f);
    // The minimum and the thickness already differ here, but without a map a single thickness
    // applies to the whole surface, so one row is enough.
    EXPECT_EQ(Table(mapped)->GetHeight(), 1) << "no thickness map";
    SetThicknessMap(mapped);
    const auto table = Table(mapped);
    ASSERT_EQ(table->GetHeight(), 128);

    // The ends of the map are the minimum and the thickness, each as a film of that thickness alone.
    for (const float thicknessNm : {100.0f, 600.0f}) {
        SCOPED_TRACE(thicknessNm);
        // Has no thickness map, so its table is a single row computed for exactly this thickness.
        MaterialLayerImpl single(&m_owner);
        single.GetThinFilmEnabledParameter()->SetValue(true);
        single.GetThinFilmThicknessParameter()->SetValue(thicknessNm);
        const auto row = Table(single);
        ASSERT_EQ(row->GetHeight(), 1);
        // Row 0 belongs to the minimum of 100 and row 127 to the full 600. The float comparison is
        // exact because the loop takes its value from the same literal.
        ExpectSameRow(*table, thicknessNm == 100.0f ? 0 : 127, *row, 0);
    }
    // A film colours its reflection: the rows differ.
    EXPECT_NE(table->GetPixel(LastColumn, 0), table->GetPixel(LastColumn, 127));
}

TEST_F(MaterialLayerReflectanceTest, AFilmOfNoThicknessCancelsItsTwoReflectionsAsFarAsTheyAllow)
{
    MaterialLayerImpl layer(&m_owner);
    layer.GetThinFilmEnabledParameter()->SetValue(true);
    // Without thickness there is no path difference, so the phase between the two reflections is
    // the same for all wavelengths and the result has a closed form.
    layer.GetThinFilmThicknessParameter()->SetValue(0.0f);
    const auto table = Table(layer);
    ASSERT_EQ(table->GetHeight(), 1);

    // Film n 2.5 over the layer's n 1.5, seen from vacuum: (sqrt R1 - sqrt R2)^2 at every wavelength.
    const sComplexIndex vacuum{1.0f, 0.0f};
    const sComplexIndex film{2.5f, 0.0f};
    const sComplexIndex layerIndex{1.5f, 0.0f};
    // The cosines are about 0.317, 0.714 and 1.
    for (const int column : {20, 45, LastColumn}) {
        SCOPED_TRACE(column);
        const float cosTheta = float(column) / 63.0f;
        // Snell's law gives the angle inside the film. For column 20 the sine outside is about
        // 0.948, inside 0.948 / 2.5 = 0.379, and so the cosine inside is about 0.925.
        const float sinFilm = std::sqrt(1.0f - cosTheta * cosTheta) / film.n;
        const float cosFilm = std::sqrt(1.0f - sinFilm * sinFilm);
        const float r1 = FresnelReflectance(cosTheta, vacuum, film);
        // Light reflected at the lower boundary crosses the upper one twice, in and out, and loses
        // r1 each time. Head-on, r1 is about 0.184 and the bare lower reflectance 0.0625, so r2 is
        // 0.0625 * 0.816^2, about 0.042.
        const float r2 = FresnelReflectance(cosFilm, film, layerIndex) * (1.0f - r1) * (1.0f - r1);
        // Head-on this is (0.429 - 0.204)^2, about 0.050, well below the sum r1 + r2 of about
        // 0.225 that alpha must hold.
        const float destructive = (std::sqrt(r1) - std::sqrt(r2)) * (std::sqrt(r1) - std::sqrt(r2));
        // The same at every wavelength, and each channel's weights sum to their count.
        const glm::vec4 pixel = table->GetPixel(column, 0);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], destructive, Byte) << channel;
        EXPECT_NEAR(pixel.a, r1 + r2, Byte) << "the mean without interference";
    }
}
