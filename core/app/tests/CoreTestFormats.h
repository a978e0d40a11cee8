#pragma once

#include "app/Application.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IModelLoader.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "IModelSaver.h"
#include "IModelSaversRegistry.h"
#include "INode.h"
#include "IScene.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <functional>
#include <new>
#include <vector>

// The reader and writer that drive a document's workers in the core instance's tests, under class keys and
// suffixes of their own. Their scripts are set by the test before it starts a load or save.

enum eTestStep
{
    TestStepReads,          // adds a plain node "Step <index>" under the root
    TestStepWaitsForCancel, // reads, then waits until the script's cancelled() is true
    TestStepThrowsException,
    TestStepThrowsBadAlloc,
};

struct sStepsScript
{
    eTestStep steps[4] = {TestStepReads, TestStepReads, TestStepReads, TestStepReads};
    bool checkFails = false;
    std::function<bool()> cancelled;
};

// A stepwise reader of "*.teststeps" files with four steps; it reads nothing from the file.
class TestStepsReader : public IModelLoader, public IModelLoaderSteps
{
    Q_OBJECT
    Q_INTERFACES(IModelLoaderSteps)

public:
    static inline sStepsScript script;
    // A step of TestStepWaitsForCancel has started waiting.
    static inline std::atomic<bool> waiting{false};

    bool CanLoad(const sModelLoadingContext& context) override
    {
        return QFileInfo(context.fileName).suffix() == "teststeps";
    }
    bool NeedsCameraFit() override { return false; }
    void Check(sModelLoadingContext& context) override
    {
        if (script.checkFails)
            throw LoadingException("Invalid test file.", context.fileName);
    }
    void Open(sModelLoadingContext&, IScene* scene) override { m_pScene = scene; }
    int GetStepsCount() override { return 4; }
    void DoStep(sModelLoadingContext&, int index, IMaterialCreator*) override
    {
        switch (script.steps[index]) {
        case TestStepThrowsException:
            throw Exception(QString("Step %1 failed.").arg(index));
        case TestStepThrowsBadAlloc:
            throw std::bad_alloc();
        case TestStepReads:
        case TestStepWaitsForCancel:
            m_pScene->GetRootNode()->CreateChildNode(QString("Step %1").arg(index), SceneElementNode, true);
            break;
        }
        if (script.steps[index] == TestStepWaitsForCancel) {
            waiting = true;
            while (!script.cancelled())
                QThread::msleep(1);
        }
    }
    void LoadNodesFromData(INode*, IScene*, const QByteArray&) override {}

private:
    IScene* m_pScene = nullptr;
};

enum eWriterOutcome
{
    WriterSaves,
    WriterReturnsFalse,
    WriterThrowsFileException,
    WriterThrowsBadAlloc,
};

struct sWriterScript
{
    std::vector<float> progress;
    eWriterOutcome outcome = WriterSaves;
    // Runs inside Save after the progress, on the worker.
    std::function<void()> whileSaving;
};

// A writer of "*.testsave" files: reports the script's progress values, then throws or returns as told.
class TestProgressWriter : public IModelSaver
{
    Q_OBJECT

public:
    static inline sWriterScript script;

    bool Save(const sModelSavingContext& context, IScene*) override
    {
        for (float value : script.progress)
            emit updateProgress(value);
        if (script.whileSaving)
            script.whileSaving();
        switch (script.outcome) {
        case WriterReturnsFalse:
            return false;
        case WriterThrowsFileException:
            throw FileException(context.fileName, "Disk full");
        case WriterThrowsBadAlloc:
            throw std::bad_alloc();
        case WriterSaves:
            break;
        }
        return true;
    }
    QByteArray SaveNodes(const std::vector<INode*>&) override { return {}; }
};

// The class keys (once per process) and the formats in the application's fresh registries, where a plug-in
// would put them: before StartPlugins.
inline void RegisterCoreTestFormats(Application& application)
{
    RegisterClassKey<TestStepsReader>("models.loading.coreTestSteps");
    RegisterClassKey<TestProgressWriter>("models.saving.coreTestWriter");
    application.GetModelLoadersRegistry()->RegisterLoader(
        {"models.loading.coreTestSteps", "Test steps", {"teststeps"}});
    application.GetModelSaversRegistry()->RegisterSaver({"models.saving.coreTestWriter", "Test saves", {"testsave"}},
                                                        IModelSaversRegistry::SceneFormats);
    TestStepsReader::script = {};
    TestStepsReader::waiting = false;
    TestProgressWriter::script = {};
}
