/*
 * Checks that AnimationInfo keeps its rows, its published names, the current animation and the
 * calls to the root in step with the scene's animation manager. Each test fills a document through
 * the manager, acts on a presenter or the manager and compares what both then show. The table
 * tests make a new document per case, and their presenter has to be gone before the next one
 * replaces it. The last test loads through a reader of its own that holds the worker until
 * released, to see what the panel does during a load.
 */
#include "AnimationInfo.h"
#include "AnimationProxy.h"

#include "ListPresenterTestSupport.h"
#include "ProxyTestSupport.h"

#include "ClassKeys.h"
#include "FakeAppInterfaces.h"
#include "GuiApplication.h"
#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IModelLoadersRegistry.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "SceneTypes.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlContext>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// An empty document and a recording root; the presenters a test makes go before both.
class AnimationPresenterTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_pRoot = std::make_unique<RecordingRoot>(m_engine);
    }

    // Asked anew at each use, because the table tests replace m_pDocument and a kept pointer would
    // belong to the old scene.
    IAnimationManager* Manager() const { return Scene()->GetAnimationManager(); }
    QUndoStack* Undo() const { return Scene()->GetUndoStack(); }

    // "Animation 1" and on, without undo steps.
    void AddAnimations(int count) const
    {
        for (int i = 0; i < count; ++i)
            Manager()->CreateAnimation(0.0f, 100.0f);
    }

    std::unique_ptr<AnimationInfo> Attached()
    {
        auto presenter = std::make_unique<AnimationInfo>(Scene());
        presenter->SetContext(m_engine.rootContext(), m_pRoot->Get());
        return presenter;
    }

    // A name never set gives an invalid variant, while one the presenter has left holds a null
    // object.
    QVariant Published(const char* name) const { return m_engine.rootContext()->contextProperty(name); }

    // The names the rows show, in row order.
    static QStringList RowNames(AnimationInfo& presenter)
    {
        QStringList names;
        QStandardItemModel* model = presenter.GetModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(ProxyValue(model->item(row)->data(AnimationInfo::AnimationRole), "name"));
        return names;
    }

    // Declared before the root made from it, so it is destroyed after it.
    QQmlEngine m_engine;
    std::unique_ptr<RecordingRoot> m_pRoot;
};

const std::vector<sProxyEntry> AnimationEntries = {
    {"name", "Name", "StringParamProxy"},        {"frame", "Frame", "ScalarParamProxy"},
    {"startFrame", "Start", "ScalarParamProxy"}, {"endFrame", "End", "ScalarParamProxy"},
    {"fps", "Speed", "ScalarParamProxy"},        {"controlsCamera", "Controls camera", "BooleanParamProxy"},
};

} // namespace

TEST_F(AnimationPresenterTest, RowsHoldTheSixProxiesOfEachAnimationUnderRole257)
{
    AddAnimations(2);
    AnimationProxy proxy(Manager()->GetAnimation(1));
    ExpectProxyEntries(proxy.GetProxies(), AnimationEntries);

    std::unique_ptr<AnimationInfo> presenter = Attached();
    // The literal pins the role: 257 is Qt::UserRole + 1, and a renumbered AnimationRole would
    // fail here.
    EXPECT_EQ(presenter->GetModel()->roleNames().value(257), "animation");
    EXPECT_EQ(RowNames(*presenter), QStringList({"Animation 1", "Animation 2"}));
    EXPECT_EQ(presenter->GetModel()->item(1)->data(257).toMap().keys(), proxy.GetMap().keys());
    EXPECT_EQ(Published("animationsList").value<QObject*>(), presenter->GetModel());
    EXPECT_EQ(Published("animationPresenter").value<QObject*>(), presenter.get());
    // Nothing is current right after an attach.
    EXPECT_EQ(ProxyValue(Published("currentAnimation"), "name"), "null");
    EXPECT_EQ(m_pRoot->TakeCalls(), QStringList());

    // A list change rebuilds the rows from the manager.
    AddAnimations(1);
    // No events are processed in between: the rows follow the manager's signal within the call.
    EXPECT_EQ(RowNames(*presenter), QStringList({"Animation 1", "Animation 2", "Animation 3"}));
}

