// libFuzzer target: the bytes as a native scene file, loaded into a document and imported into a document with
// content, each on the worker as the program does it. The picture plug-in decodes its lightmaps and snapshot previews,
// and the textures it names beside it (FuzzPictures).
#include "FuzzApplication.h"
#include "KeptDocument.h"

#include <cstddef>
#include <cstdint>

using namespace FuzzApplication;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzApplication::App();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static const QString path = Folder() + QStringLiteral("/input.mivoScene");
    static const std::unique_ptr<CoreInstance> loaded = NewDocument();
    static KeptDocument kept;

    WriteFile(path, QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size)));
    // A load replaces whatever the previous input left.
    LoadAndTurnEvents(*loaded, path, true);

    kept.Remember();
    LoadAndTurnEvents(kept.Get(), path, false);
    kept.UndoAdded();
    return 0;
}
