// libFuzzer target: the bytes as copied nodes, pasted into a document with content as the clipboard's data.
#include "FuzzApplication.h"
#include "KeptDocument.h"

#include "scene/Node.h"
#include "scene/Scene.h"

#include "Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzApplication::App();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static KeptDocument kept;

    kept.Remember();
    Node& target = *kept.Get().GetSceneImpl().GetRoot().GetChildren()[0];
    try {
        target.PasteNodes(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size)));
    } catch (const Exception&) {
        // What the reader added before it stopped stays as one undo step, like a whole paste.
    }
    kept.UndoAdded();
    return 0;
}
