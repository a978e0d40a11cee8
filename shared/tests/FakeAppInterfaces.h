/*
 * Provides inert implementations that a test can create, cast and pass around without the real
 * application. Nearly all methods ignore their arguments and return null, empty, zero or false,
 * and the fakes do not call one another. A few keep or hand back a value: the loaders registry
 * stores formats, the image stores its file name, and some path, settings and image calls return
 * an argument. SignalRecorder is the active part: its slots turn a received signal into one line
 * of text and note the thread. Most classes carry Q_OBJECT, so moc has to process this header.
 */
#pragma once

// Small implementations of the application-side interfaces: just enough to make objects that cast, copy and emit.

#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "ICoreRenderer.h"
#include "IImage.h"
#include "IImageManagerExtended.h"
#include "IImageSaver.h"
#include "ILightmap.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "IModelSaver.h"
#include "IPlugin.h"
#include "ISettings.h"

#include <QThread>

// The native reader's shape: a model loader that reads in steps.
class FakeSceneReader : public IModelLoader, public IModelLoaderSteps
{
    Q_OBJECT
    Q_INTERFACES(IModelLoaderSteps)

public:
    // Accepts any context without looking at it, so a test can't use this reader to check how
    // formats are told apart.
    bool CanLoad(const sModelLoadingContext&) override { return true; }
    bool NeedsCameraFit() override { return false; }
    void Open(sModelLoadingContext&, IScene*) override {}
    // With zero steps, a caller that loops from 0 up to the count never enters DoStep().
    int GetStepsCount() override { return 0; }
    void DoStep(sModelLoadingContext&, int, IMaterialCreator*) override {}
    void LoadNodesFromData(INode*, IScene*, const QByteArray&) override {}
};

// The application object's shape: a QObject whose second base is the context.
class FakeApplication : public QObject, public IApplicationContext
{
    Q_OBJECT
    Q_INTERFACES(IApplicationContext)

public:
    // The services are null here, so code under test that goes through this context must not
    // dereference them.
    IImageManager* GetImageManager() override { return nullptr; }
    IModelLoadersRegistry* GetModelLoadersRegistry() override { return nullptr; }
    IModelSaversRegistry* GetModelSaversRegistry() override { return nullptr; }
    ILog* GetLog() override { return nullptr; }
    ISettings* GetSettings() override { return nullptr; }
    // A default QDir stands for the working directory of the process, not for "no folder", so
    // relative lookups through it depend on where the test is started.
    QDir GetResourcesFolder() const override { return {}; }
    // The path methods are identities: "a/b.png" comes back as "a/b.png", whether it is shortened,
    // expanded or corrected. Converting to one form and back therefore gives the starting path.
    QString GetShortResourcePath(const QString& path) const override { return path; }
    QString GetFullResourcePath(const QString& path) const override { return path; }
    bool IsInternalResource(const QString&) const override { return false; }
    QString GetCorrectResourcePath(const QString& path, const QString&) const override { return path; }
    ICoreInstance* CreateCoreInstance() override { return nullptr; }
    QByteArray GetCoreJS() const override { return {}; }
    sMaterialInformation LoadMaterialInformation(const QByteArray&) const override { return {}; }
};

// The renderer's shape: a QObject whose second base is the renderer interface.
class FakeRenderer : public QObject, public ICoreRenderer
{
    Q_OBJECT
    Q_INTERFACES(ICoreRenderer)

public:
    void render() override {}
    void Detach() override {}
    std::shared_ptr<IImage> RenderImage(int, int) override { return nullptr; }
    void HoverMoveEvent(QHoverEvent*) override {}
    void MousePressEvent(QMouseEvent*) override {}
    void MouseMoveEvent(QMouseEvent*) override {}
    void MouseReleaseEvent(QMouseEvent*) override {}
    void WheelEvent(QWheelEvent*) override {}
    // The interface returns a reference, so the size needs a member to refer to; a temporary would
    // be gone when the method returns. The reference is valid as long as the renderer lives.
    const QSize& GetViewportSize() override { return m_size; }
    void SetActive(bool) override {}
    int GetGizmoMode() override { return 0; }
    void SetGizmoMode(int) override {}
    bool IsWireframeShown() override { return false; }
    // The setters drop their value, so the matching getter still reports false after
    // SetWireframeShown(true). The gizmo mode stays 0 in the same way.
    void SetWireframeShown(bool) override {}
    bool AreNormalsShown() override { return false; }
    void SetNormalsShown(bool) override {}
    void Invalidate() override {}
    QOpenGLFramebufferObject* GetFramebufferObject() override { return nullptr; }
    IGeometry* PickGeometry(int, int) override { return nullptr; }
    QQuickFramebufferObject::Renderer* CreateItemRenderer() override { return nullptr; }
    QImage GrabFramebufferImage() override { return QImage(); }

private:
    // Nothing assigns it, so it keeps QSize's default of -1 by -1, which is an invalid size and
    // not 0 by 0.
    QSize m_size;
};

