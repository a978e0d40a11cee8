/*
 * Keeps the test's script in one function-local static, so a script set without an instance
 * reaches whichever reader later loads nodes.
 */
#include "FakeSceneReader.h"

#include <QFileInfo>

namespace {

FakeSceneReader::Script& CurrentScript()
{
    static FakeSceneReader::Script script;
    return script;
}

} // namespace

void FakeSceneReader::SetScript(Script script)
{
    CurrentScript() = std::move(script);
}

bool FakeSceneReader::CanLoad(const sModelLoadingContext& context)
{
    return QFileInfo(context.fileName).suffix().compare(QLatin1String("mivoScene"), Qt::CaseInsensitive) == 0;
}

void FakeSceneReader::LoadNodesFromData(INode* parent, IScene* scene, const QByteArray& data)
{
    // Calling an empty std::function would throw; without a script nothing is loaded.
    if (CurrentScript())
        CurrentScript()(parent, scene, data);
}
