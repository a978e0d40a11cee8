/*
 * Checks how the binary glTF export turns scene materials, textures and pictures into JSON entries
 * and encoded images. The material tests change a layer's parameters, put the material on a cube,
 * export the scene and compare the parsed JSON with expected numbers. The picture tests call
 * GlbPictureSize and EncodeGlbPicture directly, with scripted savers standing in for real encoders
 * so that the encoded sizes can be dictated. Where log lines are part of the result, a LogCapture
 * has to exist before the export runs.
 */
#include "GlbTestSupport.h"

#include "ScriptedSaver.h"

#include "export/gltf/GLBPicture.h"
#include "materials/IndexOfRefractionImpl.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"

#include <cmath>

namespace {

// Fixture for the tests that go through a whole scene export. Its helpers reach the concrete
// texture and layer classes and bring a material to a known state, so that a test sees the effect
// of the settings it makes itself.
class GlbMaterialsTest : public GlbExportTest
{
protected:
    // The cast to a reference throws std::bad_cast when the texture is of another class, so a
    // wrong type ends the test there instead of passing on a null pointer.
    static TextureImpl& TextureOf(ITexture* texture) { return dynamic_cast<TextureImpl&>(*texture); }

    // Switches specular and emissive off on layer 0 and returns that same layer, so callers can go
    // on to set just what they test. Layer 0 must still exist, which is why the case without
    // layers doesn't come through here.
    static MaterialLayerImpl& AllOff(MaterialImpl& material)
    {
        MaterialLayerImpl& layer = *material.GetLayerImpl(0);
        layer.GetSpecularEnabledParameter()->SetValue(false);
        layer.GetEmissiveEnabledParameter()->SetValue(false);
        return layer;
    }