// Q_INTERFACES makes qt_metacast answer the declared interface id besides the class names, and
// that id is what qobject_cast<IPlugin*> asks for.
class FakePlugin : public IPlugin
{
    Q_OBJECT
    Q_INTERFACES(IPlugin)

public:
    void ActivateInContext(IApplicationContext*) override {}
};

class FakeModelSaver : public IModelSaver
{
    Q_OBJECT

public:
    // Declaring the copy constructor below removes the implicit default constructor, so it has to
    // be requested here.
    FakeModelSaver() = default;
    // The base copy is named in the initialiser. Without it the base would be default-constructed
    // and whatever state it copies would be dropped silently.
    FakeModelSaver(const FakeModelSaver& other) : IModelSaver(other) {}

    // Reports success although nothing is written, so a true result says nothing about output.
    // SaveNodes() likewise gives empty bytes.
    bool Save(const sModelSavingContext&, IScene*) override { return true; }
    QByteArray SaveNodes(const std::vector<INode*>&) override { return {}; }
};

class FakeImageSaver : public IImageSaver
{
    Q_OBJECT

public:
    // The image pointer is not dereferenced, so null may be passed.
    QByteArray Save(std::shared_ptr<IImage>, IImageManager*, int) override { return {}; }
};

class FakeLoadersRegistry : public IModelLoadersRegistry
{
public:
    // Appends in the order of the calls without looking for duplicates: registering the same
    // format twice leaves two entries.
    void RegisterLoader(const sModelFormatInfo& info) override { m_formats.append(info); }
    // Hands out the live list, not a copy. A later registration shows through a reference taken
    // earlier, and the reference ends with the registry.
    const QList<sModelFormatInfo>& GetLoaders() override { return m_formats; }
    // This answer does not depend on the stored formats: a registered one is still reported as
    // unsupported, and CreateLoader() gives null for it.
    bool IsSupported(const QString&, bool) override { return false; }
    IModelLoader* CreateLoader(const QString&) override { return nullptr; }

private:
    QList<sModelFormatInfo> m_formats;
};

class FakeCoreInstance : public ICoreInstance
{
    Q_OBJECT

public:
    ICoreRenderer* GetRenderer(float, bool) override { return nullptr; }
    IScene* GetScene() override { return nullptr; }
    // Loading reports failure for any file, and GetScene() stays null before and after, so no
    // scene ever appears through this instance.
    bool LoadScene(const QString&, const sLoadingOptions&) override { return false; }
    void SaveScene(const QString&, const sSavingOptions&) override {}
    void CancelProgress() override {}
    QString GetFileName() override { return {}; }
    void SetFileName(const QString&) override {}
    QVariantMap ExportWeb(const QByteArray&, const sExportOptions&) override { return {}; }
    sExportDataGLB ExportGLB(const sExportOptions&) override { return {}; }
    bool IsLoading() override { return false; }
    void RenderToImage(std::shared_ptr<IImage>) override {}
};

