#pragma once

#include "IModelLoader.h"
#include "IModelLoaderSteps.h"

#include <functional>

// The native reader as pasting sees it: accepts any "*.mivoScene" name and runs the script the test set
// for LoadNodesFromData. Registered by TestApplicationContext under a class key of its own.
class FakeSceneReader : public IModelLoader, public IModelLoaderSteps
{
    Q_OBJECT
    Q_INTERFACES(IModelLoaderSteps)

public:
    using Script = std::function<void(INode* parent, IScene* scene, const QByteArray& data)>;

    static void SetScript(Script script);

    bool CanLoad(const sModelLoadingContext& context) override;
    bool NeedsCameraFit() override { return false; }
    void Open(sModelLoadingContext&, IScene*) override {}
    int GetStepsCount() override { return 0; }
    void DoStep(sModelLoadingContext&, int, IMaterialCreator*) override {}
    void LoadNodesFromData(INode* parent, IScene* scene, const QByteArray& data) override;
};
