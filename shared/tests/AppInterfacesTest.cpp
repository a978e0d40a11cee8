/*
 * Pins down what the application's interfaces and records promise to the code built on them:
 * interface ids, meta-objects, signal signatures, who may delete an object, default values, field
 * order and enumeration values. Rules that hold for many types are tables walked in a loop, where
 * SCOPED_TRACE names the row that failed. The two connection tests share ConnectionRows, which
 * pairs a signal of the fakes in Senders with the text a SignalRecorder must hold afterwards. One
 * test keeps the recorder on the calling thread, the other moves it to a ReceiverThread, where
 * delivery also depends on the meta-types checked further down.
 */
#include "FakeAppInterfaces.h"

#include "IEditNormals.h"
#include "IImageLoader.h"
#include "IIndexOfRefraction.h"
#include "ILog.h"
#include "IMaterialCreator.h"
#include "IMaterialLayer.h"
#include "IModelLoaderProgress.h"
#include "IModelLoaderProgressCallback.h"
#include "IModelSaversRegistry.h"
#include "IObjectsFactory.h"
#include "IOrderTriangles.h"
#include "IPivotParameters.h"
#include "IPolygonReduction.h"
#include "ITexture.h"
#include "IUVMapping.h"

#include <QMetaMethod>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

namespace {

// Lists the methods a class declares itself: methodOffset skips those inherited from its bases,
// such as QObject's destroyed. Anything that is not a signal gets a suffix, so a slot or invokable
// method added to an interface makes the comparison with the expected list fail.
QStringList OwnSignals(const QMetaObject& metaObject)
{
    QStringList signatures;
    for (int i = metaObject.methodOffset(); i < metaObject.methodCount(); ++i) {
        const QMetaMethod method = metaObject.method(i);
        signatures << QString::fromLatin1(method.methodSignature()) +
                          (method.methodType() == QMetaMethod::Signal ? "" : " (not a signal)");
    }
    return signatures;
}

} // namespace

