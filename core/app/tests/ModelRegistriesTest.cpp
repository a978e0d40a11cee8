/*
 * Checks how the loader and saver registries choose a reader or writer for a file name, and that
 * the objects made on the way are deleted. Both hold format descriptions and have the factory make
 * an object from a format's id. The loader registry can judge by suffix alone or also ask the
 * readers whether they accept the file, while the saver registry goes by suffix. The test classes
 * count the objects made and still alive, and RegisterTestFormats starts these counts afresh, so
 * the tables call it again for each row.
 */
#include "app/MainFactory.h"
#include "app/ModelLoadersRegistry.h"
#include "app/ModelSaversRegistry.h"

#include "TestModelFormats.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ModelRegistriesTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestFormats(); }
    // Registries local to the test body are gone by now, so an object still alive has been left
    // behind.
    void TearDown() override { EXPECT_EQ(AliveTestObjects(), 0) << "a registry leaked an object"; }

    // The registries get a pointer to this factory. As a member it outlives the ones made in the
    // test bodies.
    MainFactory m_factory;
};

// The class name of a made reader or writer, so table rows can name what they expect.
std::string ClassOf(QObject* object)
{
    if (dynamic_cast<TestSceneReader*>(object))
        return "TestSceneReader";
    if (dynamic_cast<TestFormatReader*>(object))
        return "TestFormatReader";
    if (dynamic_cast<TestSceneWriter*>(object))
        return "TestSceneWriter";
    if (dynamic_cast<TestDaeWriter*>(object))
        return "TestDaeWriter";
    // A null pointer ends up here too, because dynamic_cast gives null for it.
    return "other";
}

} // namespace

// The suffix is compared first, without regard to case, and a reader is made only for a match and
// only when asked for. Asking stops at the first reader that accepts: "good.testfmt" makes one
// reader, while "bad.testfmt" makes two because both matching formats refuse it.
TEST_F(ModelRegistriesTest, LoaderSupportMatchesTheSuffixAndAsksOneReaderPerMatch)
{
    ModelLoadersRegistry registry(&m_factory);
    registry.RegisterLoader(SceneReaderFormat());
    registry.RegisterLoader({"models.loading.testfmt", "Test Files", {"testfmt", "tfm"}});
    // The same reader a second time, so that one suffix has two matches; the capitals show that
    // the case of a registered extension doesn't count either.
    registry.RegisterLoader({"models.loading.testfmt", "Test Files Again", {"TESTFMT"}});

    struct sCase
    {
        const char* name;
        const char* fileName;
        // When false, the suffix alone decides and no reader may be made.
        bool askLoader;
        bool supported;
        int readersMade;
    };
    const sCase cases[] = {
        {"native suffix in capitals", "Box.MIVOSCENE", false, true, 0},
        {"native suffix, reader asked", "Box.MIVOSCENE", true, true, 1},
        {"no suffix", "Box", false, false, 0},
        {"no suffix, reader asked", "Box", true, false, 0},
        {"unregistered suffix", "Box.obj", true, false, 0},
        {"only the last suffix counts", "Box.testfmt.obj", false, false, 0},
        {"second extension of a format", "models/good.TFM", false, true, 0},
        {"first matching reader accepts", "models/good.testfmt", true, true, 1},
        {"every matching reader refuses", "models/bad.testfmt", true, false, 2},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts the counts again, so that readersMade holds for this row alone.
        RegisterTestFormats();
        EXPECT_EQ(registry.IsSupported(row.fileName, row.askLoader), row.supported);
        EXPECT_EQ(TestSceneReader::counts.made + TestFormatReader::counts.made, row.readersMade);
        EXPECT_EQ(AliveTestObjects(), 0);
    }
}

// IsSupported and CreateLoader must describe the file to a reader in the same way, so one set of
// expectations serves both.
TEST_F(ModelRegistriesTest, ReadersAreAskedWithAProbeContextOfTheFile)
{
    ModelLoadersRegistry registry(&m_factory);
    registry.RegisterLoader({"models.loading.testfmt", "Test Files", {"testfmt"}});
    const QString fileName = "models/good.testfmt";
    // The name is relative, but the folder is expected as an absolute path with the system's own
    // separators.
    const QString folder = QDir::toNativeSeparators(QDir::current().absoluteFilePath("models"));

    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "CreateLoader" : "IsSupported");
        // Cleared so that the second pass can't succeed with the context left by the first.
        TestFormatReader::lastContext = {};
        if (create)
            delete registry.CreateLoader(fileName);
        else
            ASSERT_TRUE(registry.IsSupported(fileName, true));

        const sModelLoadingContext& context = TestFormatReader::lastContext;
        EXPECT_EQ(context.fileName.toStdString(), fileName.toStdString());
        EXPECT_EQ(context.folder.toStdString(), folder.toStdString());
        EXPECT_TRUE(context.replaceScene);
        EXPECT_FALSE(context.reportProgress);
        EXPECT_EQ(context.version, 0xFFFF);
    }
}