    // Puts the material on a cube, exports the scene and returns entry 0 of the materials array.
    // That entry is the given material as long as no other was exported ahead of it, so the scene
    // has to be cleared between uses.
    QVariantMap ExportMaterial(MaterialImpl& material)
    {
        AddMesh(material.GetName(), MakeTestCube(), &material);
        return At(ExportJson(), "materials", 0);
    }
};

TEST_F(GlbMaterialsTest, LayerSettingsMapToMetallicRoughness)
{
    // The set function changes a fresh material before the export. The check function gets the
    // exported material and its pbrMetallicRoughness map, which is empty when the material has
    // none.
    struct sCase
    {
        const char* name;
        std::function<void(MaterialImpl&)> set;
        std::function<void(const QVariantMap& material, const QVariantMap& pbr)> check;
    };
    const sCase cases[] = {
        {"no layers", [](MaterialImpl& m) { m.RemoveLayer(0); },
         [](const QVariantMap& m, const QVariantMap&) { EXPECT_EQ(m.keys(), QStringList{"name"}); }},
        {"specular off", [](MaterialImpl& m) { AllOff(m); },
         [](const QVariantMap& m, const QVariantMap& pbr) {
             // Comparing the whole key list also proves that no metallic or roughness factor was
             // written.
             EXPECT_EQ(pbr.keys(), QStringList{"baseColorFactor"});
             EXPECT_FALSE(m.contains("emissiveFactor"));
         }},
        {"roughness 50, no reflectance",
         [](MaterialImpl& m) {
             MaterialLayerImpl& layer = AllOff(m);
             layer.GetSpecularEnabledParameter()->SetValue(true);
             layer.GetRoughnessParameter()->SetValue(50.0f);
             // With n = 1 and k = 0 the Fresnel reflectance at normal incidence, ((n-1)^2 + k^2) /
             // ((n+1)^2 + k^2), is 0, in line with the metallicFactor of 0 expected below.
             layer.IndexOfRefraction().GetNParameter()->SetValue(1.0f);
             layer.IndexOfRefraction().GetKParameter()->SetValue(0.0f);
         },
         [](const QVariantMap&, const QVariantMap& pbr) {
             // Roughness 50 is 0.5 as a fraction, its square is 0.25, and 0.25 to the power 0.4 is
             // about 0.57435.
             EXPECT_NEAR(pbr.value("roughnessFactor").toDouble(), std::pow(0.25, 0.4), 1e-6);
             EXPECT_EQ(pbr.value("metallicFactor").toDouble(), 0.0);
             EXPECT_FALSE(pbr.contains("metallicRoughnessTexture"));
         }},
        {"emissive at 200",
         [](MaterialImpl& m) {
             MaterialLayerImpl& layer = AllOff(m);
             layer.GetEmissiveEnabledParameter()->SetValue(true);
             layer.GetEmissiveColorParameter()->SetValue(glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
             layer.GetEmissiveLevelParameter()->SetValue(200.0f);
         },
         [](const QVariantMap& m, const QVariantMap&) {
             // Level 200 doubles the colour: (1, 0.5, 0) becomes (2, 1, 0), and limiting to 1
             // gives (1, 1, 0).
             ExpectNumbers(m.value("emissiveFactor"), {1, 1, 0});
         }},
        {"diffuse out of range",
         [](MaterialImpl& m) { AllOff(m).GetDiffuseColorParameter()->SetValue(glm::vec4(2.0f, -1.0f, 0.5f, 1.0f)); },
         [](const QVariantMap&, const QVariantMap& pbr) {
             // 2 is lowered to 1 and -1 raised to 0, while 0.5 and the alpha of 1 pass unchanged.
             ExpectNumbers(pbr.value("baseColorFactor"), {1, 0, 0.5, 1});
         }},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        GetScene().Clear();
        MaterialImpl& material = AddMaterial(QLatin1String(c.name));
        c.set(material);
        LogCapture log;
        const QVariantMap exported = ExportMaterial(material);
        EXPECT_EQ(exported.value("name").toString(), QLatin1String(c.name));
        c.check(exported, exported.value("pbrMetallicRoughness").toMap());
        // The layer count is tested first, since the case without layers has no layer 0 to ask.
        // Specular is on in the roughness 50 case, whose log line must appear once, with 0.5743 as
        // the leading digits of the factor checked above.
        if (material.GetLayerCount() > 0 && material.GetLayerImpl(0)->GetSpecularEnabledParameter()->GetValue()) {
            EXPECT_EQ(
                log.Captured().filter(QLatin1String(c.name) + " metallicFactor=0.000000 roughnessFactor=0.5743").size(),
                1);
        }
    }
}

TEST_F(GlbMaterialsTest, OneMaterialIsOneEntryAndRoughnessPicturesAreSharedApart)
{
    const std::shared_ptr<IImage> roughnessPicture = Picture(16, 16, IImage::RGB, IImage::Byte);
    MaterialImpl* materials[2];
    for (int index = 0; index < 2; ++index) {
        MaterialImpl& material = AddMaterial(QStringLiteral("Rough %1").arg(index));
        MaterialLayerImpl& layer = AllOff(material);
        layer.GetSpecularEnabledParameter()->SetValue(true);
        layer.GetRoughnessParameter()->SetValue(40.0f);
        // The same picture serves as roughness and as diffuse. The roughness use is packed into a
        // new picture, so looking up finished images by their source picture alone would give one
        // use the other's pixels.
        TextureOf(layer.GetRoughnessParameter()->GetTexture()).SetImage(roughnessPicture);
        TextureOf(layer.GetDiffuseColorParameter()->GetTexture()).SetImage(roughnessPicture);
        materials[index] = &material;
    }
    // Three meshes share the first material, so writing one entry per mesh would give four
    // materials instead of two.
    for (int copy = 0; copy < 3; ++copy)
        AddMesh(QStringLiteral("First %1").arg(copy), MakeTestCube(glm::vec3(float(copy))), materials[0]);
    AddMesh("Second", MakeTestCube(), materials[1]);
    const QVariantMap root = ExportJson();
    EXPECT_EQ(root.value("materials").toList().size(), 2);
    // Per material a diffuse and a metallic-roughness texture; two pictures: the file's and the packed one.
    EXPECT_EQ(root.value("textures").toList().size(), 4);
    EXPECT_EQ(root.value("images").toList().size(), 2);
    EXPECT_EQ(root.value("samplers").toList().size(), 1);
    const QVariantMap pbr = At(root, "materials", 0).value("pbrMetallicRoughness").toMap();
    const int diffuseImage =
        At(root, "textures", pbr.value("baseColorTexture").toMap().value("index").toInt()).value("source").toInt();
    const int packedImage = At(root, "textures", pbr.value("metallicRoughnessTexture").toMap().value("index").toInt())
                                .value("source")
                                .toInt();
    EXPECT_NE(diffuseImage, packedImage);
    // With just these two keys the pictures lie in the binary chunk; an external file would need a
    // uri.
    for (const QVariant& image : root.value("images").toList())
        EXPECT_EQ(image.toMap().keys(), (QStringList{"bufferView", "mimeType"}));
}

TEST_F(GlbMaterialsTest, SamplersFollowWrapAndFiltering)
{
    struct sCase
    {
        int wrapX, wrapY, filtering;
        int wrapS, wrapT, filter;
    };
    // The first three numbers are scene settings, the last three the glTF values expected for
    // them: wrap 0 gives 10497, 1 gives 33071 and 2 gives 33648. The third row repeats the first
    // to show that equal settings reuse a sampler.
    const sCase cases[] = {{0, 1, 0, 10497, 33071, 9728}, {2, 2, 1, 33648, 33648, 9729}, {0, 1, 0, 10497, 33071, 9728}};
    for (const sCase& c : cases) {
        MaterialImpl& material = AddMaterial(QStringLiteral("Wrapped"));
        TextureImpl& texture = TextureOf(AllOff(material).GetDiffuseColorParameter()->GetTexture());
        texture.GetWrapXParameter()->SetValue(c.wrapX);
        texture.GetWrapYParameter()->SetValue(c.wrapY);
        texture.GetFilteringParameter()->SetValue(c.filtering);
        texture.SetImage(Picture(4, 4, IImage::RGB, IImage::Byte));
        AddMesh("Box", MakeTestCube(), &material);
    }
    const QVariantMap root = ExportJson();
    EXPECT_EQ(root.value("textures").toList().size(), 3);
    const QVariantList samplers = root.value("samplers").toList();
    // Three textures have two distinct settings between them. The assertion stops the test on
    // another count, because the loop below indexes into the list.
    ASSERT_EQ(samplers.size(), 2);
    for (int index = 0; index < 2; ++index) {
        const sCase& c = cases[index];
        EXPECT_EQ(
            samplers[index].toMap(),
            (QVariantMap{{"wrapS", c.wrapS}, {"wrapT", c.wrapT}, {"minFilter", c.filter}, {"magFilter", c.filter}}));
    }
    EXPECT_EQ(At(root, "textures", 2).value("sampler").toInt(), 0);
}

TEST(GlbPictureSize, PowersOfTwoShiftedAndLimited)
{
    struct sCase
    {
        int width, height, shift, limit;
        QSize expected;
    };
    // A side goes to the nearest power of two by plain distance: 700 is 188 from 512 and 324 from
    // 1024, so it becomes 512; 3000 is 952 from 2048 and 1096 from 4096, so it becomes 2048. The
    // limit holds 3500 at 2048, and a shift of 1 halves 1024x512 to 512x256. In the last row 1 >>
    // 1 would be 0, yet the side stays 1.
    for (const sCase c : {sCase{1000, 700, 0, 2048, {1024, 512}}, sCase{3500, 3500, 0, 2048, {2048, 2048}},
                          sCase{3500, 3500, 0, 8192, {4096, 4096}}, sCase{3000, 3000, 0, 8192, {2048, 2048}},
                          sCase{1000, 700, 1, 2048, {512, 256}}, sCase{2, 1, 1, 2048, {1, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ">>" << c.shift);
        EXPECT_EQ(GlbPictureSize(c.width, c.height, c.shift, c.limit), c.expected);
    }
}

class GlbPictureTest : public GlbExportTest
{
};

TEST_F(GlbPictureTest, TheEncodingChoiceFollowsTheSizes)
{
    struct sCase
    {
        const char* name;
        IImage::eFormat format;
        int pngBytes, jpegBytes;
        int jpegCalls;
        bool jpeg;
    };
    // JPEG is tried once the PNG is large enough, with the threshold somewhere between 3000 and
    // 9000 bytes, and has to win clearly: 5000 against 12000 is enough, 5000 against 9000 is not.
    // JPEG has no alpha channel, so RGBA doesn't reach that saver. Zero bytes would win on size,
    // so an empty result has to be ruled out separately.
    const sCase cases[] = {
        {"small PNG", IImage::RGB, 3000, 100, 0, false},
        {"JPEG not small enough", IImage::RGB, 9000, 5000, 1, false},
        {"JPEG wins", IImage::RGB, 12000, 5000, 1, true},
        {"RGBA is always PNG", IImage::RGBA, 12000, 5000, 0, false},
        {"an empty JPEG loses", IImage::RGB, 12000, 0, 1, false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSaver png(Encoded("PNG", c.pngBytes));
        ScriptedSaver jpeg(Encoded("JPG", c.jpegBytes));
        const sGlbPicture picture = EncodeGlbPicture(Picture(64, 64, c.format, IImage::Byte), {}, Images(), png, jpeg);
        // The call count tells a JPEG that was tried and rejected from one that wasn't tried,
        // which the chosen bytes can't show.
        EXPECT_EQ(jpeg.calls, c.jpegCalls);
        EXPECT_EQ(picture.jpeg, c.jpeg);
        EXPECT_EQ(picture.bytes.size(), c.jpeg ? c.jpegBytes : c.pngBytes);
        EXPECT_EQ(png.lastQuality, 90);
    }
}

TEST_F(GlbPictureTest, PicturesAreResizedMadeBytesAndGreyWhereNearlySo)
{
    ScriptedSaver png(Encoded("PNG", 100));
    ScriptedSaver jpeg(Encoded("JPG", 50));
    const sGlbPicture floats =
        EncodeGlbPicture(Picture(1000, 700, IImage::RGB, IImage::Float, "wide.exr"), {}, Images(), png, jpeg);
    EXPECT_EQ(floats.image->GetWidth(), 1024);
    EXPECT_EQ(floats.image->GetHeight(), 512);
    EXPECT_EQ(floats.image->GetDataType(), IImage::Byte);
    EXPECT_EQ(floats.image->GetFileName(), "wide.exr");

    // Green lies 4 of 255 steps above red and blue, so the pixels are not quite grey but near
    // enough for one channel. The highest value, 7/8 + 4/255 or about 0.89, stays below 1, so
    // clipping can't hide the gap.
    std::shared_ptr<IImage> grey = Images().CreateImage(8, 8, IImage::RGB, IImage::Byte);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            grey->SetPixel(x, y, glm::vec4(float(x) / 8.0f, float(x) / 8.0f + 4.0f / 255.0f, float(x) / 8.0f, 1.0f));
    EXPECT_EQ(EncodeGlbPicture(grey, {}, Images(), png, jpeg).image->GetFormat(), IImage::Gray);
    EXPECT_EQ(EncodeGlbPicture(Picture(8, 8, IImage::RGB, IImage::Byte), {}, Images(), png, jpeg).image->GetFormat(),
              IImage::RGB);
}

TEST_F(GlbPictureTest, APngSaverWithoutBytesEndsTheExport)
{
    ScriptedSaver png{QByteArray()};
    ScriptedSaver jpeg(Encoded("JPG", 50));
    try {
        // The JPEG saver does have bytes, but a missing PNG is still an error and not a reason to
        // switch formats. The line after this call is reached when nothing was thrown.
        EncodeGlbPicture(Picture(8, 8, IImage::RGB, IImage::Byte, "broken.png"), {}, Images(), png, jpeg);
        ADD_FAILURE() << "encoded without bytes";
    } catch (const ImageFormatException& exception) {
        EXPECT_EQ(exception.GetErrorText(), "Unable to encode texture 'broken.png'");
    }
}

TEST_F(GlbMaterialsTest, EqualPixelsAreOneImageAndGreyPhotosAreLoggedAsOneChannel)
{
    MaterialImpl& first = AddMaterial("First");
    MaterialImpl& second = AddMaterial("Second");
    std::shared_ptr<IImage> grey = Images().CreateImage(1000, 700, IImage::RGB, IImage::Byte);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x)
            grey->SetPixel(x, y, glm::vec4(float((x * 7 + y * 3) % 256) / 255.0f));
    // One picture goes into two materials, so two textures are written that share a single image,
    // and the picture is saved and logged once.
    TextureOf(AllOff(first).GetDiffuseColorParameter()->GetTexture()).SetImage(grey);
    TextureOf(AllOff(second).GetDiffuseColorParameter()->GetTexture()).SetImage(grey);
    AddMesh("First", MakeTestCube(), &first);
    AddMesh("Second", MakeTestCube(), &second);
    LogCapture log;
    const QVariantMap root = ExportJson();
    EXPECT_EQ(root.value("images").toList().size(), 1);
    EXPECT_EQ(root.value("textures").toList().size(), 2);
    // The size is the one after resizing, and the 8 is the depth of a single byte channel. The
    // pattern leaves the format and the byte count open, since real encoders decide them here.
    const QStringList lines =
        log.Captured().filter(QRegularExpression("^INFO Save (png|jpeg) texture 1024x512x8: \\d+"));
    EXPECT_EQ(lines.size(), 1) << log.Captured().join("\n").toStdString();
}

} // namespace