// qobject_interface_iid gives null for a type that was not declared to Qt as an interface with an
// id. The rows expecting nullptr therefore fail as soon as somebody adds such a declaration.
TEST(AppInterfaces, OnlyTheFiveInterfaceIdsExist)
{
    struct Row
    {
        const char* name;
        const char* id;
        const char* expected;
    };
    const Row rows[] = {
        {"ICoreRenderer", qobject_interface_iid<ICoreRenderer*>(), "com.mivo3.ICoreRenderer"},
        {"IModelLoaderSteps", qobject_interface_iid<IModelLoaderSteps*>(), "com.mivo3.IModelLoaderSteps"},
        {"IModelLoaderProgress", qobject_interface_iid<IModelLoaderProgress*>(), "com.mivo3.IModelLoaderProgress"},
        {"IApplicationContext", qobject_interface_iid<IApplicationContext*>(), "com.mivo3.IApplicationContext"},
        {"IPlugin", qobject_interface_iid<IPlugin*>(), "com.mivo3.IPlugin"},
        {"IImage", qobject_interface_iid<IImage*>(), nullptr},
        {"IImageLoader", qobject_interface_iid<IImageLoader*>(), nullptr},
        {"IImageSaver", qobject_interface_iid<IImageSaver*>(), nullptr},
        {"IImageManager", qobject_interface_iid<IImageManager*>(), nullptr},
        {"IImageManagerExtended", qobject_interface_iid<IImageManagerExtended*>(), nullptr},
        {"IMaterial", qobject_interface_iid<IMaterial*>(), nullptr},
        {"IMaterialLayer", qobject_interface_iid<IMaterialLayer*>(), nullptr},
        {"IMaterialManager", qobject_interface_iid<IMaterialManager*>(), nullptr},
        {"ITexture", qobject_interface_iid<ITexture*>(), nullptr},
        {"IIndexOfRefraction", qobject_interface_iid<IIndexOfRefraction*>(), nullptr},
        {"IMaterialCreator", qobject_interface_iid<IMaterialCreator*>(), nullptr},
        {"ILog", qobject_interface_iid<ILog*>(), nullptr},
        {"ISettings", qobject_interface_iid<ISettings*>(), nullptr},
        {"IObjectsFactory", qobject_interface_iid<IObjectsFactory*>(), nullptr},
        {"ICoreInstance", qobject_interface_iid<ICoreInstance*>(), nullptr},
        {"IModelLoader", qobject_interface_iid<IModelLoader*>(), nullptr},
        {"IModelLoaderProgressCallback", qobject_interface_iid<IModelLoaderProgressCallback*>(), nullptr},
        {"IModelSaver", qobject_interface_iid<IModelSaver*>(), nullptr},
        {"IModelLoadersRegistry", qobject_interface_iid<IModelLoadersRegistry*>(), nullptr},
        {"IModelSaversRegistry", qobject_interface_iid<IModelSaversRegistry*>(), nullptr},
        {"IUVMapping", qobject_interface_iid<IUVMapping*>(), nullptr},
        {"IEditNormals", qobject_interface_iid<IEditNormals*>(), nullptr},
        {"IPivotParameters", qobject_interface_iid<IPivotParameters*>(), nullptr},
        {"IOrderTriangles", qobject_interface_iid<IOrderTriangles*>(), nullptr},
        {"IPolygonReduction", qobject_interface_iid<IPolygonReduction*>(), nullptr},
        {"ILightmap", qobject_interface_iid<ILightmap*>(), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Wrapped in QByteArray so that the characters are compared and not the addresses; a null
        // pointer becomes an empty array, which makes null a legal value on both sides.
        EXPECT_EQ(QByteArray(row.id), QByteArray(row.expected));
    }
}

// Two ways of casting meet in this test: IModelLoaderSteps is found by its id string, IModelLoader
// through the chain of meta-objects. An interface the reader does not implement has to give null
// in spite of the related name.
TEST(AppInterfaces, StepwiseReaderAnswersItsStepsIdOnly)
{
    FakeSceneReader reader;
    QObject* object = &reader;
    IModelLoaderSteps* steps = &reader;

    EXPECT_EQ(qobject_cast<IModelLoaderSteps*>(object), steps);
    // qt_metacast returns a void pointer, so the comparison holds only if it already points at the
    // steps part of the reader.
    EXPECT_EQ(reader.qt_metacast("com.mivo3.IModelLoaderSteps"), steps);
    EXPECT_EQ(qobject_cast<IModelLoaderProgress*>(object), nullptr);
    EXPECT_EQ(qobject_cast<IModelLoader*>(object), &reader);
    // The code moc generates checks for a null name before it compares strings.
    EXPECT_EQ(reader.qt_metacast(nullptr), nullptr);
}

// A cast to a second base has to move the pointer. Since qt_metacast returns void*, the compiler
// cannot correct a wrong address later, and calls through it would use the wrong virtual table;
// hence the comparisons with the address of the context part.
TEST(AppInterfaces, ApplicationAnswersTheContextIdWithItsContextPart)
{
    FakeApplication application;
    QObject* object = &application;
    IApplicationContext* context = &application;
    // The context is a second base, so its part lies at another address than the object.
    ASSERT_NE(static_cast<void*>(context), static_cast<void*>(object));

    EXPECT_EQ(object->qt_metacast("com.mivo3.IApplicationContext"), context);
    EXPECT_EQ(qobject_cast<IApplicationContext*>(object), context);
    // moc also answers to the plain class name of a further base, next to the id, and must give
    // the same adjusted address.
    EXPECT_EQ(object->qt_metacast("IApplicationContext"), context);
    EXPECT_EQ(qobject_cast<IPlugin*>(object), nullptr);
}

// The same rule as for the application's context: the id leads to the renderer part of the object,
// while the id of an interface it does not implement leads to null.
TEST(AppInterfaces, RendererAnswersItsIdThroughItsSecondBase)
{
    FakeRenderer renderer;
    QObject* object = &renderer;
    ICoreRenderer* coreRenderer = &renderer;

    EXPECT_EQ(object->qt_metacast("com.mivo3.ICoreRenderer"), coreRenderer);
    EXPECT_EQ(qobject_cast<ICoreRenderer*>(object), coreRenderer);
    EXPECT_EQ(qobject_cast<IApplicationContext*>(object), nullptr);
}

TEST(AppInterfaces, PluginRootAnswersThePluginId)
{
    FakePlugin plugin;
    QObject* object = &plugin;
    EXPECT_EQ(qobject_cast<IPlugin*>(object), &plugin);

    // A plain QObject implements no interface, so the cast must fail instead of handing back the
    // object unchecked.
    QObject other;
    EXPECT_EQ(qobject_cast<IPlugin*>(&other), nullptr);
}

// The two savers have no interface id, so qobject_cast walks their meta-objects. Crossing the two
// kinds must give null, although both are QObjects.
TEST(AppInterfaces, WritersCastThroughTheirMetaObjects)
{
    FakeModelSaver modelSaver;
    FakeImageSaver imageSaver;
    QObject* modelObject = &modelSaver;
    QObject* imageObject = &imageSaver;

    EXPECT_EQ(qobject_cast<IModelSaver*>(modelObject), &modelSaver);
    EXPECT_EQ(qobject_cast<IImageSaver*>(modelObject), nullptr);
    EXPECT_EQ(qobject_cast<IImageSaver*>(imageObject), &imageSaver);
    EXPECT_EQ(qobject_cast<IModelSaver*>(imageObject), nullptr);
    // The direct superclass is compared: a class with its own Q_OBJECT put between the fake and
    // the interface would change it.
    EXPECT_EQ(modelSaver.metaObject()->superClass(), &IModelSaver::staticMetaObject);
    EXPECT_EQ(imageSaver.metaObject()->superClass(), &IImageSaver::staticMetaObject);
}

// QObject itself cannot be copied, so a saver's copy constructor has to start a new QObject base.
// Parent, object name and thread belong to the object's identity and must not come along with the
// copy.
TEST(AppInterfaces, CopiedModelSaverIsAFreshParentlessObject)
{
    QObject owner;
    // Declared after owner and so destroyed before it, which takes it out of the owner's children.
    // In the other order owner would delete an object that lives on the stack.
    FakeModelSaver original;
    original.setParent(&owner);
    original.setObjectName("writer");

    const FakeModelSaver copy(original);

    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_TRUE(copy.objectName().isEmpty());
    EXPECT_EQ(copy.thread(), QThread::currentThread());
    // Copying must leave the source where it was in the object tree.
    EXPECT_EQ(original.parent(), &owner);
}

// Connections made by text depend on the names and signatures in the meta-object, so a renamed
// signal or a changed parameter breaks them without a compile error. This table makes such a
// change visible.
TEST(AppInterfaces, MetaObjectsAreNamedAfterTheInterfaceAndDeclareSignalsOnly)
{
    struct Row
    {
        const char* name;
        const QMetaObject& metaObject;
        // In Qt's normalised form: no needless spaces, and a parameter taken by const reference
        // appears as the plain type. The order is that of declaration, and the lists are compared
        // with it.
        QStringList signatures;
    };
    // clang-format off
    const Row rows[] = {
        {"IImage", IImage::staticMetaObject, {}},
        {"IImageLoader", IImageLoader::staticMetaObject, {}},
        {"IImageSaver", IImageSaver::staticMetaObject, {}},
        {"IImageManager", IImageManager::staticMetaObject,
         {"beforeImageUpdate(QString)", "imageUpdated(const IImage*)", "afterImageUpdate(QString)"}},
        {"IMaterial", IMaterial::staticMetaObject, {"changed()"}},
        {"IMaterialLayer", IMaterialLayer::staticMetaObject, {"changed()"}},
        {"IMaterialManager", IMaterialManager::staticMetaObject,
         {"materialsListChanged()", "materialChanged(const IMaterial*,int)"}},
        {"ITexture", ITexture::staticMetaObject, {"previewChanged()"}},
        {"ICoreInstance", ICoreInstance::staticMetaObject,
         {"beginProgress(QString)", "updateProgress(float)", "endProgress()", "sceneLoadingDone()",
          "sceneSavingDone()", "sceneLoadingError(QString)", "sceneSavingError(QString)", "exportProgress(float)"}},
        {"ISettings", ISettings::staticMetaObject, {"valueChanged(QString,QVariant)"}},
        {"IModelLoader", IModelLoader::staticMetaObject, {}},
        {"IModelSaver", IModelSaver::staticMetaObject, {"updateProgress(float)"}},
        {"IPlugin", IPlugin::staticMetaObject, {}},
        {"ILightmap", ILightmap::staticMetaObject, {"progress(int,float)", "ready()", "failed(QStringList)"}},
        {"IPolygonReduction", IPolygonReduction::staticMetaObject, {"ready()"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.metaObject.className(), row.name);
        // QObject has to be the direct base, so that the offsets used below count QObject's
        // members and nothing else.
        EXPECT_EQ(row.metaObject.superClass(), &QObject::staticMetaObject);
        EXPECT_EQ(OwnSignals(row.metaObject), row.signatures);
        // A count includes inherited members and the offset is where the class's own begin, so
        // equal numbers mean that it adds none. For properties both are 1 here, for QObject's
        // objectName.
        EXPECT_EQ(row.metaObject.propertyCount(), row.metaObject.propertyOffset());
        EXPECT_EQ(row.metaObject.enumeratorCount(), row.metaObject.enumeratorOffset());
        EXPECT_EQ(row.metaObject.classInfoCount(), row.metaObject.classInfoOffset());
    }

    // The extended image manager adds no meta-object: its implementations derive from IImageManager's directly.
    FakeImageManager manager;
    EXPECT_EQ(manager.metaObject()->superClass(), &IImageManager::staticMetaObject);
}

// std::is_destructible_v is judged from outside the class, so a destructor that is not public
// gives false, and a delete through that interface does not compile. The rows expecting false are
// the types a holder of the pointer may use but not delete.
TEST(AppInterfaces, OnlyTheOwnerDeletesWhatItOwns)
{
    struct Row
    {
        const char* name;
        // Worked out by the compiler; it is kept in a table, not in a static_assert, so that one
        // run reports each differing row by name.
        bool deletableByHolder;
        bool expected;
    };
    const Row rows[] = {
        {"IImage", std::is_destructible_v<IImage>, true},
        {"IImageLoader", std::is_destructible_v<IImageLoader>, true},
        {"IImageSaver", std::is_destructible_v<IImageSaver>, true},
        {"ICoreInstance", std::is_destructible_v<ICoreInstance>, true},
        {"IModelLoader", std::is_destructible_v<IModelLoader>, true},
        {"IModelSaver", std::is_destructible_v<IModelSaver>, true},
        {"IPlugin", std::is_destructible_v<IPlugin>, true},
        {"ILightmap", std::is_destructible_v<ILightmap>, true},
        {"IPolygonReduction", std::is_destructible_v<IPolygonReduction>, true},
        {"ICoreRenderer", std::is_destructible_v<ICoreRenderer>, true},
        {"IApplicationContext", std::is_destructible_v<IApplicationContext>, true},
        {"IModelLoaderSteps", std::is_destructible_v<IModelLoaderSteps>, true},
        {"IUVMapping", std::is_destructible_v<IUVMapping>, true},
        {"IMaterial", std::is_destructible_v<IMaterial>, false},
        {"IMaterialLayer", std::is_destructible_v<IMaterialLayer>, false},
        {"IMaterialManager", std::is_destructible_v<IMaterialManager>, false},
        {"ITexture", std::is_destructible_v<ITexture>, false},
        {"IImageManager", std::is_destructible_v<IImageManager>, false},
        {"ISettings", std::is_destructible_v<ISettings>, false},
        {"IModelLoadersRegistry", std::is_destructible_v<IModelLoadersRegistry>, false},
        {"IModelSaversRegistry", std::is_destructible_v<IModelSaversRegistry>, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.deletableByHolder, row.expected);
    }
}

// Covers the copy constructor and the assignment operator separately, since either can be lost or
// changed without the other.
TEST(AppInterfaces, RegistryImplementationsCopyLikeValues)
{
    FakeLoadersRegistry original;
    original.RegisterLoader({"models.loading.mivoScene", "Mivo Scene Files", {"mivoScene"}});

    FakeLoadersRegistry copy(original);
    FakeLoadersRegistry assigned;
    assigned = original;

    for (FakeLoadersRegistry* registry : {&copy, &assigned}) {
        // An assertion that ends the test, because front() on an empty list is undefined.
        ASSERT_EQ(registry->GetLoaders().size(), 1);
        EXPECT_EQ(registry->GetLoaders().front().id, "models.loading.mivoScene");
    }
}

namespace {

// Senders for the connection tests, with one signal of each interface that carries arguments.
struct Senders
{
    // The recorder writes a material or image argument as its object name, so these names return
    // in the expected texts "material Brass 172" and "image wood.png".
    Senders()
    {
        material.setObjectName("Brass");
        image.setObjectName("wood.png");
    }

    FakeCoreInstance core;
    FakeModelSaver modelSaver;
    FakeMaterialManager materials;
    FakeMaterial material;
    FakeImageManager images;
    FakeImage image;
    FakeSettings settings;
    FakeLightmap lightmap;
};

// One signal and slot pair together with the way to fire it and the result to expect. The row does
// not own its sender; the Senders object it was built from must outlive it.
struct ConnectionRow
{
    const char* name;
    QObject* sender;
    // Made by SIGNAL and SLOT, which turn the signature into text that Qt looks up at run time.
    const char* signal;
    const char* slot;
    // A closure, because the signals take different arguments and the loops need one form of call
    // for them.
    std::function<void()> emitSignal;
    // What the recorder holds after the call: the kind of slot that ran and then its arguments, as
    // in "stage 2 0.75".
    QString expectedCall;
};

// Builds the table anew for a test. The closures capture the senders by reference and the rows
// hold their addresses, so s must stay alive while the rows are used. Some signatures are written
// with spaces, as in "const IMaterial *, int", which connect has to normalise before they match.
// The fractions, such as 0.25 and 0.75, are exact in a float, so their text has no rounding tail.
std::vector<ConnectionRow> ConnectionRows(Senders& s)
{
    // clang-format off
    return {
        {"sceneLoadingError", &s.core, SIGNAL(sceneLoadingError(QString)), SLOT(onText(QString)),
         [&s] { emit s.core.sceneLoadingError("Broken chunk"); }, "text Broken chunk"},
        {"coreUpdateProgress", &s.core, SIGNAL(updateProgress(float)), SLOT(onProgress(float)),
         [&s] { emit s.core.updateProgress(0.25f); }, "progress 0.25"},
        {"saverUpdateProgress", &s.modelSaver, SIGNAL(updateProgress(float)), SLOT(onProgress(float)),
         [&s] { emit s.modelSaver.updateProgress(0.5f); }, "progress 0.5"},
        {"materialChanged", &s.materials, SIGNAL(materialChanged(const IMaterial *, int)),
         SLOT(onMaterial(const IMaterial *, int)), [&s] { emit s.materials.materialChanged(&s.material, 172); },
         "material Brass 172"},
        {"imageUpdated", &s.images, SIGNAL(imageUpdated(const IImage *)), SLOT(onImage(const IImage *)),
         [&s] { emit s.images.imageUpdated(&s.image); }, "image wood.png"},
        {"valueChanged", &s.settings, SIGNAL(valueChanged(QString,QVariant)), SLOT(onValue(QString,QVariant)),
         [&s] { emit s.settings.valueChanged("mcpPort", 3334); }, "value mcpPort=3334"},
        {"lightmapProgress", &s.lightmap, SIGNAL(progress(int,float)), SLOT(onStageProgress(int,float)),
         [&s] { emit s.lightmap.progress(2, 0.75f); }, "stage 2 0.75"},
        {"lightmapFailed", &s.lightmap, SIGNAL(failed(QStringList)), SLOT(onMessages(QStringList)),
         [&s] { emit s.lightmap.failed({"Chair", "Table"}); }, "messages Chair,Table"},
    };
    // clang-format on
}

// A receiver thread that is stopped before the receiver it hosts goes away.
class ReceiverThread
{
public:
    explicit ReceiverThread(QObject* receiver)
    {
        // moveToThread has to be called from the thread the receiver lives in and refuses an
        // object with a parent. It comes before start, so the receiver already belongs to the new
        // thread when its event loop begins.
        receiver->moveToThread(&m_thread);
        m_thread.start();
    }
    ~ReceiverThread()
    {
        // quit only asks the event loop to end; wait blocks until the thread has finished.
        // Destroying a QThread that still runs aborts the program, and the receiver may go away
        // only when no slot of it can be running.
        m_thread.quit();
        m_thread.wait();
    }
    QThread* Get() { return &m_thread; }

private:
    QThread m_thread;
};

} // namespace

// With sender and receiver on one thread the default connection calls the slot inside the
// emission, so the result can be checked on the next line without an event loop.
TEST(AppInterfaces, SignalsConnectedByTextReachSlotsDirectly)
{
    Senders senders;
    for (const ConnectionRow& row : ConnectionRows(senders)) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row: its destruction also ends the connection, so rows that
        // share a sender do not reach an earlier recorder.
        SignalRecorder recorder;
        // A signature that does not match is no compile error here; connect returns a false
        // connection, and going on would only report an empty recording.
        ASSERT_TRUE(QObject::connect(row.sender, row.signal, &recorder, row.slot));

        row.emitSignal();

        EXPECT_EQ(recorder.m_sCall, row.expectedCall);
        EXPECT_EQ(recorder.m_pThread, QThread::currentThread());
    }
}

// The default connection chooses at the emission: the recorder lives on another thread, so the
// call is queued there. Its arguments are copied through Qt's meta-types, which is why the pointer
// types in the signals have to be registered.
TEST(AppInterfaces, SignalsConnectedByTextReachSlotsQueuedAcrossThreads)
{
    Senders senders;
    for (const ConnectionRow& row : ConnectionRows(senders)) {
        SCOPED_TRACE(row.name);
        SignalRecorder recorder;
        // Declared after the recorder and so destroyed before it: the thread has stopped by the
        // time the recorder goes.
        ReceiverThread thread(&recorder);
        ASSERT_TRUE(QObject::connect(row.sender, row.signal, &recorder, row.slot));

        row.emitSignal();
        // Queued calls run in order: once this blocking call returns, the signal's call has run too.
        const auto nothing = [] {};
        QMetaObject::invokeMethod(&recorder, nothing, Qt::BlockingQueuedConnection);

        // Read without a lock: the blocking call above returned after the slot had finished, and
        // nothing else is queued for the recorder.
        EXPECT_EQ(recorder.m_sCall, row.expectedCall);
        EXPECT_EQ(recorder.m_pThread, thread.Get());
    }
}

TEST(AppInterfaces, SignalArgumentTypesAreRegisteredByShared)
{
    // Nothing in this test program registers them: Shared does when the application object starts.
    for (const char* name : {"IMaterial*", "const IMaterial*", "IImage*", "const IImage*"}) {
        SCOPED_TRACE(name);
        // Looking a type up by name registers nothing, so it shows what was there before. These
        // checks precede qMetaTypeId below, which registers a type at its first use and would hide
        // a missing registration.
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType));
    }

    const QMetaObject& managerMeta = IMaterialManager::staticMetaObject;
    const QMetaMethod materialChanged =
        managerMeta.method(managerMeta.indexOfSignal("materialChanged(const IMaterial*,int)"));
    // The type named in the signal's signature and the C++ type must have the same id, or a queued
    // argument would not be recognised as that type.
    EXPECT_EQ(materialChanged.parameterType(0), qMetaTypeId<const IMaterial*>());

    FakeMaterial material;
    // The cast decides the type stored in the variant: without it fromValue would deduce
    // FakeMaterial* and not the const interface pointer asked for below.
    const QVariant variant = QVariant::fromValue(static_cast<const IMaterial*>(&material));
    EXPECT_EQ(variant.value<const IMaterial*>(), &material);
}

