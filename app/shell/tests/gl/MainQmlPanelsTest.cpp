/*
 * Loads the main widget with its real QML panels and checks which controls they show without a
 * document, for a selected callout and for a selected mesh node, as well as how the metadata
 * window stores a typed pair. The fixture puts a message handler in front of the current one and
 * collects complaints about the program's QML files; tests end by expecting that list to be empty.
 * Panels follow the selection through the event loop, so tests wait for a control to appear before
 * they look at the others.
 */
#include "MainWidgetSceneFixture.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <mutex>

namespace {

// Main.qml in the main widget with the real panels, noting every warning about a QML file of the program.
class MainQmlPanelsTest : public MainWidgetSceneTest
{
protected:
    void SetUp() override
    {
        {
            // The list is static and outlives each test, so it is emptied before the handler goes
            // in.
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_warnings.clear();
        }
        // Installed ahead of the base set-up, so that warnings raised while the QML loads are
        // caught as well.
        s_previousHandler = qInstallMessageHandler(NoteQmlWarning);
        MainWidgetSceneTest::SetUp();
    }

    void TearDown() override
    {
        // Restored first, so warnings raised while the base tears down are not noted.
        qInstallMessageHandler(s_previousHandler);
        MainWidgetSceneTest::TearDown();
    }

    static QStringList Warnings()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_warnings;
    }

    QQuickItem* Item(const QString& objectName) const
    {
        return m_pWidget->rootObject()->findChild<QQuickItem*>(objectName);
    }

    // Whether the item is shown: visible itself and within its panel.
    bool Shown(const QString& objectName) const
    {
        // A missing item counts as not shown, so a false result does not tell an absent control
        // from a hidden one.
        QQuickItem* item = Item(objectName);
        return item && item->isVisible();
    }

private:
    static void NoteQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The QML engine starts its messages with the file's URL, so "qrc:/qml/Main.qml:12: ..."
        // is noted while a warning from C++ code is not. Every message still goes on to the
        // previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg && message.startsWith(QLatin1String("qrc:/qml/"))) {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_warnings.append(message);
        }
        s_previousHandler(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previousHandler = nullptr;
};

// The label among the item's descendants that shows the text; null when there is none.
QQuickItem* LabelShowing(QQuickItem* item, const QString& text)
{
    // Depth first, and the item itself is not tested. Asking for a color as well passes over items
    // that carry the same text but are no labels.
    for (QQuickItem* child : item->childItems()) {
        if (child->property("text").toString() == text && child->property("color").isValid())
            return child;
        if (QQuickItem* found = LabelShowing(child, text))
            return found;
    }
    return nullptr;
}

// The item of that name in the item tree below the item; views parent their delegates only as items.
QQuickItem* ItemNamed(QQuickItem* item, const QString& objectName)
{
    // The first match in depth-first order wins, so where several rows hold the same name this
    // gives the earliest one found.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = ItemNamed(child, objectName))
            return found;
    }
    return nullptr;
}

// Replaces the text field's text by typing, as the user would. The keys go to the field itself, since other test
// programs' windows on the same display may hold the activation.
void TypeOver(QQuickItem* field, const QString& text)
{
    auto press = [field](int key, Qt::KeyboardModifiers modifiers, const QString& character) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, character);
        QCoreApplication::sendEvent(field, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, character);
        QCoreApplication::sendEvent(field, &up);
    };
    // Ctrl+A selects the old text, so the first character typed replaces it. With an empty new
    // text the old one would stay, merely selected.
    press(Qt::Key_A, Qt::ControlModifier, QString());
    // Qt's key codes for Latin capitals and digits equal their Unicode values: 'p' is sent as
    // 0x50, which is Key_P, with the text "p". The field inserts the text, not the key.
    for (const QChar character : text)
        press(character.toUpper().unicode(), Qt::NoModifier, character);
}