TEST_F(AnimationPresenterTest, CommandsChangeTheCurrentAnimationAndTellTheRoot)
{
    struct sCase
    {
        const char* name;
        int animations;
        int current; // chosen through setAnimation before the step; -1 none
        // Gets the manager too, so a step can change the list or the active index without going
        // through the presenter.
        std::function<void(AnimationInfo&, IAnimationManager*)> step;
        QStringList rows;
        QString currentName; // of "currentAnimation", "null" when null
        QStringList rootCalls;
        int activeIndex; // -2: not asked
        int undoSteps;
    };
    // The values follow sCase's field order. In the out-of-range case two indexes differ: with two
    // animations, setAnimation(2) makes the root hear -1 while the manager's active index becomes
    // 2. Creating makes the new animation current but leaves the active index at -1.
    const sCase cases[] = {
        {"create appends the next animation and makes it current",
         1,
         -1,
         [](AnimationInfo& p, IAnimationManager*) { p.createAnimation(); },
         {"Animation 1", "Animation 2"},
         "Animation 2",
         {"setAnimation(1)"},
         -1,
         1},
        {"setAnimation(-1) leaves none and still sets the active index",
         2,
         1,
         [](AnimationInfo& p, IAnimationManager*) { p.setAnimation(-1); },
         {"Animation 1", "Animation 2"},
         "null",
         {"setAnimation(-1)"},
         -1,
         0},
        {"setAnimation of the current row publishes nothing and still sets the active index",
         2,
         1,
         [](AnimationInfo& p, IAnimationManager* m) {
             // Moves the active index away behind the presenter, so the expected 1 can only come
             // from the second setAnimation(1).
             m->SetActiveAnimation(-1);
             p.setAnimation(1);
         },
         {"Animation 1", "Animation 2"},
         "Animation 2",
         {},
         1,
         0},
        {"setAnimation out of range leaves none",
         2,
         0,
         [](AnimationInfo& p, IAnimationManager*) { p.setAnimation(2); },
         {"Animation 1", "Animation 2"},
         "null",
         {"setAnimation(-1)"},
         2,
         0},
        {"deleting the only animation leaves an empty list",
         1,
         0,
         [](AnimationInfo& p, IAnimationManager*) { p.deleteAnimation(); },
         {},
         "null",
         {"setAnimation(-1)"},
         -2,
         1},
        {"deleting without a current animation does nothing",
         1,
         -1,
         [](AnimationInfo& p, IAnimationManager*) { p.deleteAnimation(); },
         {"Animation 1"},
         "null",
         {},
         -2,
         0},
        {"a move is a removal and an insertion of the moved animation",
         3,
         0,
         [](AnimationInfo&, IAnimationManager* m) { m->MoveAnimation(m->GetAnimation(2), 0); },
         {"Animation 3", "Animation 1", "Animation 2"},
         "Animation 3",
         {"setAnimation(-1)", "setAnimation(0)"},
         -2,
         1},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        AddAnimations(test.animations);
        std::unique_ptr<AnimationInfo> presenter = Attached();
        presenter->setAnimation(test.current);
        // Empties the record of the calls that choosing the start animation made, so rootCalls
        // covers the step alone.
        m_pRoot->TakeCalls();
        const int undoBefore = Undo()->count();

        test.step(*presenter, Manager());
        // createAnimation adds its animation later from the event loop; without this the first
        // case would still see one row.
        QCoreApplication::processEvents();

        EXPECT_EQ(RowNames(*presenter), test.rows);
        EXPECT_EQ(ProxyValue(Published("currentAnimation"), "name"), test.currentName);
        EXPECT_EQ(m_pRoot->TakeCalls(), test.rootCalls);
        // -2 marks a case that leaves the index unchecked, since -1 already means no active
        // animation.
        if (test.activeIndex != -2) {
            EXPECT_EQ(Manager()->GetActiveAnimationIndex(), test.activeIndex);
        }
        EXPECT_EQ(Undo()->count() - undoBefore, test.undoSteps);
        // Destroyed while its document still lives; the next turn replaces m_pDocument.
        presenter.reset();
    }
}

TEST_F(AnimationPresenterTest, CreateAnimationReturnsBeforeTheAnimationIsAdded)
{
    std::unique_ptr<AnimationInfo> presenter = Attached();
    // Placed before the call, so a signal sent from inside createAnimation would be counted and
    // break the 0 below.
    QSignalSpy lists(Manager(), &IAnimationManager::listChanged);

    presenter->createAnimation();
    EXPECT_EQ(Manager()->GetAnimationCount(), 0u);
    EXPECT_EQ(lists.count(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return lists.count() == 1; }, 10000));
    EXPECT_EQ(Manager()->GetAnimationCount(), 1u);
    EXPECT_EQ(presenter->GetCurrentAnimation(), Manager()->GetAnimation(0));
    EXPECT_EQ(presenter->GetCurrentAnimationIndex(), 0);
    // Undone, the animation leaves the panel with none current.
    Undo()->undo();
    EXPECT_EQ(presenter->GetModel()->rowCount(), 0);
    EXPECT_EQ(presenter->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(m_pRoot->TakeCalls(), QStringList({"setAnimation(0)", "setAnimation(-1)"}));
}