// CreateLoader doesn't compare suffixes but asks the readers in turn. For "good.testfmt" the
// native reader refuses and the plug-in reader accepts, so two are made; for "good.mivoScene" with
// the plug-in reader first, one is enough.
TEST_F(ModelRegistriesTest, CreateLoaderGivesTheFirstAcceptingReaderInRegistrationOrder)
{
    const sModelFormatInfo scene = SceneReaderFormat();
    // The plug-in reader lists another extension: only its answer counts.
    const sModelFormatInfo plugin = {"models.loading.testfmt", "Test Files", {"xyz"}};
    struct sCase
    {
        const char* name;
        std::vector<sModelFormatInfo> formats;
        const char* fileName;
        const char* expected; // the reader's class, or the error
        int readersMade;
    };
    // The rows keep a pointer into this string, so it has to live as long as the table.
    const std::string unknown = "UnsupportedFormatException: The format is unknown, can't find a parser for it.";
    const sCase cases[] = {
        {"plug-in reader after the native one", {scene, plugin}, "good.testfmt", "TestFormatReader", 2},
        {"earlier reader wins when both accept", {plugin, scene}, "good.mivoScene", "TestFormatReader", 1},
        {"later reader when the first refuses", {plugin, scene}, "bad.MIVOSCENE", "TestSceneReader", 2},
        {"no reader accepts", {scene, plugin}, "bad.obj", unknown.c_str(), 2},
        {"no reader registered", {}, "good.mivoScene", unknown.c_str(), 0},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        RegisterTestFormats();
        ModelLoadersRegistry registry(&m_factory);
        for (const sModelFormatInfo& format : row.formats)
            registry.RegisterLoader(format);

        std::string result;
        const std::string error = ErrorOf([&] {
            // Owns the chosen reader and deletes it when the lambda ends, so the count inside must
            // be one and the count after the test zero.
            std::unique_ptr<IModelLoader> reader(registry.CreateLoader(row.fileName));
            EXPECT_EQ(AliveTestObjects(), 1) << "the refusing readers are deleted";
            result = ClassOf(reader.get());
        });
        // The result stays empty when CreateLoader throws, and then the error text is compared
        // instead. One column can so hold either a class name or an error.
        EXPECT_EQ(result.empty() ? error : result, row.expected);
        EXPECT_EQ(TestSceneReader::counts.made + TestFormatReader::counts.made, row.readersMade);
    }
}

// Writers are chosen by suffix alone, list by list and in any letter case. "Scene.dae.bak" finds
// none, because its last suffix is "bak".
TEST_F(ModelRegistriesTest, CreateSaverFindsTheFirstWriterForTheSuffix)
{
    ModelSaversRegistry registry(&m_factory);
    registry.RegisterSaver(SceneWriterFormat(), ModelSaversRegistry::SceneFormats);
    // List 0 is searched first, so this writer's "mivoScene" is never chosen.
    registry.RegisterSaver({"models.saving.dae", "Collada", {"dae", "mivoScene"}},
                           ModelSaversRegistry::GeometryExportFormats);

    struct sCase
    {
        const char* name;
        const char* fileName;
        const char* expected; // the writer's class, or nullptr when no writer is found
    };
    const sCase cases[] = {
        {"native suffix in capitals", "Box.MIVOSCENE", "TestSceneWriter"},
        {"export format of list 1", "Scene.dae", "TestDaeWriter"},
        {"suffix in another case", "/data/Scene.DAE", "TestDaeWriter"},
        {"no suffix", "Scene", nullptr},
        {"unregistered suffix", "Scene.obj", nullptr},
        {"only the last suffix counts", "Scene.dae.bak", nullptr},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Must agree with CreateSaver below: a supported name gets a writer and any other name an
        // exception.
        EXPECT_EQ(registry.IsSupported(row.fileName), row.expected != nullptr);

        std::string result;
        const std::string error = ErrorOf([&] {
            std::unique_ptr<IModelSaver> writer(registry.CreateSaver(row.fileName));
            result = ClassOf(writer.get());
        });
        EXPECT_EQ(result.empty() ? error : result,
                  row.expected ? row.expected
                               : "UnsupportedFormatException: The format is unknown, can't find a saver for it.");
    }
}

