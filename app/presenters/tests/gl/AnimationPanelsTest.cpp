/*
 * Drives the animation panel, the timeline, the callout style window and the startup animations
 * window of the real Main.qml and checks the results in the document. The fixture finds controls
 * by object name, invokes their signals and functions directly and reads the values of the proxies
 * behind them. Many effects arrive only through the event loop, so the tests wait for a condition
 * before they go on. A message handler gathers QML warnings from before the widget is made, and
 * each test ends by requiring that there were none.
 */
#include "AnimationInfo.h"
#include "CalloutStyleInfo.h"
#include "host/DocumentTab.h"

#include "MainWidgetSceneFixture.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "ICalloutStyle.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "StartupAnimation.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <mutex>

namespace {

// The item of that name below the item; views parent their delegates only as items.
QQuickItem* ItemNamed(QQuickItem* item, const QString& objectName)
{
    // Depth first: a child is compared before its own descendants, and the first match wins. The
    // starting item itself is not compared.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = ItemNamed(child, objectName))
            return found;
    }
    return nullptr;
}

// Main.qml in the main widget with the animation and callout style panels, noting every warning about a QML file
// of the program.
class AnimationPanelsTest : public MainWidgetSceneTest
{
protected:
    void SetUp() override
    {
        {
            // The lock ends with this block, before the handler can run. The handler takes the
            // same mutex, which must not be locked twice by one thread.
            const std::lock_guard<std::mutex> lock(s_mutex);
            // The list is static and would otherwise still hold the warnings of the previous test.
            s_warnings.clear();
        }
        // Installed before the base sets up the widget, so that warnings from loading the QML are
        // caught too.
        s_previousHandler = qInstallMessageHandler(NoteQmlWarning);
        MainWidgetSceneTest::SetUp();
        // The root is missing when the QML failed to load, and the gathered warnings then say why.
        ASSERT_NE(RootItem(), nullptr) << Warnings().join('\n').toStdString();
    }

    void TearDown() override
    {
        // The base goes first, so messages from taking down the widget still pass through this
        // handler. Only then is the previous one put back.
        MainWidgetSceneTest::TearDown();
        qInstallMessageHandler(s_previousHandler);
    }

    // Returns a copy made under the lock, so the caller can read it while further messages arrive.
    static QStringList Warnings()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_warnings;
    }

    QQuickItem* RootItem() const { return m_pWidget->rootObject(); }
    QVariant Published(const char* name) const { return m_pWidget->rootContext()->contextProperty(name); }
    QQuickWindow* Window(const char* objectName) const { return RootItem()->findChild<QQuickWindow*>(objectName); }

    // Emits the signal directly, without a mouse event or a position. That would work on a
    // disabled control as well, so the state is checked first. A failed assertion leaves only this
    // function, and the calling test goes on.
    static void Click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        QMetaObject::invokeMethod(item, "clicked");
    }

    // The value of the proxy the control under the item shows; "none" without a control or a proxy.
    static QString ControlValue(QQuickItem* item, const QString& key)
    {
        QQuickItem* control = item ? ItemNamed(item, key) : nullptr;
        auto* proxy = control ? control->property("proxy").value<QObject*>() : nullptr;
        return proxy ? proxy->property("value").toString() : QStringLiteral("none");
    }

private:
    // Can be called from any thread that logs, hence the mutex. Messages above debug and info
    // level that start with the path of the QML files are kept, and every message goes on to the
    // previous handler after the lock is released.
    static void NoteQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.startsWith(QLatin1String("qrc:/qml/"))) {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_warnings.append(message);
        }
        s_previousHandler(type, context, message);
    }

    // Static, because Qt takes a plain function as the handler, and that has no fixture object to
    // reach.
    static inline std::mutex s_mutex;
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previousHandler = nullptr;
};

} // namespace

