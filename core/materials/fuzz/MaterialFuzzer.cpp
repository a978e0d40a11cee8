// libFuzzer target: the bytes as a material file (its listing and an import) and as the XML that replaces a
// material's content, in a document whose materials and undo stack must come back as they were.
#include "FuzzApplication.h"

#include "scene/Scene.h"

#include "Exceptions.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QUndoStack>

#include <cstddef>
#include <cstdint>
#include <functional>

using namespace FuzzApplication;

namespace {

struct sMaterialDocument
{
    sMaterialDocument()
        : document(NewDocument()), materials(document->GetSceneImpl().GetMaterialManager()),
          undo(document->GetSceneImpl().GetUndoStack()), kept(materials->CreateMaterial(QStringLiteral("Kept"))),
          keptXml(kept->SaveToXml(sModelSavingContext()))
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
        if (kept->SaveToXml(sModelSavingContext()) != keptXml)
            Fail("the replaced material did not come back");
    }

    std::unique_ptr<CoreInstance> document;
    IMaterialManager* materials;
    QUndoStack* undo;
    IMaterial* kept;
    const QByteArray keptXml;
    sModelLoadingContext context;
};

} // namespace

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
    return 0;
}
