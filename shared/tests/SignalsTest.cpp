/*
 * Checks that the scene interfaces expose the Qt signals observers connect to by text, and that
 * such connections deliver. It first compares each interface's meta-object with a list, then looks
 * up the argument types by name, and finally emits from a TestScene to a SceneObserver, on the
 * same thread and across threads. The last step builds on the earlier two: a text connection needs
 * a matching signature, and a queued one needs registered argument types.
 */
#include "TestSceneObjects.h"

#include "IAnimationManager.h"
#include "ICalloutStyleManager.h"
#include "IParameter.h"
#include "ISnapshotManager.h"

#include <QEventLoop>
#include <QMetaMethod>
#include <QMetaType>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

TEST(Signals, InterfacesDeclareExactlyTheirSignals)
{
    struct Row
    {
        const QMetaObject* metaObject;
        const char* className;
        const QMetaObject* superClass;
        // As observers write them; compared after normalisation.
        std::vector<const char*> signalSignatures;
    };
    const Row rows[] = {
        {&ISceneElement::staticMetaObject, "ISceneElement", &QObject::staticMetaObject, {}},
        {&INode::staticMetaObject, "INode", &ISceneElement::staticMetaObject, {}},
        {&IGeometry::staticMetaObject, "IGeometry", &ISceneElement::staticMetaObject, {}},
        {&IScene::staticMetaObject,
         "IScene",
         &QObject::staticMetaObject,
         {"completelyChanged()", "nodeChanged(const INode *, eNodeChanged)",
          "geometryChanged(const IGeometry *, eGeometryChanged)", "selectionChanged()", "keyframesChanged()"}},
        {&IAnimationManager::staticMetaObject,
         "IAnimationManager",
         &QObject::staticMetaObject,
         {"listChanged(IAnimation *)", "stateChanged(IAnimation *, int)"}},
        {&ICalloutStyleManager::staticMetaObject,
         "ICalloutStyleManager",
         &QObject::staticMetaObject,
         {"listChanged(ICalloutStyle *)", "stateChanged(ICalloutStyle *)"}},
        {&ISnapshotManager::staticMetaObject,
         "ISnapshotManager",
         &QObject::staticMetaObject,
         {"listChanged(ISnapshot *)", "stateChanged(ISnapshot *, int)"}},
        {&IParameter::staticMetaObject, "IParameter", &QObject::staticMetaObject, {"changed()"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        const QMetaObject* meta = row.metaObject;
        EXPECT_STREQ(meta->className(), row.className);
        EXPECT_EQ(meta->superClass(), row.superClass);
        // Signals only: no slots, invokables, properties, enumerations or class information.
        EXPECT_EQ(meta->methodCount() - meta->methodOffset(), int(row.signalSignatures.size()));
        // Subtracting the offset leaves only what the class itself declares; QObject's own
        // objectName property, for example, is not counted.
        EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 0);
        EXPECT_EQ(meta->enumeratorCount() - meta->enumeratorOffset(), 0);
        EXPECT_EQ(meta->classInfoCount() - meta->classInfoOffset(), 0);
        for (const char* signature : row.signalSignatures) {
            SCOPED_TRACE(signature);
            const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signature));
            // indexOfSignal gives -1 for an unknown signature and an index below the offset for an
            // inherited one; both end the test here, before method(index) is used.
            ASSERT_GE(index, meta->methodOffset());
            EXPECT_EQ(meta->method(index).methodType(), QMetaMethod::Signal);
        }
    }
}

// Shared registers these at start-up; the test program never registers them itself.
TEST(Signals, ArgumentTypesAreRegisteredByName)
{
    const char* const typeNames[] = {"eNodeChanged", "eGeometryChanged", "const INode*", "const IGeometry*",
                                     "IAnimation*",  "ICalloutStyle*",   "ISnapshot*"};
    for (const char* typeName : typeNames) {
        SCOPED_TRACE(typeName);
        EXPECT_NE(QMetaType::type(typeName), int(QMetaType::UnknownType));
    }
    // qMetaTypeId can register a type by itself, so these comparisons come after the pure name
    // lookups above; they show that the name leads to the same id as the C++ type.
    EXPECT_EQ(QMetaType::type("eNodeChanged"), qMetaTypeId<eNodeChanged>());
    EXPECT_EQ(QMetaType::type("const INode*"), qMetaTypeId<const INode*>());
}

TEST(Signals, TextConnectionReachesObserverOnItsThread)
{
    TestScene scene;
    TestNode node;
    SceneObserver observer;
    ASSERT_TRUE(QObject::connect(&scene, SIGNAL(nodeChanged(const INode*, eNodeChanged)), &observer,
                                 SLOT(onNodeChanged(const INode*, eNodeChanged))));

    emit scene.nodeChanged(&node, NodeChangedVisibility);

    // Sender and observer live on one thread, so the slot has already run inside emit and no event
    // loop is needed.
    EXPECT_EQ(observer.m_iCalls, 1);
    EXPECT_EQ(observer.m_pElement, &node);
    EXPECT_EQ(observer.m_iWhat, NodeChangedVisibility);
    EXPECT_EQ(observer.m_pThread, QThread::currentThread());
}

// Queuing copies the arguments, which needs their types registered by name.
TEST(Signals, TextConnectionQueuesToObserverInAnotherThread)
{
    TestNode node;
    TestGeometry geometry;
    struct Row
    {
        const char* signal;
        const char* slot;
        const QObject* element;
        int what;
    };
    // clang-format off
    const Row rows[] = {
        {SIGNAL(nodeChanged(const INode *, eNodeChanged)), SLOT(onNodeChanged(const INode *, eNodeChanged)), &node,
         NodeChangedName},
        {SIGNAL(geometryChanged(const IGeometry *, eGeometryChanged)),
         SLOT(onGeometryChanged(const IGeometry *, eGeometryChanged)), &geometry, GeometryChangedMaterial},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.signal);
        TestScene scene;
        QThread thread;
        SceneObserver observer;
        // The kind of delivery is chosen at emit time from the thread the observer lives in, so
        // this move is what makes the call a queued one.
        observer.moveToThread(&thread);
        thread.start();
        ASSERT_TRUE(QObject::connect(&scene, row.signal, &observer, row.slot));

        // The loop quits on the observer's report, queued back to this thread; the timer only bounds a
        // broken run.
        QEventLoop loop;
        QObject::connect(&observer, &SceneObserver::received, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        // Both signals are emitted in each row though only one is connected, so a count of 1 also
        // shows that the other one did not arrive.
        emit scene.nodeChanged(&node, NodeChangedName);
        emit scene.geometryChanged(&geometry, GeometryChangedMaterial);
        // The report may be sent before exec starts; since loop belongs to this thread, the quit
        // call waits in the event queue until the loop runs and is not lost.
        loop.exec();

        // The thread must be finished before the fields are read, as they are written there
        // without a lock, and before observer and thread are destroyed at the end of the row.
        thread.quit();
        thread.wait();
        EXPECT_EQ(observer.m_iCalls, 1);
        EXPECT_EQ(observer.m_pElement, row.element);
        EXPECT_EQ(observer.m_iWhat, row.what);
        EXPECT_EQ(observer.m_pThread, &thread);
    }
}
