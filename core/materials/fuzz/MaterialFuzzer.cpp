// libFuzzer target: the bytes as a material file (its listing and an import) and as the XML that replaces a
// material's content, in a document whose materials and undo stack must come back as they were. The picture plug-in
// decodes the thumbnails, the textures the material names beside it (FuzzPictures), and the bytes themselves when
// the listing takes them for a picture.
#include "FuzzApplication.h"

#include "materials/MaterialImpl.h"
#include "scene/Scene.h"

#include "Exceptions.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QDomDocument>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>
#include <functional>

using namespace FuzzApplication;

namespace {

// The same elements, attributes and texts in the same order: what the material file would hold, without writing it.
bool SameNode(const QDomNode& a, const QDomNode& b)
{
    if (a.nodeType() != b.nodeType() || a.nodeName() != b.nodeName() || a.nodeValue() != b.nodeValue())
        return false;
    const QDomNamedNodeMap attributesA = a.attributes();
    const QDomNamedNodeMap attributesB = b.attributes();
    if (attributesA.count() != attributesB.count())
        return false;
    for (int index = 0; index < attributesA.count(); ++index) {
        const QDomAttr attribute = attributesA.item(index).toAttr();
        if (!attributesB.contains(attribute.name()) ||
            attributesB.namedItem(attribute.name()).toAttr().value() != attribute.value())
            return false;
    }
    QDomNode childA = a.firstChild();
    QDomNode childB = b.firstChild();
    for (; !childA.isNull() && !childB.isNull(); childA = childA.nextSibling(), childB = childB.nextSibling()) {
        if (!SameNode(childA, childB))
            return false;
    }
    return childA.isNull() && childB.isNull();
}

// The material's content as the file writer sees it.
QDomDocument ContentOf(MaterialImpl& material)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("material"));
    document.appendChild(root);
    material.WriteXml(document, root, sModelSavingContext());
    return document;
}

struct sMaterialDocument
{
    sMaterialDocument()
        : document(NewDocument()), materials(document->GetSceneImpl().GetMaterialManager()),
          undo(document->GetSceneImpl().GetUndoStack()),
          kept(qobject_cast<MaterialImpl*>(materials->CreateMaterial(QStringLiteral("Kept")))),
          keptContent(ContentOf(*kept))
    {
        context.fileName = Folder() + QStringLiteral("/input.mivoMaterial");
        context.folder = Folder();
    }

    // Undoes the step a call made; a call that failed must have made none.
    void UndoStep(bool failed, int undoIndex, size_t materialCount)
    {
        if (failed) {
            if (undo->index() != undoIndex || undo->count() < undoIndex)
                Fail("a failed material read changed the undo stack");
        } else {
            if (undo->index() != undoIndex + 1)
                Fail("a material read made no single undo step");
            undo->undo();
        }
        if (materials->GetMaterialCount() != materialCount)
            Fail("the material list did not come back");
    }

    // Once per input, after both steps: undoing the replacement restores what the material was before it, so a
    // change the import made to it would still show here.
    void CheckKept() const
    {
        if (!SameNode(ContentOf(*kept).documentElement(), keptContent.documentElement()))
            Fail("the replaced material did not come back");
    }

    std::unique_ptr<CoreInstance> document;
    IMaterialManager* materials;
    QUndoStack* undo;
    MaterialImpl* kept;
    const QDomDocument keptContent;
    sModelLoadingContext context;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzApplication::App();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static sMaterialDocument document;
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));

    App().LoadMaterialInformation(xml);

    const size_t materialCount = document.materials->GetMaterialCount();
    const auto tryStep = [&](const std::function<void()>& step) {
        const int undoIndex = document.undo->index();
        bool failed = false;
        try {
            step();
        } catch (const Exception&) {
            failed = true;
        }
        document.UndoStep(failed, undoIndex, materialCount);
    };
    tryStep([&] { document.materials->ImportMaterial(xml, document.context, materialCount); });
    tryStep([&] { document.materials->ReplaceMaterial(document.kept, xml, document.context); });
    document.CheckKept();
    return 0;
}