TEST_F(AnimationPresenterTest, PublishesOnlyWhileAttachedAndNullsTheNamesItLeaves)
{
    AddAnimations(2);
    AnimationInfo presenter(Scene());
    // Without a context the presenter still keeps the choice but publishes nothing.
    presenter.setAnimation(1);
    EXPECT_EQ(presenter.GetCurrentAnimationIndex(), 1);
    QQmlContext* context = m_engine.rootContext();
    EXPECT_FALSE(context->contextProperty("animationsList").isValid());

    presenter.SetContext(context, m_pRoot->Get());
    // Setting the context drops the choice made before, so no animation is current afterwards.
    presenter.SetContext(context, nullptr);
    EXPECT_EQ(ProxyValue(Published("currentAnimation"), "name"), "null");
    presenter.setAnimation(0);
    EXPECT_EQ(ProxyValue(Published("currentAnimation"), "name"), "Animation 1");
    // The same context keeps its root.
    EXPECT_EQ(m_pRoot->TakeCalls(), QStringList({"setAnimation(0)"}));

    // Leaving a context sets the three names to null, so QML bindings do not keep pointing at a
    // presenter that may go.
    presenter.SetContext(nullptr, nullptr);
    for (const char* name : {"animationsList", "animationPresenter", "currentAnimation"})
        EXPECT_EQ(Published(name).value<QObject*>(), nullptr) << name;
    presenter.setAnimation(1);
    EXPECT_EQ(m_pRoot->TakeCalls(), QStringList());
}

TEST_F(AnimationPresenterTest, KeyframesAreTheScenesAndFollowItsSignal)
{
    AddAnimations(1);
    INode* node = Scene()->GetRootNode()->CreateChildNode("Node", SceneElementNode, true);
    AnimationInfo presenter(Scene());
    QSignalSpy sceneSignals(Scene(), &IScene::keyframesChanged);
    QSignalSpy presenterSignals(&presenter, &AnimationInfo::keyframeListChanged);
    EXPECT_EQ(presenter.property("keyframes").toList(), QVariantList());

    // The keyframe is set for the selected node at frame 24 of the animation that setAnimation has
    // made active.
    presenter.setAnimation(0);
    Scene()->SetSelection({node}, SelectionReplace);
    Manager()->GetAnimation(0)->GetFrameParameter()->SetValue(24.0f);
    Scene()->SetAnimationKeyframe();

    // Rules out that the next comparison passes with zero signals on both sides.
    EXPECT_GT(sceneSignals.count(), 0);
    EXPECT_EQ(presenterSignals.count(), sceneSignals.count());
    EXPECT_EQ(presenter.property("keyframes").toList(), Scene()->GetAnimationKeyframes());
    // Two empty lists would be equal as well, so the list is checked for content.
    EXPECT_FALSE(presenter.property("keyframes").toList().isEmpty());
}

TEST_F(AnimationPresenterTest, DropsMoveTheLinkedAnimationsOneUndoStepEach)
{
    for (const sListDropCase& test : ListDropCases) {
        SCOPED_TRACE(test.name);
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        AddAnimations(test.count);
        // Pointers stay with their animation when rows move, so they tell the order before and
        // after apart.
        std::vector<IAnimation*> before;
        for (int i = 0; i < test.count; ++i)
            before.push_back(Manager()->GetAnimation(static_cast<size_t>(i)));
        AnimationInfo presenter(Scene());
        presenter.setAnimation(test.current);
        QStringList urls;
        for (const QString& rest : test.rests)
            urls.append("mivo://animation/" + rest);

        presenter.dropUrls(Urls(urls), test.index);

        std::vector<IAnimation*> expected;
        // Each entry is the old row that ends up at this place: the order 2, 0, 1 puts the third
        // animation first.
        for (int row : test.order)
            expected.push_back(before[static_cast<size_t>(row)]);
        std::vector<IAnimation*> after;
        for (int i = 0; i < test.count; ++i)
            after.push_back(Manager()->GetAnimation(static_cast<size_t>(i)));
        EXPECT_EQ(after, expected);
        const bool moved = after != before;
        // A drop that leaves the order as it was adds no undo step.
        EXPECT_EQ(Undo()->count(), moved ? 1 : 0);
        // The moved animation becomes current.
        if (moved) {
            // The first link's text is read as the row the animation had before the drop, hence
            // the lookup in before.
            EXPECT_EQ(presenter.GetCurrentAnimation(), before[static_cast<size_t>(test.rests.front().toInt())]);
        }
    }
}

