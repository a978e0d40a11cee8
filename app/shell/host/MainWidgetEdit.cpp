// The edit invokables and menu handlers, each handing its command to EditCommands at a guarded boundary.
#include "MainWidget.h"

void MainWidget::onClipboardChanged()
{
    // The member is refreshed before the signal, so a slot that reads it back gets the new value.
    // Unlike setHasCopiedNodes, this emits even when the value is the same.
    m_bHasCopiedNodes = m_edit.HasCopiedNodes();
    m_menus.OnClipboardChanged(m_bHasCopiedNodes);
    emit clipboardChanged();
}

void MainWidget::editCopy()
{
    Guarded([this] { m_edit.Copy(); });
}

// Guarded's result is what links the two steps: the delete follows only when it reports true for
// the copy.
void MainWidget::editCut()
{
    // What could not be copied stays in the document.
    if (Guarded([this] { m_edit.Copy(); }))
        editDelete();
}

// clang-format off
void MainWidget::editPaste() { Guarded([this] { m_edit.Paste(); }); }
// Also the second half of editCut, where it runs under a guard of its own, apart from the copy.
void MainWidget::editDelete() { Guarded([this] { m_edit.Delete(); }); }
void MainWidget::editShowHide() { Guarded([this] { m_edit.ShowHide(); }); }
void MainWidget::extractMeshes() { Guarded([this] { m_edit.ExtractMeshes(); }); }
void MainWidget::combineMeshes() { Guarded([this] { m_edit.CombineMeshes(); }); }
void MainWidget::putOnTheFloor() { Guarded([this] { m_edit.PutOnTheFloor(); }); }
void MainWidget::groupSelected() { Guarded([this] { m_edit.GroupSelected(); }); }
void MainWidget::fixTransparency() { Guarded([this] { m_edit.FixTransparency(); }); }
void MainWidget::undo() { Guarded([this] { m_edit.Undo(); }); }
void MainWidget::redo() { Guarded([this] { m_edit.Redo(); }); }
void MainWidget::setAnimationKeyframe() { Guarded([this] { m_edit.SetAnimationKeyframe(); }); }
void MainWidget::deleteAnimationKeyframe() { Guarded([this] { m_edit.DeleteAnimationKeyframe(); }); }
void MainWidget::copyAnimationKeyframe() { Guarded([this] { m_edit.CopyAnimationKeyframe(); }); }
void MainWidget::pasteAnimationKeyframe() { Guarded([this] { m_edit.PasteAnimationKeyframe(); }); }
// clang-format on

bool MainWidget::canPasteAnimationKeyframe()
{
    // Starts as false so that a call which fails inside the guard answers "cannot paste". The
    // lambda writes to this local by reference, so it has to run before Guarded returns.
    bool result = false;
    Guarded([&] { result = m_edit.CanPasteAnimationKeyframe(); });
    return result;
}
