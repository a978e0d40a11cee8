#pragma once

#include "ICoreInstance.h"

#include <QByteArray>
#include <QObject>
#include <QVariantMap>

class ICoreRenderer;
class Scene;

// Turns one document into a web page: the page with its two slots filled, and either the scene inline in it or a
// data file beside a versioned player script, optionally zipped; plus ":share-with-us" (the packed data) and, with a
// renderer, ":preview". The core instance makes one per export and calls Export on its own thread.
class WebExporter : public QObject
{
    Q_OBJECT

public:
    // Loads the player script and the six shader sources; a missing resource throws.
    WebExporter();
    ~WebExporter() override;

    // The result map: file names relative to the export folder, and the two keys that begin with ":". The scene is
    // held with a kind-10 lock from the node tree to the textures and restored to its state before the export on
    // every path out. Throws Exception (empty result) on any failure; renderer may be null (no preview).
    QVariantMap Export(Scene* scene, ICoreRenderer* renderer, const QByteArray& htmlTemplate,
                       const sExportOptions& options);

signals:
    // 0 to 1, never decreasing, emitted on the exporting thread.
    void progress(float value);

private:
    void EmitStageProgress(int stage, float x);

    QByteArray m_playerScript;
};