// Code that fills in only some fields relies on the rest, so a changed default changes behaviour
// without touching any caller.
TEST(AppRecords, DefaultsAreTheStartingValues)
{
    const sModelLoadingContext loading;
    EXPECT_TRUE(loading.fileName.isEmpty());
    EXPECT_TRUE(loading.folder.isEmpty());
    EXPECT_TRUE(loading.replaceScene);
    EXPECT_FALSE(loading.reportProgress);
    // The largest value a quint16 can hold.
    EXPECT_EQ(loading.version, 0xFFFF);

    const sModelSavingContext saving;
    EXPECT_TRUE(saving.resources.isEmpty());
    EXPECT_TRUE(saving.saveThumbnails);
    EXPECT_FALSE(saving.reportProgress);

    // As the export window starts.
    const sExportOptions options;
    EXPECT_TRUE(options.name.isEmpty());
    EXPECT_FALSE(options.exportForServer);
    EXPECT_FALSE(options.createZip);
    EXPECT_TRUE(options.supportHiDpi);
    EXPECT_EQ(options.maxTextureSize, 2048);
    EXPECT_EQ(options.textureSizeShift, 0);
    EXPECT_EQ(options.jpegQuality, 90);
    EXPECT_TRUE(options.textureWhiteList.isEmpty());

    // What a failed glTF export returns.
    const sExportDataGLB empty;
    EXPECT_TRUE(empty.glb.isEmpty() && empty.gltfJson.isEmpty() && empty.bin.isEmpty() && empty.preview.isEmpty());
    EXPECT_EQ(empty.textureBytes, 0);
    EXPECT_EQ(empty.geometryBytes, 0);
}

