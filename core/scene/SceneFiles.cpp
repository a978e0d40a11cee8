// The document's operations across the tree, the material list and the file system: copying nodes, the files it
// refers to, and assigning materials.

#include "scene/Scene.h"

#include "materials/textures/TextureFileNames.h"
#include "scene/meshedits/MaterialCommand.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "IModelSaversRegistry.h"

#include <QUndoCommand>

#include <memory>
#include <set>

namespace {

// Gone from the stack once undone.
class VanishingCommand final : public QUndoCommand
{
public:
    void undo() override { setObsolete(true); }
};

// Ends the macro open at the top of the stack and takes back what it did, leaving nothing to undo or redo of it.
void RollBackMacro(QUndoStack& stack)
{
    stack.endMacro();
    stack.undo();
    // Pushing drops the undone macro, so that no redo brings the failed step back; the pushed command then leaves
    // through its own undo, which the stack announces, so that redo actions turn off.
    stack.push(new VanishingCommand);
    stack.undo();
}

// Runs edit as one undo macro at the top of the stack; when it throws, the macro is rolled back and the
// exception passes on.
template <typename Edit>
void RunAsOneStep(QUndoStack& stack, const QString& text, Edit edit)
{
    stack.beginMacro(text);
    try {
        edit();
    } catch (...) {
        RollBackMacro(stack);
        throw;
    }
    stack.endMacro();
}

// One undo step giving the geometries the material. A material of another document is copied in first, imported
// at the end of this document's list within a macro of the given text, so that its undo removes the copy too.
void AssignMaterial(Scene& scene, const std::vector<IGeometry*>& geometries, IMaterial* material,
                    const QString& foreignText)
{
    IMaterialManager* materials = scene.GetMaterialManager();
    if (ManagerOwnsMaterial(materials, material)) {
        scene.PushCommand(new MaterialCommand(&scene, geometries, material));
        return;
    }
    // The default saving context writes the thumbnail, so the copy keeps its preview.
    const QByteArray xml = material->SaveToXml(sModelSavingContext());
    RunAsOneStep(*scene.GetUndoStack(), foreignText, [&] {
        sModelLoadingContext context;
        context.replaceScene = false;
        IMaterial* imported = materials->ImportMaterial(xml, context, materials->GetMaterialCount());
        scene.PushCommand(new MaterialCommand(&scene, geometries, imported));
    });
}

} // namespace

void Scene::SetMaterial(const std::vector<IGeometry*>& geometries, IMaterial* material)
{
    if (!material || geometries.empty())
        return;
    AssignMaterial(
        *this, geometries, material,
        QStringLiteral("Set material \"%1\" on %2 geometries").arg(material->GetName()).arg(geometries.size()));
}

void Scene::ReplaceMaterial(IMaterial* oldMaterial, IMaterial* newMaterial)
{
    if (!newMaterial)
        return;
    std::vector<IGeometry*> geometries;
    m_root.CollectGeometriesWithMaterial(geometries, oldMaterial);
    if (geometries.empty())
        return;
    AssignMaterial(*this, geometries, newMaterial,
                   QStringLiteral("Replace material \"%1\" with \"%2\" on %3 geometries")
                       .arg(oldMaterial ? oldMaterial->GetName() : QString(), newMaterial->GetName())
                       .arg(geometries.size()));
}

QByteArray Scene::CopyNodes(const std::vector<INode*>& nodes)
{
    // A node below another listed one travels with that one's subtree, whichever comes first in the list.
    const std::set<INode*> listed(nodes.begin(), nodes.end());
    std::set<INode*> taken;
    std::vector<INode*> written;
    for (INode* node : nodes) {
        if (!node || !taken.insert(node).second)
            continue;
        bool below = false;
        for (INode* parent = node->GetParent(SceneElementAll); parent && !below;
             parent = parent->GetParent(SceneElementAll))
            below = listed.count(parent) != 0;
        if (!below)
            written.push_back(node);
    }

    IModelSaversRegistry* registry = m_pApplicationContext ? m_pApplicationContext->GetModelSaversRegistry() : nullptr;
    if (!registry)
        throw LogicException(QStringLiteral("Can't copy nodes: no model saver registry"));
    const std::unique_ptr<IModelSaver> saver(registry->CreateSaver(QStringLiteral("data.mivoScene")));
    return saver->SaveNodes(written);
}

void Scene::CollectUsedFiles(QSet<QString>& files)
{
    files.clear();
    files.insert(GetTextureFileName(m_backgroundColor.GetTexture()));
    files.insert(GetTextureFileName(m_environmentColor.GetTexture()));
    m_root.CollectUsedFiles(files);
    CollectMaterialFileNames(m_pMaterialManager.get(), files);
    files.remove(QString());
}

void Scene::UpdateFileNames(const QMap<QString, QString>& oldToNew)
{
    if (oldToNew.isEmpty())
        return;
    RunAsOneStep(m_undoStack, QStringLiteral("Update file names"), [&] {
        UpdateTextureFileName(oldToNew, m_backgroundColor.GetTexture());
        UpdateTextureFileName(oldToNew, m_environmentColor.GetTexture());
        UpdateMaterialFileNames(m_pMaterialManager.get(), oldToNew);
        m_root.UpdateFileNames(oldToNew);
    });
}
