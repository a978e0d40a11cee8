#pragma once

#include "CoreGlobal.h"

#include "IModelSaver.h"

class QBuffer;
class Scene;
struct sSceneWriting;

// Writes the native scene file, and nodes in the clipboard form. The file is built whole in memory and then
// replaces the file on disk, so a failure leaves the previous file as it was. Reads the document through its
// interfaces and changes nothing in it; the caller keeps edits out meanwhile (the core instance holds the
// scene's read-only lock for the whole save) and runs SnapshotImpl::UpdateFlags on every snapshot before.
// Failures throw SceneSaverException.
class CORE_EXPORT VelmoraSceneSaver : public IModelSaver
{
    Q_OBJECT

public:
    VelmoraSceneSaver();
    ~VelmoraSceneSaver() override;

    static const char* GetClassKey() { return "models.saving.mivoScene"; }

    // Throws "Can't open file '%1' for writing", "Can't write file '%1'" and the chunk writer's texts.
    bool Save(const sModelSavingContext& context, IScene* scene) override;
    QByteArray SaveNodes(const std::vector<INode*>& nodes) override;

    // The whole file, as Save writes it.
    QByteArray WriteScene(const sModelSavingContext& context, Scene& scene);

private:
    // One more geometry or material chunk written.
    void OnChunkWritten();

    int m_iProgress = 0;
    int m_iProgressTotal = 0;
};
