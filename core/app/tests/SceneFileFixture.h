#pragma once

#include "NativeSceneFiles.h"

#include "TestFiles.h"

#include "app/Application.h"
#include "app/CoreInstance.h"
#include "app/scenefile/VelmoraSceneLoader.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The fixture and the helpers that the scene file's test files share: documents of the running application,
// snapshots built for a file and pasting as the editor does.

inline Application& App()
{
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

inline QStringList ChildNames(Node& node)
{
    QStringList names;
    for (Node* child : node.GetChildren())
        names.append(child->GetName());
    return names;
}

inline SnapshotManager& Snapshots(Scene& scene)
{
    return scene.GetSnapshotManagerImpl();
}

inline SnapshotImpl* AppendSnapshot(Scene& scene, const QString& name)
{
    auto* snapshot = new SnapshotImpl(&scene, name);
    Snapshots(scene).InsertSnapshot(snapshot, Snapshots(scene).GetSnapshotCount());
    return snapshot;
}

// The nine switches in the order of the file's flag bits.
inline std::vector<IBooleanParameter*> Switches(SnapshotImpl& snapshot)
{
    return {snapshot.GetVisibleParameter(),
            snapshot.GetHasCameraStateParameter(),
            snapshot.GetHasTransformationsParameter(),
            snapshot.GetHasVisibilityParameter(),
            snapshot.GetHasAssignedMaterialsParameter(),
            snapshot.GetAffectsSelectionParameter(),
            snapshot.GetHasLightmapParameter(),
            snapshot.GetHasEnvironmentParameter(),
            snapshot.GetHasBackgroundParameter()};
}

inline void SetSwitches(SnapshotImpl& snapshot, quint32 flags)
{
    const std::vector<IBooleanParameter*> switches = Switches(snapshot);
    for (size_t bit = 0; bit < switches.size(); ++bit)
        switches[bit]->SetValueNoUndo((flags >> bit) & 1u);
}

// Two snapshots that between them hold every flag both ways; the first has every optional part, the second none.
inline void AddTwoSnapshots(Scene& scene)
{
    SnapshotImpl* front = AppendSnapshot(scene, "Front \u00e9");
    SnapshotImpl* back = AppendSnapshot(scene, "Back");
    SetSwitches(*front, 0x155);
    SetSwitches(*back, 0x0AA);
    front->SetState({{"name", "Front"},
                     {"camera", QVariantMap{{"dist", 42.5}, {"rotation", QVariantList{5.0, 10.0, 20.0}}}},
                     {"selection", QVariantList{"0000000a", "0000000b"}}});
    front->AssignMetadata({{"shot", 3.0}, {"tags", QVariantList{"x", "y"}}});
    QImage preview(8, 6, QImage::Format_ARGB32);
    for (int y = 0; y < preview.height(); ++y) {
        for (int x = 0; x < preview.width(); ++x)
            preview.setPixel(x, y, qRgba(x * 31, y * 47, (x * y * 13) % 256, 40 + x * 25));
    }
    front->SetPreview(preview);
    front->GetCrossfadeDurationParameter()->SetValueNoUndo(1.5f);
    front->GetCrossfadeExponentParameter()->SetValueNoUndo(4.0f);
    front->GetDurationParameter()->SetValueNoUndo(7.25f);
    front->GetNextSnapshotImpl().SetSnapshotId(back->GetId());
    std::shared_ptr<IImage> lightmap = App().GetImageManager()->CreateImage(5, 3, IImage::Gray, IImage::Byte);
    for (int index = 0; index < 15; ++index)
        static_cast<uchar*>(lightmap->GetData())[index] = uchar(index * 17);
    front->SetLightmap(lightmap);
    sStartupAnimation play;
    play.animation = 0;
    play.play = true;
    play.delay = 0.5f;
    play.fadeInTime = 0.25f;
    sStartupAnimation stop;
    stop.animation = 1;
    stop.stop = true;
    stop.invert = true;
    stop.fadeOutTime = 0.75f;
    front->GetStartupAnimationsImpl().SetAnimations({play, stop});
}

// Reads pasted nodes under the root inside the structure lock, as pasting does; the error text.
inline QString Paste(Scene& scene, const QByteArray& data)
{
    return ErrorText([&] {
        SceneLockGuard lock(&scene, SceneModificationStructure);
        VelmoraSceneLoader().LoadNodesFromData(&scene.GetRoot(), &scene, data);
    });
}

// A grey picture of that size as the bytes of a PNG file.
inline QByteArray Png(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    return PngBytes(picture);
}

// Every file's SceneFileTest cases share this one class: GoogleTest refuses a suite whose tests use different
// fixture classes.
class SceneFileTest : public NativeSceneFileTest
{
protected:
    static void Save(CoreInstance& instance, const QString& path, bool setFileName = false)
    {
        instance.SaveScene(path, {true, false, setFileName});
    }
};