TEST_F(AnimationPanelsTest, PlusMakesTheActiveAnimationWhoseTimelineSetsFramesAndKeyframes)
{
    NewDocument();
    INode* node = AddNode("Box", SceneElementNode);
    QMetaObject::invokeMethod(RootItem(), "activateRightTab", Q_ARG(QVariant, 4));
    // The panel is found through its list, as the item that holds "animationRows".
    QQuickItem* panel =
        ItemNamed(RootItem(), "animationRows") ? ItemNamed(RootItem(), "animationRows")->parentItem() : nullptr;
    ASSERT_NE(panel, nullptr);
    // Without an animation the control has no proxy to show.
    EXPECT_EQ(ControlValue(panel, "name"), "none");

    Click(ItemNamed(panel, "createAnimation"));
    IAnimationManager* animations = Scene()->GetAnimationManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return animations->GetAnimationCount() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlValue(panel, "name") == "Animation 1"; }));
    QQuickItem* rowName = ItemNamed(panel, "rowName");
    ASSERT_NE(rowName, nullptr);
    EXPECT_EQ(rowName->property("text").toString(), "Animation 1");
    // The panel handed the new row back, which made it the document's active animation.
    EXPECT_EQ(animations->GetActiveAnimationIndex(), 0);
    // The timeline's content is made once an animation is current, and goes with it.
    QPointer<QQuickItem> ruler;
    // The ruler does not exist at first, so each try looks it up again and stores it. The guarded
    // pointer later shows when it has been deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ruler = ItemNamed(RootItem(), "ruler")) && ruler->isVisible(); }));

    // Climbs from the ruler to the first item that has a "frameParam" property, which is the one
    // with the setFrame function.
    QQuickItem* timeline = ruler;
    while (timeline && !timeline->property("frameParam").isValid())
        timeline = timeline->parentItem();
    ASSERT_NE(timeline, nullptr);
    QMetaObject::invokeMethod(timeline, "setFrame", Q_ARG(QVariant, 24));
    EXPECT_EQ(animations->GetAnimation(0)->GetFrameParameter()->GetValue(), 24.0f);
    Select({node});
    QQuickItem* setKeyframe = ItemNamed(timeline, "setKeyframe");
    // The button is enabled some time after the selection, and Click fails on a disabled item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return setKeyframe->isEnabled(); }));
    Click(setKeyframe);
    // One keyframe for the one selected node gives one tick.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ItemNamed(timeline, "keyframeTicks")->property("count").toInt() == 1; }));

    Click(ItemNamed(panel, "deleteAnimation"));
    // Deleting the only animation also removes the timeline's content, which turns the guarded
    // pointer null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ruler.isNull(); }));
    EXPECT_EQ(ControlValue(panel, "name"), "none");
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}

TEST_F(AnimationPanelsTest, TheCalloutStyleWindowShowsTheCurrentStyleAndClonesIt)
{
    DocumentTab* tab = NewDocument();
    ICalloutStyleManager* styles = Scene()->GetCalloutStyleManager();
    styles->AddStyle();
    // Only the second style gets 30, so a control that shows 30 must be on the current style and
    // not simply on the first.
    styles->AddStyle()->GetFontSizeParameter()->SetValue(30.0f);
    QQuickWindow* window = Window("EditCalloutStyle");
    ASSERT_NE(window, nullptr);

    QMetaObject::invokeMethod(RootItem(), "runCalloutStyleEditor");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    tab->GetCalloutStylePresenter()->SetCurrentStyle(styles->GetStyle(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlValue(window->contentItem(), "fontSize").toFloat() == 30.0f; }));
    EXPECT_EQ(ItemNamed(window->contentItem(), "styleRows")->property("count").toInt(), 2);

    Click(ItemNamed(window->contentItem(), "cloneStyle"));
    EXPECT_EQ(styles->GetStyleCount(), 3u);
    // The copy is added at the end, as index 2 of three, and becomes the current style at once.
    EXPECT_EQ(window->property("currentStyle").toInt(), 2);
    // The copy's own proxies, not the rebuilt list's old ones.
    styles->GetStyle(2)->GetFontSizeParameter()->SetValue(12.0f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlValue(window->contentItem(), "fontSize").toFloat() == 12.0f; }));
    window->close();
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}

TEST_F(AnimationPanelsTest, TheStartupAnimationsWindowStoresTheCheckedRowOnOk)
{
    NewDocument();
    Scene()->GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    Scene()->GetAnimationManager()->CreateAnimation(0.0f, 20.0f);
    QQuickWindow* window = Window("EditStartupAnimations");
    ASSERT_NE(window, nullptr);

    // The function is called with its argument as a QVariant, the type QML functions take when
    // invoked from C++.
    QMetaObject::invokeMethod(RootItem(), "runStartupAnimationsEditor", Q_ARG(QVariant, -1));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* rows = ItemNamed(window->contentItem(), "startupRows");
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->property("count").toInt() == 2; }));
    QQuickItem* second = nullptr;
    // Asks the list for the row at index 1, the second animation. The result stays null if that
    // row has no item.
    QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1));
    ASSERT_NE(second, nullptr);
    QQuickItem* play = ItemNamed(second, "play");
    ASSERT_NE(play, nullptr);
    // toggle changes the checked state but does not emit toggled, which comes only from a user's
    // action. Both calls are needed to act like a click.
    QMetaObject::invokeMethod(play, "toggle");
    QMetaObject::invokeMethod(play, "toggled");

    QMetaObject::invokeMethod(window->findChild<QObject*>("okButton"), "clicked");

    EXPECT_FALSE(window->isVisible());
    const std::vector<sStartupAnimation> stored = Scene()->GetProperties()->GetStartupAnimations();
    // Two animations are listed, but only the checked row is stored, with index 1 as its
    // animation.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().animation, 1);
    EXPECT_TRUE(stored.front().play);
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}