TEST(AppRecords, FieldsAreInTheirFixedOrder)
{
    // Brace initialisation follows declaration order, so a field out of place gives another value here.
    const sImageLoaderInfo loader{"image/bmp", "BMP files", {"bmp"}};
    EXPECT_EQ(loader.mimeType, "image/bmp");
    EXPECT_EQ(loader.description, "BMP files");
    EXPECT_EQ(loader.extensions, QStringList{"bmp"});

    const sImageSaverInfo saver{"image/x-exr", "EXR files", "exr", IImage::Float};
    EXPECT_EQ(saver.mimeType, "image/x-exr");
    EXPECT_EQ(saver.description, "EXR files");
    EXPECT_EQ(saver.extension, "exr");
    EXPECT_EQ(saver.dataType, IImage::Float);

    // The three numbers differ, so a swap among them shows below; supportHiDpi is false, against
    // its default of true, so it cannot pass by being left unset.
    const sExportOptions options{"scene", true, true, false, 4096, 1, 75, {"wood.png"}};
    EXPECT_EQ(options.name, "scene");
    EXPECT_TRUE(options.exportForServer && options.createZip);
    EXPECT_FALSE(options.supportHiDpi);
    EXPECT_EQ(options.maxTextureSize, 4096);
    EXPECT_EQ(options.textureSizeShift, 1);
    EXPECT_EQ(options.jpegQuality, 75);
    EXPECT_EQ(options.textureWhiteList, QStringList{"wood.png"});

    const sExportDataGLB glb{"glb", "json", "bin", "jpeg", 12, 34};
    // Each text is distinct and the two sizes differ, 12 and 34, so exchanging two fields of the
    // same type is noticed.
    EXPECT_EQ(glb.glb, "glb");
    EXPECT_EQ(glb.gltfJson, "json");
    EXPECT_EQ(glb.bin, "bin");
    EXPECT_EQ(glb.preview, "jpeg");
    EXPECT_EQ(glb.textureBytes, 12);
    EXPECT_EQ(glb.geometryBytes, 34);

    // Both flags are the opposite of their defaults and of each other, so neither a swap nor a
    // skipped field goes unnoticed.
    const sModelLoadingContext loading{"/scenes/a.mivoScene", "/scenes", false, true, 0x0102};
    EXPECT_EQ(loading.fileName, "/scenes/a.mivoScene");
    EXPECT_EQ(loading.folder, "/scenes");
    EXPECT_FALSE(loading.replaceScene);
    EXPECT_TRUE(loading.reportProgress);
    EXPECT_EQ(loading.version, 0x0102);

    // The value check above would also pass with a wider integer; this fixes the type itself and
    // stops the build when it changes.
    static_assert(std::is_same_v<decltype(sModelLoadingContext::version), quint16>);
    // The saver lists are numbered by an unsigned 8-bit value.
    static_assert(std::is_same_v<decltype(&IModelSaversRegistry::GetSavers),
                                 const QList<sModelFormatInfo>& (IModelSaversRegistry::*)(quint8)>);
    // Comparing the whole member pointer type covers the return type, the parameters and their
    // order, not just whether a call compiles.
    static_assert(std::is_same_v<decltype(&IModelSaversRegistry::RegisterSaver),
                                 void (IModelSaversRegistry::*)(const sModelFormatInfo&, quint8)>);
}