// The page of the panel view whose title is the text; null when there is none.
QQuickItem* PageTitled(QQuickItem* view, const QString& title)
{
    // Looks exactly two levels down, at the children of the view's own children; a page nested
    // deeper is not found.
    for (QQuickItem* part : view->childItems()) {
        for (QQuickItem* page : part->childItems()) {
            if (page->property("title").toString() == title)
                return page;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(MainQmlPanelsTest, PanelsLoadWithoutADocumentAndTheSceneTreeTitleIsGrey)
{
    QQuickItem* left = Item("leftTabView");
    ASSERT_NE(left, nullptr);
    left->setProperty("currentIndex", 4);

    QQuickItem* title = LabelShowing(left, "Scene Tree");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("color").value<QColor>(), QColor("#a0a0a0"));
    QQuickItem* right = Item("rightTabView");
    ASSERT_NE(right, nullptr);
    for (const char* panel : {"Node Parameters", "Camera", "Scene Settings"})
        EXPECT_NE(PageTitled(right, panel), nullptr) << panel;
    // Without a document a control may be absent or may exist with no proxy; both pass.
    for (const char* key : {"name", "bgMode", "target", "startupAnimations"})
        EXPECT_FALSE(Item(key) && Item(key)->property("proxy").value<QObject*>()) << key;
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}

TEST_F(MainQmlPanelsTest, ADocumentsPanelsShowOneControlPerKeyOfTheSelectedKind)
{
    NewDocument();
    INode* callout = AddCallout("K");
    Select({callout});
    // The panels rebuild from the event loop after the selection, so the checks below need this
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Shown("calloutType"); }));

    // These keys span the node's own parameters and the scene-wide ones, which must all be bound
    // at the same time.
    for (const char* key : {"name", "position", "calloutText", "calloutStyle", "tapActionType", "bgMode", "bgColor",
                            "envColor", "floorEnabled", "glowLevel", "startSnapshot", "target", "idleAnimSpeed"})
        EXPECT_TRUE(Item(key) && Item(key)->property("proxy").value<QObject*>()) << key;
    for (const char* key : {"lightmap", "decalScale", "imageFileName"})
        EXPECT_FALSE(Shown(key)) << key;
    // Stricter than the loop above: these names must not exist in the QML at all, hidden or not.
    for (const char* key : {"projection", "gamma", "depthOfField", "animationEnabled"})
        EXPECT_EQ(Item(key), nullptr) << key;

    // A mesh node has no tap action and an empty group title.
    Select({AddNode("M", SceneElementMeshNode)});
    // Waiting for a control that only the new kind shows proves the panel has switched; otherwise
    // the checks below could read the callout's state.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Shown("lightmap"); }));
    EXPECT_FALSE(Shown("calloutType"));
    EXPECT_FALSE(Shown("tapActionType"));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}

// Disabled until the scene tree panel, whose expandItem the root forwards to, replaces its stand-in.
TEST_F(MainQmlPanelsTest, DISABLED_ExpandSceneTreeItemExpandsTheFirstRowOfTheShownDocument)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("group.mivoScene");
    WriteScene(path, "Group", "Mesh");
    ASSERT_TRUE(m_pWidget->openFile(path, false));
    ASSERT_NE(m_pWidget->GetCurrentTab(), nullptr);
    auto* model = qobject_cast<QAbstractItemModel*>(
        m_pWidget->rootContext()->contextProperty("sceneTreeModel").value<QObject*>());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([model] { return model->rowCount() > 0; }));
    // The role is given by number, so it has to follow any change to the model's role order.
    const int expandedRole = Qt::UserRole + 6;
    EXPECT_EQ(model->index(0, 0).data(expandedRole), QVariant(false));

    QMetaObject::invokeMethod(m_pWidget->rootObject(), "expandSceneTreeItem", Q_ARG(QVariant, 0));

    EXPECT_EQ(model->index(0, 0).data(expandedRole), QVariant(true));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}

TEST_F(MainQmlPanelsTest, MetadataWindowStoresTheTypedPairOnOk)
{
    NewDocument();
    INode* node = AddNode("Box", SceneElementNode);
    Select({node});
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_pWidget->property("canOpenMetadataEditor").toBool(); }));
    // The window is already there as a hidden child of the root, so it can be looked up before the
    // editor is run.
    auto* window = m_pWidget->rootObject()->findChild<QQuickWindow*>("MetadataWindow");
    ASSERT_NE(window, nullptr);
    const int step = UndoIndex();

    QMetaObject::invokeMethod(m_pWidget->rootObject(), "runMetadataEditor", Q_ARG(QVariant, -1));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* insert = ItemNamed(window->contentItem(), "insert");
    ASSERT_NE(insert, nullptr);
    ASSERT_TRUE(insert->isEnabled());
    QMetaObject::invokeMethod(insert, "clicked");
    QQuickItem* name = nullptr;
    // The view makes the new row's delegate some time after the click, so the lookup is repeated
    // until it succeeds and leaves the field in name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = ItemNamed(window->contentItem(), "name")); }));
    QQuickItem* value = ItemNamed(window->contentItem(), "value");
    ASSERT_NE(value, nullptr);
    // A new row starts with these placeholder texts, which TypeOver then has to replace and not
    // extend.
    EXPECT_EQ(name->property("text").toString(), "name");
    EXPECT_EQ(value->property("text").toString(), "value");

    for (const auto& [field, text] : {std::pair(name, "price"), std::pair(value, "12")})
        TypeOver(field, text);
    EXPECT_TRUE(node->GetMetadata().isEmpty()) << "nothing is stored before OK";
    QMetaObject::invokeMethod(window, "accept");

    // Exactly one pair, with the value kept as the string typed and none of the placeholder texts
    // left.
    EXPECT_EQ(node->GetMetadata(), QVariantMap({{"price", "12"}}));
    // Key and value together make a single undo step.
    EXPECT_EQ(UndoIndex(), step + 1);
    // The presenter is withdrawn through the event loop after accept, so its absence is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return !m_pWidget->rootContext()->contextProperty("metadataPresenter").value<QObject*>();
    }));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
}
