/*
 * Loads the material files shipped under Library/Materials and checks that they survive a round
 * trip and hold the expected optics. SetUp reads the files into a map from relative path to bytes,
 * and Load turns one entry into a MaterialImpl that belongs to the manager of the test document.
 * The first test saves each material again and compares bytes, then compares name and guid with
 * what the application context reads from the same bytes. The second looks closely at the gold and
 * the clear glass.
 */
#include "materials/IndexOfRefractionImpl.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"

#include "GlmPrinters.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The library files beside the program, by their path below Library/Materials.
std::map<QString, QByteArray> LibraryMaterialFiles(IApplicationContext* context)
{
    // Keys are relative to this folder and use forward slashes on every platform, as QDir produces
    // them, so tests can name a file as "Metal/Gold.mivoMaterial".
    const QDir library(context->GetResourcesFolder().filePath(QStringLiteral("Library/Materials")));
    std::map<QString, QByteArray> files;
    QDirIterator entries(library.path(), {QStringLiteral("*.mivoMaterial")}, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        QFile file(entries.next());
        // EXPECT is used because GoogleTest's ASSERT macros can return only from functions without
        // a result.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        files[library.relativeFilePath(file.fileName())] = file.readAll();
    }
    return files;
}

class LibraryMaterialsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = LibraryMaterialFiles(m_context);
        // An empty or misplaced library would let the loop over the files pass without checking
        // anything.
        ASSERT_GE(m_files.size(), 5u);
    }

    // A material of the document read from the library file.
    std::unique_ptr<MaterialImpl> Load(const QString& path)
    {
        // "Loading" is a temporary name that the one in the XML replaces.
        auto material = std::make_unique<MaterialImpl>(Manager(), QStringLiteral("Loading"));
        sModelLoadingContext context;
        context.fileName = m_context->GetResourcesFolder().filePath(QStringLiteral("Library/Materials/") + path);
        // The folder of the material file itself, against which relative file names in the XML are
        // resolved. It has to be set before LoadFromXml.
        context.folder = QFileInfo(context.fileName).absolutePath();
        // at() throws for a path that is not in the map, so a misspelt path ends the test and does
        // not load empty data.
        EXPECT_TRUE(material->LoadFromXml(m_files.at(path), context));
        return material;
    }

    MaterialManager* Manager()
    {
        // The scene hands out the interface; qobject_cast gives null if the object behind it is
        // not a MaterialManager.
        return qobject_cast<MaterialManager*>(m_document.GetSceneImpl().GetMaterialManager());
    }

    IApplicationContext* m_context = TestApplicationContext();
    TestDocument m_document;
    std::map<QString, QByteArray> m_files;
};

} // namespace

TEST_F(LibraryMaterialsTest, EveryFileReSavesToTheSameBytesAndIsListedByNameAndGuid)
{
    for (const auto& [path, bytes] : m_files) {
        SCOPED_TRACE(path.toStdString());
        std::unique_ptr<MaterialImpl> material = Load(path);
        // The whole text has to match, so a change in element order, indentation or number
        // formatting of the writer fails here even if the material means the same.
        EXPECT_EQ(QString::fromUtf8(material->SaveToXml(sModelSavingContext())), QString::fromUtf8(bytes));
        EXPECT_FALSE(material->GetGuid().isEmpty());

        // Reads the same bytes without building a material, so both readers must agree on name and
        // guid.
        const IApplicationContext::sMaterialInformation information = m_context->LoadMaterialInformation(bytes);
        EXPECT_EQ(information.name, material->GetName());
        EXPECT_EQ(information.guid, material->GetGuid());
        EXPECT_TRUE(information.thumbnail.isNull());
    }
}

TEST_F(LibraryMaterialsTest, GoldIsTheMeasuredMetalAndGlassLetsWhiteLightThrough)
{
    ASSERT_EQ(m_files.count(QStringLiteral("Metal/Gold.mivoMaterial")), 1u);
    std::unique_ptr<MaterialImpl> gold = Load(QStringLiteral("Metal/Gold.mivoMaterial"));
    EXPECT_EQ(gold->GetName(), QStringLiteral("Gold"));
    // Fatal, because the next line dereferences layer 0.
    ASSERT_EQ(gold->GetLayerCount(), 1u);
    MaterialLayerImpl& metal = *gold->GetLayerImpl(0);
    EXPECT_FALSE(metal.DiffuseEnabled().GetValue());
    EXPECT_TRUE(metal.SpecularEnabled().GetValue());
    EXPECT_EQ(metal.IndexOfRefraction().GetType(), IndexOfRefractionImpl::TypeMeasured);
    // A table that is not found leaves no rows, and a measured index without rows acts as vacuum.
    // The count tells that case from real data.
    EXPECT_EQ(metal.IndexOfRefraction().GetSpectralTable().size(), 95u) << "the shipped table was found";

    std::unique_ptr<MaterialImpl> glass = Load(QStringLiteral("Glass/Clear.mivoMaterial"));
    MaterialLayerImpl& clear = *glass->GetLayerImpl(0);
    EXPECT_FALSE(clear.DiffuseEnabled().GetValue());
    EXPECT_EQ(clear.IndexOfRefraction().GetType(), IndexOfRefractionImpl::TypeScalar);
    EXPECT_FLOAT_EQ(clear.IndexOfRefraction().GetNParameter()->GetValue(), 1.5f);
    EXPECT_EQ(clear.GetTransmissionColor(), glm::vec3(1.0f));
    EXPECT_TRUE(clear.IsTransparent());
}