class FakeMaterial : public IMaterial
{
    Q_OBJECT

public:
    QByteArray SaveToXml(const sModelSavingContext&) override { return {}; }
    void UpdateLayers() override {}
    QString GetGuid() override { return {}; }
    // Refers to a member that nothing here sets, so the name is empty. A test that has to tell two
    // materials apart can use QObject's objectName().
    const QString& GetName() override { return m_sName; }
    IStringParameter* GetNameParameter() override { return nullptr; }
    IBooleanParameter* GetDoubleSidedParameter() override { return nullptr; }
    IBooleanParameter* GetForceExportParameter() override { return nullptr; }
    size_t GetLayerCount() override { return 0; }
    IMaterialLayer* GetLayer(size_t) override { return nullptr; }
    // Adding creates nothing: the result is null and GetLayerCount() stays 0, which agrees with
    // GetLayer() returning null for any index.
    IMaterialLayer* AddLayer(size_t, const QByteArray&, const sModelLoadingContext&) override { return nullptr; }
    void RemoveLayer(size_t) override {}
    void MoveLayer(size_t, size_t) override {}
    IMaterialLayer* CreateLayer(size_t) override { return nullptr; }
    bool HasThumbnail() override { return false; }
    QImage GetThumbnail() override { return {}; }
    void SetThumbnail(QImage) override {}

private:
    QString m_sName;
};

class FakeMaterialManager : public IMaterialManager
{
    Q_OBJECT

public:
    // Creation returns null and the count stays 0, so a caller can't expect to find a material it
    // has just asked for.
    IMaterial* CreateMaterial(const QString&) override { return nullptr; }
    IMaterial* ImportMaterial(const QByteArray&, const sModelLoadingContext&, size_t) override { return nullptr; }
    void RemoveMaterials(const std::set<IMaterial*>&) override {}
    void RemoveUnusedMaterials() override {}
    void MoveMaterial(IMaterial*, size_t) override {}
    size_t GetMaterialCount() override { return 0; }
    IMaterial* GetMaterial(int) override { return nullptr; }
    bool IsDefaultMaterial(const IMaterial*) override { return false; }
    IMaterial* FindMaterial(const QString&) override { return nullptr; }
    bool IsMeasuredMaterialFile(const QString&) override { return false; }
    IMaterial* CreateMeasuredMaterial(const QString&, size_t) override { return nullptr; }
    void ReplaceMaterial(IMaterial*, const QByteArray&, const sModelLoadingContext&) override {}
};

class FakeImage : public IImage
{
    Q_OBJECT

public:
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    // The file name is the only state this image keeps. GetFileName() returns a reference to it,
    // which shows the new text after another call here.
    void SetFileName(const QString& fileName) override { m_sFileName = fileName; }
    const QString& GetFileName() const override { return m_sFileName; }
    eFormat GetFormat() const override { return RGBA; }
    eDataType GetDataType() const override { return Byte; }
    // Null fits the reported size of 0 by 0: there are no pixels to point at, so the format and
    // data type below and above describe an empty buffer.
    void* GetData() override { return nullptr; }
    void SetPixel(int, int, const glm::vec4&) override {}
    // Pixel reads return zero vectors, the fourth component included, while GetAlpha() and
    // SampleAlpha() return 1. Coordinates are not checked because no buffer is read.
    glm::vec4 GetPixel(int, int) const override { return {}; }
    glm::vec3 GetPixelRGB(int, int) const override { return {}; }
    float GetAlpha(int, int) const override { return 1.0f; }
    glm::vec4 Sample(float, float, bool, bool) const override { return {}; }
    glm::vec3 SampleRGB(float, float, bool, bool) const override { return {}; }
    float SampleAlpha(float, float, bool, bool) const override { return 1.0f; }
    void Unpremultiply() override {}

private:
    QString m_sFileName;
};

