// Writes the seeds of the material and spectral-table targets: material files of every layer kind, written by the
// material writer, with textures naming the pictures of FuzzPictures and thumbnails, and a picture file, which the
// listing reads as a thumbnail, into <folder>/material; spectral tables of every layout and unit into
// <folder>/spectral.
#include "FuzzApplication.h"
#include "FuzzPictures.h"

#include "scene/Scene.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IIndexOfRefraction.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IModelSaver.h"
#include "IScalarParameter.h"
#include "ITexture.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <functional>
#include <vector>

using namespace FuzzApplication;

namespace {

// Switches on the colour's own texture and names a picture without a folder; the saving context in
// main supplies the folder.
void SetTexture(IColorParameter* colour, const char* fileName)
{
    ITexture* texture = colour->GetTexture();
    texture->GetEnabledParameter()->SetValueNoUndo(true);
    texture->GetFileNameParameter()->SetValue(QString::fromLatin1(fileName));
}

// Makes a layer specular instead of diffuse and picks the kind of its index of refraction. The
// seeds pass 0 for a scalar index, 1 when a k value follows and 2 when the name of a table
// follows.
void Specular(IMaterialLayer* layer, int indexType)
{
    layer->GetDiffuseEnabledParameter()->SetValueNoUndo(false);
    layer->GetSpecularEnabledParameter()->SetValueNoUndo(true);
    layer->GetIndexOfRefraction()->GetTypeParameter()->SetValueNoUndo(indexType);
}

struct sMaterialSeed
{
    // Serves as both the material's name and the seed's file name, so two entries with one name
    // would be written to the same path.
    const char* name;
    // Gets a newly created material and changes it in place, before it is saved.
    std::function<void(IMaterial*)> build;
};

const std::vector<sMaterialSeed>& MaterialSeeds()
{
    static const std::vector<sMaterialSeed> seeds = {
        {"default", [](IMaterial*) {}},
        {"diffuse-textured",
         [](IMaterial* material) {
             // Layer 0 is used without creating it: the seeds rely on a new material having one.
             IMaterialLayer* layer = material->GetLayer(0);
             // The four textured seeds name four different pictures (Png here, then Pdf,
             // ArchivedJpeg and Tiff), each on a different layer parameter.
             SetTexture(layer->GetDiffuseColorParameter(), FuzzPictures::Png);
             layer->GetDiffuseAlphaLayerMaskParameter()->SetValueNoUndo(true);
             layer->GetBumpParameter()->SetValueNoUndo(0.5f);
         }},
        {"emissive",
         [](IMaterial* material) {
             material->GetLayer(0)->GetEmissiveEnabledParameter()->SetValueNoUndo(true);
             material->GetLayer(0)->GetEmissiveLevelParameter()->SetValueNoUndo(3.0f);
             SetTexture(material->GetLayer(0)->GetEmissiveColorParameter(), FuzzPictures::Pdf);
         }},
        {"specular-scalar-index", [](IMaterial* material) { Specular(material->GetLayer(0), 0); }},
        {"specular-complex-index",
         [](IMaterial* material) {
             IMaterialLayer* layer = material->GetLayer(0);
             Specular(layer, 1);
             layer->GetIndexOfRefraction()->GetKParameter()->SetValueNoUndo(3.5f);
             layer->GetAnisotropyParameter()->SetValueNoUndo(0.4f);
             SetTexture(layer->GetReflectionParameter(), FuzzPictures::ArchivedJpeg);
         }},
        {"specular-measured-index",
         [](IMaterial* material) {
             IMaterialLayer* layer = material->GetLayer(0);
             Specular(layer, 2);
             // This program writes no table of that name. ReadSpectralFile answers a path without
             // a file with an empty table and no error.
             layer->GetIndexOfRefraction()->GetFileNameParameter()->SetValue(QStringLiteral("tables/Gold.txt"));
         }},
        {"refraction",
         [](IMaterial* material) {
             IMaterialLayer* layer = material->GetLayer(0);
             layer->GetRefractionLevelParameter()->SetValueNoUndo(0.9f);
             SetTexture(layer->GetTransmissionParameter(), FuzzPictures::Tiff);
             material->GetDoubleSidedParameter()->SetValueNoUndo(true);
         }},
        {"thin-film",
         [](IMaterial* material) {
             IMaterialLayer* layer = material->GetLayer(0);
             // The layer's own index stays scalar while the film's becomes measured, so one seed
             // holds both kinds. The film's table has the suffix "ior", which ReadSpectralFile
             // sends to the stepped reader, unlike the "txt" table of the measured seed.
             Specular(layer, 0);
             layer->GetThinFilmEnabledParameter()->SetValueNoUndo(true);
             layer->GetThinFilmThicknessParameter()->SetValueNoUndo(400.0f);
             layer->GetThinFilmIndexOfRefraction()->GetTypeParameter()->SetValueNoUndo(2);
             layer->GetThinFilmIndexOfRefraction()->GetFileNameParameter()->SetValue(QStringLiteral("film.ior"));
         }},
        {"three-layers-thumbnail",
         [](IMaterial* material) {
             // Layers 1 and 2 are created in order on top of the existing layer 0. The last one is
             // disabled, so the seed also holds a layer that is switched off.
             material->CreateLayer(1)->GetMaskParameter()->SetValueNoUndo(0.5f);
             Specular(material->CreateLayer(2), 1);
             material->GetLayer(2)->GetEnabledParameter()->SetValueNoUndo(false);
             QImage thumbnail(4, 4, QImage::Format_RGB32);
             thumbnail.fill(qRgb(200, 100, 50));
             material->SetThumbnail(thumbnail);
         }},
    };
    return seeds;
}

// Each unit of the stepped form (eV, micrometres, wavenumbers, nanometres) and both column layouts.
const std::vector<std::pair<const char*, QByteArray>>& SpectralSeeds()
{
    // A stepped header with s steps needs s + 1 pairs: "1 1.5 3.0 3" is followed by four, at 1.5,
    // 2, 2.5 and 3 eV. In the nanometre columns the row at 500 has no k and gets 0.015, halfway
    // between 0.01 and 0.02, and the row at 700 is skipped as malformed because of its "x". In the
    // micrometre columns n and k are given at different wavelengths, so the row at 500 nm gets its
    // n, 1.475, by interpolation.
    static const std::vector<std::pair<const char*, QByteArray>> seeds = {
        {"stepped-electronvolts.ior", "1 1.5 3.0 3\n1.1 0.1\n1.2 0.2\n1.3 0.3\n1.4 0.4\n"},
        {"stepped-micrometres.ior", "2, 0.4, 0.7, 2\n1.5, 0\n1.52, 0.01\n1.54, 0.02\n"},
        {"stepped-wavenumbers.nk", "3 14000 25000 2\n2.1 3.2\n2.2 3.3\n2.3 3.4\n"},
        {"stepped-nanometres.ior", "4 380 780 4\n0.2 3.1\n0.18 3.0\n0.17 2.9\n0.2 2.8\n0.25 2.7\n"},
        {"column-nanometres.txt", "Wavelength(nm)\tn\tk\n400\t1.5\t0.01\n500\t1.49\n600,1.48,0.02\n700\tx\t1\n"},
        {"column-micrometres.txt", "wl n\n0.4 1.5\n0.6 1.45\nwl k\n0.4 0.1\n0.5 0.2\n"},
    };
    return seeds;
}

void WriteSeed(const QString& folder, const QString& name, const QByteArray& bytes)
{
    // mkpath makes missing parents too and succeeds when the folder exists, so it can run for each
    // seed.
    if (!QDir().mkpath(folder))
        Fail("cannot make the seed folder");
    WriteFile(folder + QLatin1Char('/') + name, bytes);
}

QByteArray PictureBytes(const char* fileName)
{
    // Reads from the fuzz application's own folder, not from the output folder given on the
    // command line.
    QFile file(Folder() + QLatin1Char('/') + QLatin1String(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read a picture of FuzzPictures");
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_material_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Must stay alive until the end of main, because the material manager below is a plain pointer
    // into it.
    const std::unique_ptr<CoreInstance> document = NewDocument();
    IMaterialManager* materials = document->GetSceneImpl().GetMaterialManager();
    sModelSavingContext context;
    // Describes where the material would be saved; the seeds themselves go to the folder from the
    // command line. The context's folder is the one PictureBytes reads from.
    context.fileName = Folder() + QStringLiteral("/seed.mivoMaterial");
    context.folder = Folder();
    for (const sMaterialSeed& seed : MaterialSeeds()) {
        // The materials pile up in one document, and each is saved right after it is built.
        IMaterial* material = materials->CreateMaterial(QString::fromLatin1(seed.name));
        seed.build(material);
        WriteSeed(folder + QStringLiteral("/material"), QString::fromLatin1(seed.name), material->SaveToXml(context));
    }
    // The writer's thumbnails are JPEG; a PNG one is read as well.
    const QByteArray png = PictureBytes(FuzzPictures::Png);
    QDomDocument withPng;
    // The writer's output is parsed back so that a thumbnail element can be appended to its root.
    // SetThumbnail is not called for this material.
    withPng.setContent(materials->CreateMaterial(QStringLiteral("PNG thumbnail"))->SaveToXml(context));
    QDomElement thumbnail = withPng.createElement(QStringLiteral("thumbnail"));
    thumbnail.appendChild(withPng.createTextNode(QString::fromLatin1(png.toBase64())));
    withPng.documentElement().appendChild(thumbnail);
    WriteSeed(folder + QStringLiteral("/material"), QStringLiteral("thumbnail-png"), withPng.toByteArray());
    // The bare picture bytes with no XML around them.
    WriteSeed(folder + QStringLiteral("/material"), QStringLiteral("picture-png"), png);
    // These names carry their suffixes for the reader of the folder: SpectralTableFuzzer runs its
    // input through both readers whatever the file is called.
    for (const auto& seed : SpectralSeeds())
        WriteSeed(folder + QStringLiteral("/spectral"), QString::fromLatin1(seed.first), seed.second);
    return 0;
}