// Enumerators without explicit values are numbered by position, so one inserted in the middle
// moves those after it: a new filter ahead of Cubic would turn its 3 into 4. Code or data that
// keeps the numbers would then mean something else.
TEST(AppRecords, EnumerationsHaveTheirFixedValues)
{
    struct Row
    {
        const char* name;
        // The enumerations convert to int without a cast, which lets values of different
        // enumerations share one table.
        int value;
        int expected;
    };
    const Row rows[] = {
        {"Gray", IImage::Gray, 0},
        {"RGB", IImage::RGB, 1},
        {"RGBA", IImage::RGBA, 2},
        {"Byte", IImage::Byte, 0},
        {"Word", IImage::Word, 1},
        {"Float", IImage::Float, 2},
        {"Point", IImageManager::Point, 0},
        {"Box", IImageManager::Box, 1},
        {"Triangle", IImageManager::Triangle, 2},
        {"Cubic", IImageManager::Cubic, 3},
        {"Hann", IImageManager::Hann, 4},
        {"Hamming", IImageManager::Hamming, 5},
        {"Blackman", IImageManager::Blackman, 6},
        {"Gaussian", IImageManager::Gaussian, 7},
        {"Quadratic", IImageManager::Quadratic, 8},
        {"BSpline", IImageManager::BSpline, 9},
        {"CatmullRom", IImageManager::CatmullRom, 10},
        {"Mitchell", IImageManager::Mitchell, 11},
        {"Lanczos3", IImageManager::Lanczos3, 12},
        {"Sinc", IImageManager::Sinc, 13},
        {"None", IImageManager::None, 0},
        {"Divide", IImageManager::Divide, 1},
        {"Multiply", IImageManager::Multiply, 2},
        {"SceneFormats", IModelSaversRegistry::SceneFormats, 0},
        {"GeometryExportFormats", IModelSaversRegistry::GeometryExportFormats, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value, row.expected);
    }
}