// Implements the extended form, as the core's manager does.
class FakeImageManager : public IImageManagerExtended
{
    Q_OBJECT

public:
    // Registrations are dropped, so the info lists stay empty and CreateImageSaver() gives null
    // even for a type registered before.
    void RegisterSaver(const QString&, const sImageSaverInfo&) override {}
    void RegisterLoader(const QString&, const sImageLoaderInfo&) override {}
    QList<sImageSaverInfo> GetSaverInfos() override { return {}; }
    QList<sImageLoaderInfo> GetLoaderInfos() override { return {}; }
    std::shared_ptr<IImageSaver> CreateImageSaver(const QString&) override { return nullptr; }
    std::shared_ptr<IImage> CreateImage(int, int, IImage::eFormat, IImage::eDataType) override { return nullptr; }
    std::shared_ptr<IImage> CreateImageFromData(int, int, const void*, IImage::eFormat, IImage::eDataType) override
    {
        return nullptr;
    }
    bool IsSupportedImageFile(const QString&) override { return false; }
    std::shared_ptr<IImage> LoadImageFromMemory(const QByteArray&, bool, int) override { return nullptr; }
    std::shared_ptr<IImage> GetImage(const QString&, bool) override { return nullptr; }
    // Returns null and does not throw, so a test can't reach a caller's handler for a missing
    // image through this manager.
    std::shared_ptr<IImage> GetImageOrThrow(const QString&) override { return nullptr; }
    QString GetImageDataUrl(const QString&, int, int) override { return {}; }
    // Leaves the target image as it was and reads neither pointer.
    void ConvertImage(IImage*, const IImage*, eAlphaProcessing) const override {}
    // Returns the very image it was given, whatever format is asked for. The result shares
    // ownership with the argument, so a change through one is seen through the other.
    std::shared_ptr<IImage> ConvertImage(std::shared_ptr<IImage> image, IImage::eFormat, IImage::eDataType) override
    {
        return image;
    }
    // The requested size is ignored as well: the result is the source object with its old
    // dimensions.
    std::shared_ptr<IImage> ResizeImage(std::shared_ptr<IImage> source, int, int, IImage::eFormat, IImage::eDataType,
                                        eResizeFilter) override
    {
        return source;
    }
    QImage ConvertToQImage(std::shared_ptr<IImage>) override { return {}; }
    std::shared_ptr<IImage> CreateImageFromQImage(const QImage&, IImage::eFormat, IImage::eDataType) override
    {
        return nullptr;
    }
    void ReloadAllImages() override {}
    void PauseReloading(bool) override {}
};

class FakeSettings : public ISettings
{
    Q_OBJECT

public:
    void SetValue(const QString&, const QVariant&) override {}
    // Always the caller's default, even after a write: SetValue("a", 1) followed by GetValue("a",
    // 5) gives 5.
    QVariant GetValue(const QString&, const QVariant& defaultValue) override { return defaultValue; }
    QStringList GetChildGroups(const QString&) override { return {}; }
};

class FakeLightmap : public ILightmap
{
    Q_OBJECT

public:
    IEnumParameter* GetResolutionParameter() override { return nullptr; }
    IEnumParameter* GetQualityParameter() override { return nullptr; }
    // Returns at once with nothing started, so Stop() and Accept() depend on no earlier call.
    void Compute() override {}
    void Stop() override {}
    void Accept() override {}
};

// Observes signals connected by text; each slot records its arguments as text and the thread it ran on.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // Holds the latest call only, since each slot overwrites it, and is empty until the first one
    // runs. A test that expects several signals has to read it between them.
    QString m_sCall;
    // Null until a slot has run. With a direct connection it is the emitting thread, with a queued
    // one the thread this recorder lives in.
    QThread* m_pThread = nullptr;

public slots:
    // Textual connections look slots up by name and parameter types at run time. Renaming a slot
    // or changing a parameter type here still compiles, but connect() then fails.
    void onText(const QString& text) { Record("text " + text); }
    // QString::number() prints up to six significant digits in the shortest form, so 0.5f is
    // recorded as "progress 0.5" and 1.0f as "progress 1".
    void onProgress(float progress) { Record("progress " + QString::number(progress)); }
    void onMaterial(const IMaterial* material, int pid)
    {
        // GetName() is not const and can't be called through this pointer, so the object name
        // serves as the label. The pointer must not be null.
        Record("material " + material->objectName() + " " + QString::number(pid));
    }
    void onImage(const IImage* image) { Record("image " + image->objectName()); }
    void onValue(const QString& name, const QVariant& value) { Record("value " + name + "=" + value.toString()); }
    void onStageProgress(int stage, float progress)
    {
        Record("stage " + QString::number(stage) + " " + QString::number(progress));
    }
    // {"a", "b"} is recorded as "messages a,b". An empty list leaves "messages " with its trailing
    // space.
    void onMessages(const QStringList& messages) { Record("messages " + messages.join(",")); }

private:
    // Writes both fields without a lock. A test whose slot runs in another thread has to wait for
    // that call to finish before it reads them.
    void Record(const QString& call)
    {
        m_sCall = call;
        m_pThread = QThread::currentThread();
    }
};
