/*
 * Turns a drag over the document view or the tab bar into an edit of the current scene or a newly
 * opened document. Entering classifies the url and stores its kind; the move and drop calls switch
 * on that stored kind without classifying again, so an enter has to come first. Models and
 * materials act during the drop itself, while pictures and environment maps only build a menu
 * whose entries act later. Because the tab, the scene or the geometry may change before an entry
 * is chosen, entries hold ids instead of scene pointers and look their targets up again when
 * triggered.
 */
#include "ViewportDrop.h"

#include "DocumentTab.h"
#include "DroppedMaterial.h"
#include "MaterialInfo.h"
#include "MsgBox.h"
#include "UndoStep.h"

#include "CatchExceptions.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "ICoreRenderer.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IGeometry.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IModelLoadersRegistry.h"
#include "INode.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "Loggers.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QUndoStack>

#include <memory>
#include <vector>

namespace {

constexpr int DropMenuDelayMs = 10;

void LogErrorText(const QString& text)
{
    LogError() << text;
}

// Does nothing when the parameter is null or has no texture, so callers can pass on what they got
// from a layer or the scene properties without testing it.
void SetTextureFile(IColorParameter* color, const QString& fileName)
{
    ITexture* texture = color ? color->GetTexture() : nullptr;
    if (texture)
        texture->GetFileNameParameter()->SetValue(fileName);
}

void SetBackground(IScene& scene, int mode, const QString& fileName)
{
    ISceneProperties* properties = scene.GetProperties();
    // Mode and file change together in one macro, so a single undo brings back both. Apart, the
    // first undo would leave the new mode with the old picture.
    RunAsOneUndoStep(*scene.GetUndoStack(), QStringLiteral("Set background"), [&] {
        properties->GetBackgroundModeParameter()->SetValue(mode);
        SetTextureFile(properties->GetBackgroundColorParameter(), fileName);
        return true;
    });
}

// Read when an entry is chosen: the view may have changed size since the drop.
QSize ViewSize(const DocumentTab& tab)
{
    // Without a renderer the result is QSize(), which Qt counts as invalid (-1 by -1).
    return tab.GetRenderer() ? tab.GetRenderer()->GetViewportSize() : QSize();
}

// Depth-first search below the element, which is not itself compared. A geometry with another id
// is passed over without looking at its children; any other kind of element is searched in turn.
// Null when no geometry has the id.
IGeometry* FindGeometry(const ISceneElement* element, const QString& id)
{
    for (size_t i = 0, count = element->GetChildCount(SceneElementAll); i < count; ++i) {
        ISceneElement* child = element->GetChild(i, SceneElementAll);
        if (!child)
            continue;
        if (child->GetType() == SceneElementGeometry) {
            if (child->GetId() == id)
                return static_cast<IGeometry*>(child);
        } else if (IGeometry* found = FindGeometry(child, id)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

ViewportDrop::ViewportDrop(IViewportDropHost& host, QWidget& view, IApplicationContext& context)
    : m_host(host), m_view(view), m_context(context)
{
}

ViewportDrop::~ViewportDrop()
{
    // The menu's actions call back into this object, so the menu must not outlive it. If the view
    // was destroyed first it took the menu along, the guarded pointer is null and the delete does
    // nothing.
    delete m_pDropMenu;
}

bool ViewportDrop::onDragEntered(float x, float y, const QString& url, bool tabBarArea)
{
    LogInformation() << QStringLiteral(".onDragEntered") << QString::number(x) << QString::number(y) << url;
    bool accepted = false;
    // An exception leaves the answer at false, so the drag is refused instead of the exception
    // passing into the caller.
    CatchExceptions([&] { accepted = Classify(url, tabBarArea) != DragNothing; }, LogErrorText);
    return accepted;
}

// Stores the kind for the later move and drop calls and also returns it. The tests run from the
// most specific to the most general, and the first match wins.
int ViewportDrop::Classify(const QString& url, bool tabBarArea)
{
    // Models come before the scene test because they need no open document: dropping one can open
    // its own.
    IModelLoadersRegistry* models = m_context.GetModelLoadersRegistry();
    if (models && models->IsSupported(url, false))
        return m_eDragKind = DragModel;
    // Only models may go to the tab bar; the kind of the drag over the view stays.
    if (tabBarArea)
        return DragNothing;
    IScene* scene = m_host.GetCurrentTab() ? m_host.GetCurrentScene() : nullptr;
    if (!scene)
        return m_eDragKind = DragNothing;
    // A library link is known by its prefix alone, before the url is treated as a file name with a
    // suffix.
    if (url.startsWith(MaterialLinkPrefix))
        return m_eDragKind = DragMaterial;
    const QString suffix = QFileInfo(url).suffix();
    IImageManager* images = m_context.GetImageManager();
    // The order matters for files that fit several tests: a measured material file stays a
    // material, and an hdr or exr file becomes an environment even if the image manager could also
    // read it as a picture.
    if (suffix == QLatin1String("mivoMaterial") || scene->GetMaterialManager()->IsMeasuredMaterialFile(url))
        m_eDragKind = DragMaterial;
    else if (suffix == QLatin1String("hdr") || suffix == QLatin1String("exr"))
        m_eDragKind = DragEnvironment;
    else if (images && images->IsSupportedImageFile(url))
        m_eDragKind = DragPicture;
    else
        m_eDragKind = DragNothing;
    return m_eDragKind;
}

bool ViewportDrop::onDragPositionChanged(float x, float y, const QString&, bool tabBarArea)
{
    if (tabBarArea && m_eDragKind != DragModel)
        return false;
    bool accepted = false;
    CatchExceptions(
        [&] {
            // A material is accepted only while some geometry lies under the pointer, so the
            // answer can change with each move. Pictures and environments need just an open tab,
            // and a model is welcome anywhere.
            switch (m_eDragKind) {
            case DragMaterial:
                accepted = Pick(static_cast<int>(x), static_cast<int>(y)) != nullptr;
                break;
            case DragPicture:
            case DragEnvironment:
                accepted = m_host.GetCurrentTab() != nullptr;
                break;
            case DragModel:
                accepted = true;
                break;
            default:
                break;
            }
        },
        LogErrorText);
    return accepted;
}

bool ViewportDrop::onDropped(float x, float y, const QString& url, bool tabBarArea)
{
    LogInformation() << QStringLiteral(".onDropped") << QString::number(x) << QString::number(y) << url;
    if (tabBarArea && m_eDragKind != DragModel)
        return false;
    const QString fileName = DroppedFileName(url);
    // The cast drops the fraction, so 12.9 becomes 12, and picking and placing use the same whole
    // pixel.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    bool taken = false;
    CatchExceptions(
        [&] {
            // Materials get the url as it came, since it may be a library link and not a file; the
            // other kinds get the file name made from it.
            switch (m_eDragKind) {
            case DragMaterial:
                taken = DropMaterial(ix, iy, url);
                break;
            case DragPicture:
                taken = DropPicture(ix, iy, fileName);
                break;
            case DragEnvironment:
                taken = DropEnvironment(fileName);
                break;
            case DragModel:
                taken = DropModel(fileName, tabBarArea);
                break;
            default:
                break;
            }
        },
        LogErrorText);
    return taken;
}

bool ViewportDrop::isImageURL(const QString& url)
{
    if (url == QLatin1String("file://"))
        return true;
    bool supported = false;
    CatchExceptions(
        [&] {
            IImageManager* images = m_context.GetImageManager();
            supported = images && images->IsSupportedImageFile(url);
        },
        LogErrorText);
    return supported;
}

IGeometry* ViewportDrop::Pick(int x, int y) const
{
    DocumentTab* tab = m_host.GetCurrentTab();
    ICoreRenderer* renderer = tab ? tab->GetRenderer() : nullptr;
    return renderer ? renderer->PickGeometry(x, y) : nullptr;
}

bool ViewportDrop::DropModel(const QString& fileName, bool tabBarArea)
{
    DocumentTab* tab = m_host.GetCurrentTab();
    // The tab bar asks for a new document even when a scene is open. Over the view, the model
    // joins the current scene and a new document is opened only if there is none to join.
    if (!tab || !tab->GetScene() || tabBarArea) {
        m_host.OpenDocument(fileName);
        return true;
    }
    sLoadingOptions options;
    options.wait = true;
    options.load = false;
    tab->GetDocument()->LoadScene(fileName, options);
    // The imported objects can be moved at once.
    m_host.SelectMode(1);
    return true;
}

bool ViewportDrop::DropMaterial(int x, int y, const QString& url)
{
    DocumentTab* tab = m_host.GetCurrentTab();
    IScene* scene = tab ? tab->GetScene() : nullptr;
    if (!scene)
        return false;
    // Picked again at the drop point, as the last move's answer is not kept. A drop beside all
    // geometry ends here with the scene unchanged.
    IGeometry* picked = Pick(x, y);
    if (!picked)
        return false;
    IMaterialManager& manager = *scene->GetMaterialManager();
    // Read before the macro opens, so that a file that cannot be read leaves nothing on the stack.
    const sDroppedMaterial dropped = ReadDroppedMaterial(manager, url);
    if (dropped.IsEmpty())
        return false;
    // Dropping on a selected geometry covers the whole selection, dropping on another covers that
    // one alone. With A and B selected, a drop on A changes both, while a drop on C changes only
    // C.
    const std::vector<IGeometry*> targets =
        scene->IsSelected(picked) ? scene->GetSelectedGeometries() : std::vector<IGeometry*>{picked};
    // Creating the material and assigning it form one step. The step's false, when no material
    // could be made, is also the answer to the drop.
    return RunAsOneUndoStep(*scene->GetUndoStack(), QStringLiteral("Apply material"), [&] {
        IMaterial* material = CreateDroppedMaterial(manager, dropped);
        if (!material)
            return false;
        scene->SetMaterial(targets, material);
        if (MaterialInfo* presenter = tab->GetMaterialPresenter())
            presenter->SetCurrentMaterial(material);
        LogInformation() << QStringLiteral("accept material!");
        return true;
    });
}

bool ViewportDrop::DropPicture(int x, int y, const QString& fileName)
{
    DocumentTab* tab = m_host.GetCurrentTab();
    IScene* scene = tab ? tab->GetScene() : nullptr;
    if (!scene)
        return false;
    IGeometry* picked = Pick(x, y);
    // Has to come before the first AddEntry, which adds to the member menu. Replacing the menu
    // also drops the entries of an earlier drop.
    QMenu* menu = NewDropMenu();
    if (picked) {
        // The entries keep this id, not the picked pointer, which could dangle if the geometry is
        // deleted while the menu is open.
        const QString id = picked->GetId();
        IMaterial* material = picked->GetMaterial();
        // Geometry with the default material gets one entry that creates a material for it,
        // leaving the default one unedited. Any other material is edited in place, with one entry
        // for each layer whose diffuse is enabled.
        if (scene->GetMaterialManager()->IsDefaultMaterial(material)) {
            AddGeometryEntry(QStringLiteral("Layer/Diffuse Color"), id,
                             [this, fileName](DocumentTab& current, IScene& target, IGeometry& geometry) {
                                 // Read before the step opens, so a refused picture creates no
                                 // material and adds nothing to the undo stack.
                                 const std::shared_ptr<IImage> picture = ReadPicture(fileName);
                                 if (!picture)
                                     return;
                                 RunAsOneUndoStep(*target.GetUndoStack(), QStringLiteral("Set diffuse texture"), [&] {
                                     IMaterial* created =
                                         target.GetMaterialManager()->CreateMaterial(QFileInfo(fileName).baseName());
                                     // A new material without layers is still assigned, just
                                     // without the texture.
                                     if (created->GetLayerCount() > 0)
                                         SetTextureFile(created->GetLayer(0)->GetDiffuseColorParameter(), fileName);
                                     target.SetMaterial({&geometry}, created);
                                     if (MaterialInfo* presenter = current.GetMaterialPresenter())
                                         presenter->SetCurrentMaterial(created);
                                     return true;
                                 });
                             });
        } else if (material) {
            // Entries carry the layer's index in the material, not its place in the menu. If layer
            // 0 has diffuse off and layer 1 has it on, the only entry is for layer 1 and captures
            // i = 1.
            for (size_t i = 0; i < material->GetLayerCount(); ++i) {
                IMaterialLayer* layer = material->GetLayer(i);
                if (!layer->GetDiffuseEnabledParameter()->GetValue())
                    continue;
                AddGeometryEntry(QStringLiteral("%1/Diffuse Color").arg(layer->GetNameParameter()->GetValue()), id,
                                 [this, fileName, i](DocumentTab&, IScene&, IGeometry& geometry) {
                                     // The geometry may have another material by the time the
                                     // entry is chosen, perhaps with fewer layers, so both the
                                     // material and the index are checked afresh.
                                     IMaterial* current = geometry.GetMaterial();
                                     const std::shared_ptr<IImage> picture = ReadPicture(fileName);
                                     if (picture && current && i < current->GetLayerCount())
                                         SetTextureFile(current->GetLayer(i)->GetDiffuseColorParameter(), fileName);
                                 });
            }
        }
        INode* parent = picked->GetParent(SceneElementAllNodes);
        // Geometry directly under a decal node gets no decal entry, so a decal is not offered on
        // top of a decal.
        if (!parent || parent->GetType() != SceneElementDecalNode) {
            if (!menu->isEmpty())
                menu->addSeparator();
            AddEntry(QStringLiteral("Place as Decal"), [this, fileName, x, y](DocumentTab& current, IScene& target) {
                if (const std::shared_ptr<IImage> picture = ReadPicture(fileName))
                    target.CreateDecal(x, y, ViewSize(current), fileName);
            });
        }
    }
    // Nothing may precede this entry when no geometry was hit; the separator is added only if
    // something does. The next one needs no test, as the watermark entry is there by then.
    if (!menu->isEmpty())
        menu->addSeparator();
    AddEntry(QStringLiteral("Create Watermark"), [this, fileName, x, y](DocumentTab& current, IScene& target) {
        if (const std::shared_ptr<IImage> picture = ReadPicture(fileName))
            target.CreateWatermark(x, y, ViewSize(current), fileName);
    });
    menu->addSeparator();
    AddEntry(QStringLiteral("Background"), [this, fileName](DocumentTab&, IScene& target) {
        if (const std::shared_ptr<IImage> picture = ReadPicture(fileName))
            SetBackground(target, BackgroundPlain, fileName);
    });
    PopUpDropMenu();
    // True means that the menu is on its way, not that the scene has changed: the user may still
    // close it without choosing.
    return true;
}

bool ViewportDrop::DropEnvironment(const QString& fileName)
{
    // No geometry is picked: an environment applies to the whole scene, so a drop on empty space
    // works too.
    if (!m_host.GetCurrentTab() || !m_host.GetCurrentTab()->GetScene())
        return false;
    NewDropMenu();
    AddEntry(QStringLiteral("Environment"), [fileName](DocumentTab&, IScene& target) {
        SetTextureFile(target.GetProperties()->GetEnvironmentColorParameter(), fileName);
    });
    AddEntry(QStringLiteral("Background"),
             [fileName](DocumentTab&, IScene& target) { SetBackground(target, BackgroundSpherical, fileName); });
    AddEntry(QStringLiteral("Environment + Background"), [fileName](DocumentTab&, IScene& target) {
        ISceneProperties* properties = target.GetProperties();
        RunAsOneUndoStep(*target.GetUndoStack(), QStringLiteral("Set envrironment + background"), [&] {
            // This mode is set without touching the background's own texture; only the
            // environment's file changes. The plain "Background" entry does the reverse, setting
            // the spherical mode and the background's file.
            properties->GetBackgroundModeParameter()->SetValue(BackgroundEnvironment);
            SetTextureFile(properties->GetEnvironmentColorParameter(), fileName);
            return true;
        });
    });
    PopUpDropMenu();
    return true;
}

std::shared_ptr<IImage> ViewportDrop::ReadPicture(const QString& fileName)
{
    IImageManager* images = m_context.GetImageManager();
    if (!images)
        return nullptr;
    std::shared_ptr<IImage> picture;
    // The exception stops here and the pointer stays null, so callers only test for null before
    // they edit. The message box comes up before this returns.
    CatchExceptions([&] { picture = images->GetImageOrThrow(fileName); },
                    [this](const QString& text) {
                        LogError() << text;
                        ShowErrorMessage(QStringLiteral("Picture loading error"), text, &m_view);
                    });
    return picture;
}

QMenu* ViewportDrop::NewDropMenu()
{
    delete m_pDropMenu;
    m_pDropMenu = new QMenu(&m_view);
    return m_pDropMenu;
}

// Only schedules the menu and returns at once. With the view as context, the timer's call is
// dropped if the view is destroyed first.
void ViewportDrop::PopUpDropMenu()
{
    // After the drop has finished, where the pointer is then. A drop before then deletes this menu: the guarded
    // pointer reads null, and the replaced menu stays closed.
    QTimer::singleShot(DropMenuDelayMs, &m_view, [menu = QPointer<QMenu>(m_pDropMenu)] {
        if (menu)
            menu->popup(QCursor::pos());
    });
}

void ViewportDrop::AddEntry(const QString& text, const std::function<void(DocumentTab& tab, IScene& scene)>& step)
{
    // The uuid ties the entry to the tab that took the drop.
    DocumentTab* tab = m_host.GetCurrentTab();
    const QString uuid = tab ? tab->GetUuid() : QString();
    QAction* action = m_pDropMenu->addAction(text);
    // The menu, and with it the connection, goes before the drop does.
    QObject::connect(action, &QAction::triggered, m_pDropMenu, [this, uuid, step] {
        // Looked up when the entry is triggered. If the drop was on tab A and tab B is current by
        // then, the uuids differ and nothing happens, so a choice cannot edit the wrong document.
        DocumentTab* current = m_host.GetCurrentTab();
        IScene* scene = current ? current->GetScene() : nullptr;
        if (!scene || current->GetUuid() != uuid)
            return;
        // Qt's event loop calls this, and an exception must not pass through it.
        CatchExceptions([&] { step(*current, *scene); }, LogErrorText);
    });
}

void ViewportDrop::AddGeometryEntry(
    const QString& text, const QString& geometryId,
    const std::function<void(DocumentTab& tab, IScene& scene, IGeometry& geometry)>& step)
{
    AddEntry(text, [geometryId, step](DocumentTab& tab, IScene& scene) {
        // An id no longer in the scene makes the entry do nothing.
        if (IGeometry* geometry = FindGeometry(scene.GetRootNode(), geometryId))
            step(tab, scene, *geometry);
    });
}