TEST_F(AnimationPresenterTest, CanDropOnlyItsOwnLinks)
{
    AddAnimations(2);
    AnimationInfo presenter(Scene());
    for (const sListCanDropCase& test : ListCanDropCases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(presenter.canDropUrls(LinkUrls(test.urls, "mivo://animation/", "mivo://calloutstyle/"), 0), test.can);
    }
}

namespace {

// A stepwise reader of "*.animsteps" files that reads nothing: its one step appends two animations without undo and
// waits until the test releases it. Runs on the load's worker.
class WaitingAnimationsReader : public FakeSceneReader
{
    Q_OBJECT

public:
    // Static, since the load makes the reader from its class key and the test holds no instance;
    // atomic, since the worker and the test's thread share them.
    static inline std::atomic<bool> waiting{false};
    static inline std::atomic<bool> released{false};

    bool CanLoad(const sModelLoadingContext& context) override { return context.fileName.endsWith(".animsteps"); }
    void Open(sModelLoadingContext&, IScene* scene) override { m_pScene = scene; }
    int GetStepsCount() override { return 1; }
    void DoStep(sModelLoadingContext&, int, IMaterialCreator*) override
    {
        m_pScene->GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
        m_pScene->GetAnimationManager()->CreateAnimation(0.0f, 20.0f);
        // Set after both additions, so a test that sees it knows both list changes were already
        // told.
        waiting = true;
        // Holds the load open; the worker leaves this loop only after the test sets released.
        while (!released)
            QThread::msleep(1);
    }

private:
    IScene* m_pScene = nullptr;
};

} // namespace

TEST_F(AnimationPresenterTest, AListChangedDuringALoadIsReadOnceTheLoadHasEnded)
{
    // A local static runs once per process, so repeating the test does not register the key and
    // loader again.
    static const bool registered = [] {
        RegisterClassKey<WaitingAnimationsReader>("models.loading.animationInfoTestSteps");
        auto* application = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        application->GetModelLoadersRegistry()->RegisterLoader(
            {"models.loading.animationInfoTestSteps", "Animation test steps", {"animsteps"}});
        return true;
    }();
    ASSERT_TRUE(registered);
    // The flags are static and may keep true from an earlier run, which would end both waits too
    // early.
    WaitingAnimationsReader::waiting = false;
    WaitingAnimationsReader::released = false;
    QTemporaryDir folder;
    const QString path = folder.filePath("import.animsteps");
    // An empty file is enough: the reader goes by the name and reads nothing.
    QFile(path).open(QIODevice::WriteOnly);
    AddAnimations(1);
    std::unique_ptr<AnimationInfo> presenter = Attached();
    // Rows appended one at a time: a second rebuild after the load would append three more.
    int rowsWhileLoading = 0;
    int rows = 0;
    QObject::connect(presenter->GetModel(), &QAbstractItemModel::rowsInserted, [&] {
        ++rows;
        if (m_pDocument->IsLoading())
            ++rowsWhileLoading;
    });
    // Ties the connection to this scope: the document outlives the test body, while the lambda
    // refers to the local ended.
    QObject receiver;
    bool ended = false;
    QObject::connect(m_pDocument.get(), &ICoreInstance::sceneLoadingDone, &receiver, [&] { ended = true; });

    ASSERT_TRUE(m_pDocument->LoadScene(path, sLoadingOptions{false, false}));
    ASSERT_TRUE(QTest::qWaitFor([] { return WaitingAnimationsReader::waiting.load(); }, 60000));
    // The worker's list signals were posted before it started waiting.
    QCoreApplication::processEvents();
    // Two animations have been added by now, yet the rows still show the list from before the
    // load.
    EXPECT_EQ(RowNames(*presenter), QStringList({"Animation 1"}));

    WaitingAnimationsReader::released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsWhileLoading, 0);
    // One rebuild appends 1 + 2 = 3 rows; a rebuild per list change would give more.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(RowNames(*presenter), QStringList({"Animation 1", "Animation 2", "Animation 3"}));
    // The last animation the list's changes named is current.
    EXPECT_EQ(presenter->GetCurrentAnimationIndex(), 2);
    EXPECT_EQ(m_pRoot->TakeCalls(), QStringList({"setAnimation(2)"}));
}

#include "AnimationInfoTest.moc"
