/*
 * Gives the GLB export tests a running application, a document to fill with meshes, materials and
 * pictures, and a reader for the bytes that come out. A test builds its scene through the
 * fixture's helpers, exports it and looks into the parsed JSON, comparing numbers with a
 * tolerance. The application and its plug-ins are shared by the tests of one process, while each
 * test gets a document of its own.
 */
#pragma once

#include "export/gltf/GLBExporter.h"

#include "LogCapture.h"
#include "TestDocument.h"
#include "WebTestCube.h"

#include "app/Application.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/textures/TextureImpl.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IImageManager.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

// The running application with its services and the picture plug-in's savers, started once.
inline Application& GlbApp()
{
    TestApplicationContext();
    auto& application = *qobject_cast<Application*>(QCoreApplication::instance());
    // A local static runs its initializer on the first call only, and in an inline function it is
    // one object for all the sources that include this header.
    static const bool started = [&] {
        application.StartPlugins();
        return true;
    }();
    (void)started;
    return application;
}

// A binary glTF file taken apart; a malformed one fails the test that reads it.
struct sParsedGlb
{
    // The counts and types as the file states them. All stay zero when the container is shorter
    // than 20 bytes, and the bin ones also when no second chunk header follows the JSON.
    quint32 magic = 0, version = 0, total = 0, jsonBytes = 0, jsonType = 0, binBytes = 0, binType = 0;
    // Tells a binary chunk of zero bytes from no binary chunk at all.
    bool hasBin = false;
    QByteArray json;
    QByteArray bin;
    QVariantMap root;
};

inline sParsedGlb ParseGlb(const QByteArray& glb)
{
    sParsedGlb parsed;
    // Takes a byte offset from the start of the file; four bytes must be known to exist there.
    const auto u32 = [&](int offset) { return qFromLittleEndian<quint32>(glb.constData() + offset); };
    // The 12-byte file header and the 8-byte header of the first chunk; with fewer bytes the reads
    // below would run past the end.
    if (glb.size() < 20) {
        // ADD_FAILURE and not an ASSERT macro, which can only return from a void function.
        ADD_FAILURE() << "a container of " << glb.size() << " bytes";
        return parsed;
    }
    parsed.magic = u32(0);
    parsed.version = u32(4);
    parsed.total = u32(8);
    parsed.jsonBytes = u32(12);
    parsed.jsonType = u32(16);
    parsed.json = glb.mid(20, int(parsed.jsonBytes));
    // With 100 bytes of JSON the second header starts at 120 and its data at 128, so a file of 120
    // bytes has no binary chunk.
    const int binHeader = 20 + int(parsed.jsonBytes);
    if (glb.size() >= binHeader + 8) {
        parsed.hasBin = true;
        parsed.binBytes = u32(binHeader);
        parsed.binType = u32(binHeader + 4);
        parsed.bin = glb.mid(binHeader + 8, int(parsed.binBytes));
    }
    // JSON that does not parse gives an empty root here, so it shows in later lookups.
    parsed.root = QJsonDocument::fromJson(parsed.json).toVariant().toMap();
    return parsed;
}

// A document of the running application to export, with mesh nodes made from buffers.
class GlbExportTest : public ::testing::Test
{
protected:
    // GlbApp runs in the initializer, so the plug-ins are started before the document is made.
    GlbExportTest() : m_document(&GlbApp()) {}

    Scene& GetScene() { return m_document.GetSceneImpl(); }
    static IImageManager& Images() { return *GlbApp().GetImageManager(); }

    MaterialImpl& AddMaterial(const QString& name)
    {
        return dynamic_cast<MaterialImpl&>(*GetScene().GetMaterialManager()->CreateMaterial(name));
    }

    MeshNode& AddMesh(const QString& name, const sGeometryData& data, IMaterial* material = nullptr,
                      INode* parent = nullptr)
    {
        INode* holder = parent ? parent : &GetScene().GetRoot();
        auto* node = dynamic_cast<MeshNode*>(holder->CreateChildNode(name, SceneElementMeshNode, true));
        if (!material) {
            if (!m_pPlain)
                m_pPlain = &AddMaterial(QStringLiteral("Plain"));
            material = m_pPlain;
        }
        IGeometry* geometry = node->AddGeometry(material);
        geometry->SetVertices(data.vertices);
        geometry->SetIndices(data.indices);
        // Only set 0 is taken over from the data, and an empty one leaves the geometry without
        // that UV set.
        if (!data.uvSets[0].empty())
            geometry->SetUVSet(0, data.uvSets[0]);
        return *node;
    }

    std::shared_ptr<IImage> Picture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                    const QString& fileName = QString())
    {
        std::shared_ptr<IImage> picture = GlbApp().GetImageManager()->CreateImage(width, height, format, type);
        // A pattern that repeats every 7 by 5 pixels: pixel (8, 6) gets red 1/7 and green 1/5.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture->SetPixel(x, y, glm::vec4(float(x % 7) / 7.0f, float(y % 5) / 5.0f, 0.5f, 1.0f));
        picture->SetFileName(fileName);
        return picture;
    }

    sExportDataGLB Export(const sExportOptions& options = Named("scene"), ICoreRenderer* renderer = nullptr)
    {
        GLBExporter exporter;
        return exporter.Export(&GetScene(), renderer, options);
    }

    QVariantMap ExportJson(const sExportOptions& options = Named("scene"))
    {
        return ParseGlb(Export(options).glb).root;
    }

    static sExportOptions Named(const QString& name)
    {
        sExportOptions options;
        options.name = name;
        return options;
    }

    TestDocument m_document;
    MaterialImpl* m_pPlain = nullptr;
};

// A missing key, an index out of range or an entry that is no object gives an empty map, so
// lookups can be chained without checks.
inline QVariantMap At(const QVariantMap& root, const char* array, int index)
{
    return root.value(QLatin1String(array)).toList().value(index).toMap();
}

inline void ExpectNumbers(const QVariant& actual, const std::vector<double>& expected, double tolerance = 1e-6)
{
    const QVariantList values = actual.toList();
    // Stops this helper before the loop could index past the shorter list; the calling test itself
    // goes on.
    ASSERT_EQ(size_t(values.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[int(i)].toDouble(), expected[i], tolerance) << i;
}
