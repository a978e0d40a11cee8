/*
 * Checks what a newly made main widget offers before a document is opened: the objects in its QML
 * context, four library collections and the server port. The fixture cases use the suite's shared
 * window, while the port table calls a static function and needs none. One more case drives the
 * View menu's left panel group by index.
 */
#include "MainWidgetFixture.h"

#include "LibraryCollection.h"
#include "McpServer.h"

#include <QQmlContext>
#include <QQuickWindow>

TEST_F(MainWidgetTest, StartsWithNullDocumentPropertiesAndTheLibraryCollections)
{
    QQmlContext* context = m_pWidget->rootContext();
    EXPECT_EQ(context->contextProperty("mainWindow").value<QObject*>(), m_pWidget->quickWindow());
    EXPECT_EQ(context->contextProperty("presenter").value<QObject*>(), m_pWidget);
    for (const char* name : PublishedNames) {
        const QVariant value = context->contextProperty(QLatin1String(name));
        // A missing name would give an invalid QVariant, which reads as a null object too, so the
        // validity check is what proves the name was published.
        EXPECT_TRUE(value.isValid() && value.value<QObject*>() == nullptr) << name;
    }

    const struct
    {
        const char* prefix;
        const char* folder;
        QStringList filters;
    } libraries[] = {
        {"materials", "Library/Materials", {"*.mivoMaterial"}},
        {"environments", "Library/Environments", {"*.exr", "*.hdr"}},
        {"textures", "Library/Textures", {"*.jpg", "*.png"}},
        {"shapes", "Library/Shapes", {"*.mivoScene"}},
    };
    // Row i is compared with collection i, so the rows must keep the order of the widget's
    // indexes.
    for (int i = 0; i < 4; ++i) {
        LibraryCollection* collection = m_pWidget->GetLibraryCollection(i);
        ASSERT_NE(collection, nullptr);
        EXPECT_EQ(collection->GetFolder(), m_pContext->GetResourcesFolder().absoluteFilePath(libraries[i].folder));
        EXPECT_EQ(collection->GetNameFilters(), libraries[i].filters);
        const QString prefix = QLatin1String(libraries[i].prefix);
        EXPECT_EQ(context->contextProperty(prefix + "DataModel").value<QObject*>(), collection->GetDataModel());
        EXPECT_EQ(context->contextProperty(prefix + "TreeModel").value<QObject*>(), collection->GetTreeModel());
    }
    ASSERT_NE(m_pWidget->GetMcpServer(), nullptr);
    EXPECT_EQ(m_pWidget->GetMcpServer()->GetPort(), m_iMcpPort);
    EXPECT_EQ(m_pWidget->GetMcpServer()->GetListeningPort(), m_iMcpPort);
}

TEST(MainWidgetMcpPort, TakesOnlyPortsAClientCanReach)
{
    // Unset, unreadable and out of range values fall back to 3333, while both ends, 1 and 65535,
    // are taken. Cut to 16 bits, 70000 would pass as 4464.
    const struct
    {
        QVariant setting;
        quint16 port;
    } cases[] = {{QVariant(), 3333}, {"abc", 3333},  {"0", 3333},    {"70000", 3333},
                 {"-1", 3333},       {"8080", 8080}, {65535, 65535}, {1, 1}};
    for (const auto& test : cases)
        EXPECT_EQ(MainWidget::McpPort(test.setting), test.port) << test.setting.toString().toStdString();
}

TEST_F(MainWidgetTest, PanelSwitchesOutsideTheGroupChangeNothing)
{
    QAction* shapes = Action("Library Shapes");
    ASSERT_NE(shapes, nullptr);
    ASSERT_TRUE(shapes->isChecked());
    m_pWidget->onLeftTabActivated(-1);
    // The left group runs from 0, Library Materials, to 4, Scene Tree, so 5 is the first index
    // past it.
    m_pWidget->onLeftTabActivated(5);
    EXPECT_TRUE(shapes->isChecked());
    m_pWidget->onLeftTabActivated(4);
    EXPECT_TRUE(Action("Scene Tree")->isChecked());
    EXPECT_FALSE(shapes->isChecked());
}
