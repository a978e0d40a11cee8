#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtGlobal>

#include <memory>

class ICoreRenderer;
class IImage;
class IScene;

// The options of ICoreInstance::LoadScene.
struct sLoadingOptions
{
    bool wait = false; // run to the end before returning, and return the result
    bool load = true;  // true replaces the document and takes its file name; false imports as one undoable step
};

// The options of ICoreInstance::SaveScene.
struct sSavingOptions
{
    bool wait = false;
    // Copy every referenced file next to the saved file under a unique name and make the saved file refer to the
    // copies.
    bool collectResources = false;
    bool setFileName = false; // the document takes the saved file's name
};

// The input of the web and glTF exporters, defaults as the export window starts.
struct sExportOptions
{
    QString name;                 // base name of every output file
    bool exportForServer = false; // false: one self-contained page; true: page, data file and versioned script file
    bool createZip = false;       // one zip archive entry replaces the file entries
    bool supportHiDpi = true;     // the player script's "$SUPPORT_HI_DPI" value
    qint32 maxTextureSize = 2048; // largest side of an exported picture
    qint32 textureSizeShift = 0;  // read by the glTF export only
    qint32 jpegQuality = 90;      // for the web export's pictures; the glTF export always uses 90
    QStringList textureWhiteList; // picture file names that may keep up to 8192 pixels per side
};

// The binary glTF export's result; a failed export leaves every field empty or zero.
struct sExportDataGLB
{
    QByteArray glb;           // the whole binary glTF file
    QByteArray gltfJson;      // the JSON document, indented, its buffer carrying "uri" = name + ".bin"
    QByteArray bin;           // the binary buffer the BIN chunk holds
    QByteArray preview;       // JPEG (quality 90) of an 800 x 600 render; empty when no picture was rendered
    qint64 textureBytes = 0;  // bytes of encoded pictures in the binary buffer, padding not counted
    qint64 geometryBytes = 0; // the binary buffer's size minus textureBytes
};

// One open document, made by IApplicationContext::CreateCoreInstance; the caller owns it (the editor through a
// shared pointer). Destroying it cancels a running load or save and waits for it to end. Call it from the thread
// that made it (the GUI thread in the editor), except the exports, which run on the calling thread and may be called
// from a worker.
//
// Loads and saves run on workers of the global thread pool and emit their signals there, so receivers in other
// threads get them queued. A load or save started without wait reports progress; its signals come in this order:
//   load or import:     beginProgress("Loading file"), updateProgress(0 .. 1), endProgress(), sceneLoadingDone()
//   failed load:        beginProgress, ..., endProgress(), sceneLoadingError(text)
//   cancelled load:     beginProgress, ..., endProgress(), sceneLoadingError("")
//   save:               beginProgress("Saving file"), updateProgress(0 .. 1), endProgress(), sceneSavingDone()
//   failed save:        beginProgress, ..., endProgress(), sceneSavingError(text)
//   cancelled save:     beginProgress, ..., endProgress(), sceneSavingError("")
// A waited load or save emits the same without beginProgress and endProgress. A wait on the application's thread
// gives up after 600 s: it cancels, then a load returns false and a save throws Exception("Saving timed out"); the
// worker still ends with its signals. A load that did not happen is never reported as done: sceneLoadingDone
// follows neither an error nor a cancel, and sceneSavingDone likewise. A failed load or import keeps the document
// as it was when the reader refused the file before reading it; otherwise the nodes read so far stay and a load
// leaves the document without a file name, so that no save overwrites a file with a partial document.
class SHARED_EXPORT ICoreInstance : public QObject
{
    Q_OBJECT

public:
    ICoreInstance();
    ~ICoreInstance() override;

    // The document's renderer, made on the first call (false: the document viewport, true: the material preview);
    // later calls return the same renderer and ignore their arguments. The instance owns it and deletes it after
    // the scene; viewport items show it through ICoreRenderer::CreateItemRenderer and hold only the pointer.
    virtual ICoreRenderer* GetRenderer(float devicePixelRatio, bool materialPreview) = 0;
    // Made with the instance and owned by it; the same object for the instance's whole life.
    virtual IScene* GetScene() = 0;
    // Resolves the name through IApplicationContext::GetFullResourcePath, then loads (replacing the document and
    // taking its file name) or imports (one undoable step) on a worker. A file no registered reader accepts throws
    // LoadingException("Format is not supported", file) before anything changes. With wait it blocks and returns
    // whether the load succeeded (errors are logged and signalled, never thrown); without it returns true at once
    // and reports through the signals. While a load or save of this instance runs, a second load, import or save
    // throws LoadingException("Another load or save is in progress", file) before anything changes.
    virtual bool LoadScene(const QString& fileName, const sLoadingOptions& options) = 0;
    // Saves on a worker with the writer registered for the file's suffix; an unsupported suffix throws
    // LoadingException("Format is not supported", file), and so does a save while a load or save runs
    // ("Another load or save is in progress"). With wait it blocks and, when the save failed, throws an Exception
    // carrying the failure's message.
    virtual void SaveScene(const QString& fileName, const sSavingOptions& options) = 0;
    // Logs "Cancelling current progress" as a warning and cancels the running load and the running save. Readers
    // see the cancel between steps, writers between resource copies.
    virtual void CancelProgress() = 0;
    // Empty until a load, a save with setFileName or SetFileName gives the document one.
    virtual QString GetFileName() = 0;
    // The document's file from now on, as a save through a temporary file names its target.
    virtual void SetFileName(const QString& fileName) = 0;
    // The web export of the scene: file name (or ":preview", ":share-with-us") to bytes. Its progress arrives as
    // exportProgress on the calling thread. Never throws: an Exception is logged as an error and gives an empty map.
    virtual QVariantMap ExportWeb(const QByteArray& htmlTemplate, const sExportOptions& options) = 0;
    // The binary glTF export of the scene. Never throws: an Exception is logged as an error and gives an empty
    // result.
    virtual sExportDataGLB ExportGLB(const sExportOptions& options) = 0;
    // A load or import is running.
    virtual bool IsLoading() = 0;
    // Renders the document's view at the target's width and height and converts the picture into the target. Needs
    // the renderer (GetRenderer first); the target is left unchanged when no picture is rendered.
    virtual void RenderToImage(std::shared_ptr<IImage> target) = 0;

signals:
    // A load or save that reports progress starts: "Loading file" or "Saving file".
    void beginProgress(const QString& operation);
    // 0 to 1.
    void updateProgress(float progress);
    // The reporting load or save has ended, with or without success.
    void endProgress();
    // A load or import ended neither failed nor cancelled.
    void sceneLoadingDone();
    // A save ended successfully.
    void sceneSavingDone();
    // A load failed (the error text) or was cancelled (empty text).
    void sceneLoadingError(const QString& error);
    // A save failed (the error text) or was cancelled (empty text).
    void sceneSavingError(const QString& error);
    // Progress of a web export, 0 to 1.
    void exportProgress(float progress);
};
