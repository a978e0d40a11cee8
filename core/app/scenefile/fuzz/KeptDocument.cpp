/*
 * Keeps one document alive across inputs and checks that each read can be taken back. The
 * constructor fills and saves it; after that each input needs Remember, the read and UndoAdded, in
 * this order, because UndoAdded compares against what Remember stored.
 */
#include "KeptDocument.h"

#include "FuzzApplication.h"

#include "scene/Node.h"
#include "scene/Scene.h"

#include <QUndoStack>

#include <functional>

using namespace FuzzApplication;

KeptDocument::KeptDocument() : m_pDocument(NewDocument())
{
    Scene& scene = m_pDocument->GetSceneImpl();
    auto* group = scene.GetRoot().CreateChildNode(QStringLiteral("Kept"), SceneElementNode, true);
    group->CreateChildNode(QStringLiteral("Kept child"), SceneElementMeshNode, true);
    // An undoable edit, so that a stray push or pop shows.
    scene.GetNameParameter()->SetValue(QStringLiteral("Kept document"));
    m_pDocument->SaveScene(Folder() + QStringLiteral("/kept.mivoScene"), {true, false, true});
    Remember();
    // The one undo step is the name edit, so creating the nodes and saving must push none.
    if (m_nodeNames.size() != 2 || m_iUndoCount != 1 || m_sFileName.isEmpty())
        Fail("the kept document was not made");
}

void KeptDocument::Remember()
{
    QUndoStack* undo = m_pDocument->GetSceneImpl().GetUndoStack();
    m_sFileName = m_pDocument->GetFileName();
    m_nodeNames = NodeNames();
    m_iUndoCount = undo->count();
    m_iUndoIndex = undo->index();
}

void KeptDocument::UndoAdded()
{
    QUndoStack* undo = m_pDocument->GetSceneImpl().GetUndoStack();
    // A read that added nothing may push nothing.
    if (undo->index() == m_iUndoIndex + 1)
        undo->undo();
    else if (undo->index() != m_iUndoIndex)
        Fail("a read made more than one undo step");
    if (NodeNames() != m_nodeNames)
        Fail("a read, undone, left the document's nodes changed");
    if (m_pDocument->GetFileName() != m_sFileName)
        Fail("a read changed the document's file name");
    // Compared with the index, not the old count: a push deletes steps that were undone before, so
    // the count may change while the earlier steps remain.
    if (undo->count() < m_iUndoIndex)
        Fail("a read dropped earlier undo steps");
}

QStringList KeptDocument::NodeNames() const
{
    // Lists each parent before its children and leaves out the root itself.
    QStringList names;
    const std::function<void(Node&)> collect = [&](Node& node) {
        for (Node* child : node.GetChildren()) {
            names << child->GetName();
            collect(*child);
        }
    };
    collect(m_pDocument->GetSceneImpl().GetRoot());
    return names;
}