// Registering doesn't check an id, so a wrong one shows up when an object is made for a file. An
// id without a class fails in the factory. One with an unsuitable class fails at the cast, when
// the object already exists and has to be deleted.
TEST_F(ModelRegistriesTest, IdOfTheWrongClassOrOfNoClassThrowsAndLeaksNothing)
{
    struct sCase
    {
        const char* name;
        const char* id;
        bool asLoader; // registered with the loader registry, else with the saver registry
        const char* expected;
    };
    // The messages quote the id as registered, so 'Models.Saving.Dae' keeps its capitals.
    const sCase cases[] = {
        {"plain object as reader", "models.loading.plain", true,
         "CastException: Can't cast model loader object (id = 'models.loading.plain') to IModelLoader interface"},
        {"writer as reader", "Models.Saving.Dae", true,
         "CastException: Can't cast model loader object (id = 'Models.Saving.Dae') to IModelLoader interface"},
        {"plain object as writer", "models.saving.plain", false,
         "CastException: Can't cast model saver object (id = 'models.saving.plain') to IModelSaver interface"},
        {"reader as writer", "models.loading.testfmt", false,
         "CastException: Can't cast model saver object (id = 'models.loading.testfmt') to IModelSaver interface"},
        {"unknown reader id", "models.loading.nothing", true,
         "FactoryException: Can't create object of type models.loading.nothing"},
        {"unknown writer id", "models.saving.nothing", false,
         "FactoryException: Can't create object of type models.saving.nothing"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.asLoader) {
            ModelLoadersRegistry loaders(&m_factory);
            loaders.RegisterLoader({row.id, "Wrong", {"box"}});
            // The second argument matters: without asking a reader the suffix "box" would be
            // enough, no object would be made and nothing would be thrown.
            EXPECT_EQ(ErrorOf([&] { loaders.IsSupported("Scene.box", true); }), row.expected);
            // The delete frees the reader if one is returned after all, so a failure here isn't
            // reported as a leak as well.
            EXPECT_EQ(ErrorOf([&] { delete loaders.CreateLoader("Scene.box"); }), row.expected);
        } else {
            ModelSaversRegistry savers(&m_factory);
            savers.RegisterSaver({row.id, "Wrong", {"box"}}, ModelSaversRegistry::GeometryExportFormats);
            EXPECT_EQ(ErrorOf([&] { delete savers.CreateSaver("Scene.box"); }), row.expected);
        }
        // Checked for each row, so a leak is reported under the name of the row that caused it.
        EXPECT_EQ(AliveTestObjects(), 0);
    }
}

// The reader throws while it is being asked, after the registry has made it, so the registry has
// to delete it on the way out. The error must still reach the caller unchanged.
TEST_F(ModelRegistriesTest, ReaderThatThrowsWhenAskedIsDeleted)
{
    ModelLoadersRegistry registry(&m_factory);
    registry.RegisterLoader({"models.loading.throwing", "Broken", {"broken"}});
    const std::string expected = "Exception: Error loading 'Box.broken': broken";

    EXPECT_EQ(ErrorOf([&] { registry.IsSupported("Box.broken", true); }), expected);
    EXPECT_EQ(ErrorOf([&] { delete registry.CreateLoader("Box.broken"); }), expected);
    // One from each call above; the counts are not started again between them.
    EXPECT_EQ(ThrowingReader::counts.made, 2);
    EXPECT_EQ(ThrowingReader::counts.alive, 0);
}

// The order has to be kept because readers are asked, and writers searched, in the order of
// registration. Equal ids are neither merged nor sorted: "b", "a", "b" comes back just so.
TEST_F(ModelRegistriesTest, RegistrationKeepsOrderAndDuplicatesInItsList)
{
    // Joins the ids into one text, so that order and duplicates show in a single comparison.
    auto idsOf = [](const QList<sModelFormatInfo>& formats) {
        QStringList ids;
        for (const sModelFormatInfo& format : formats)
            ids << format.id;
        return ids.join(' ').toStdString();
    };
    ModelLoadersRegistry loaders(&m_factory);
    loaders.RegisterLoader({"b", "", {}});
    loaders.RegisterLoader({"a", "", {}});
    loaders.RegisterLoader({"b", "", {}});
    ModelSaversRegistry savers(&m_factory);
    savers.RegisterSaver({"scene", "", {}}, ModelSaversRegistry::SceneFormats);
    savers.RegisterSaver({"dae", "", {}}, ModelSaversRegistry::GeometryExportFormats);
    savers.RegisterSaver({"dae", "", {}}, ModelSaversRegistry::GeometryExportFormats);
    // Lists 0 and 1 take writers, but 2 doesn't. The call is ignored without an error, so list 2
    // reads as empty and the suffix "x" stays unsupported.
    savers.RegisterSaver({"nowhere", "", {"x"}}, 2);

    EXPECT_EQ(idsOf(loaders.GetLoaders()), "b a b");
    EXPECT_EQ(idsOf(savers.GetSavers(0)), "scene");
    EXPECT_EQ(idsOf(savers.GetSavers(1)), "dae dae");
    EXPECT_EQ(idsOf(savers.GetSavers(2)), "");
    EXPECT_FALSE(savers.IsSupported("Box.x"));
}
