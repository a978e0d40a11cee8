/*
 * Tests the QML parameter controls against real scene parameters, through a shown and active
 * window. A test publishes proxies as context properties, creates a QML scene that binds to them,
 * and then acts on the editors with mouse and keys. Edits must travel from the control through the
 * proxy to the parameter as one undo step, and an undo must travel back to the editor. A second
 * scene covers the texture dialog, including copying settings from one texture to another.
 * Teardown follows the bindings: items go first, then the view, then the proxies.
 */
#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "FileNameParamProxy.h"
#include "IntegerParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"
#include "Vec2ParamProxy.h"
#include "Vec3ParamProxy.h"

#include "ProxyTestSupport.h"
#include "QtPrinters.h"
#include "QuickWidgetTest.h"
#include "ScrimoResources.h"

#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

// Before the test main makes the application: the view draws on this thread, where the fixture pauses the leak checks
// for the GL driver.
[[maybe_unused]] const bool BasicRenderLoop = [] {
    qputenv("QSG_RENDER_LOOP", "basic");
    return true;
}();

// The item of that name in the visual tree below the item, where a Repeater puts its delegates.
QQuickItem* FindItem(QQuickItem* item, const QString& name)
{
    // Depth first and done at the first match, so a name has to be unique below the item or the
    // wanted one has to come first. The starting item must not be null.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = FindItem(child, name))
            return found;
    }
    return nullptr;
}

// One control of each kind over the document's parameters, in a shown window.
const char* const ControlsScene = R"(
import QtQuick 2.15
import "params"

Column {
    width: 500
    BoolParam { objectName: "bool"; width: parent.width; proxy: boolProxy }
    ColorParam { objectName: "color"; width: parent.width; proxy: colorProxy }
    EnumParam { objectName: "enum"; width: parent.width; proxy: enumProxy }
    FileNameParam { objectName: "fileName"; width: parent.width; proxy: fileNameProxy }
    IntParam { objectName: "int"; width: parent.width; proxy: intProxy }
    ScalarParam { objectName: "scalar"; width: parent.width; proxy: scalarProxy }
    StringParam { objectName: "string"; width: parent.width; proxy: stringProxy }
    Vec2Param { objectName: "vec2"; width: parent.width; proxy: vec2Proxy }
    Vec3Param { objectName: "vec3"; width: parent.width; proxy: vec3Proxy }
    StringParam { objectName: "none"; width: parent.width; proxy: null }
}
)";

// Holds what the QML scenes need to live: the document with the parameters, the proxies over them,
// and the view with its engine.
class ParamControlsTest : public QuickWidgetTest
{
protected:
    void SetUp() override
    {
        QuickWidgetTest::SetUp();
        // The view stays null when the base skips the test; TearDown copes, since resetting or
        // clearing empty members does nothing.
        if (IsSkipped())
            return;
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        dummyScrimo();
        m_pView = std::make_unique<QQuickView>();
        m_pView->engine()->addImportPath(QStringLiteral(":/qml-shared"));
        m_pView->resize(520, 400);
        m_pView->show();
        // Key events go to the focus item of the active window, so being exposed is not enough
        // here and the wait below is for activation.
        m_pView->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pView.get()));
    }

    void TearDown() override
    {
        // The items first, while their engine lives, then the view, then the proxies its bindings read.
        m_items.clear();
        m_pView.reset();
        m_proxies.clear();
        QuickWidgetTest::TearDown();
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    ISceneProperties& Properties() const { return *Scene()->GetProperties(); }
    ITexture& BackgroundTexture() const { return *Properties().GetBackgroundColorParameter()->GetTexture(); }

    // Published under the name for the scene the test makes next.
    void Publish(const char* name, ParamProxy* proxy)
    {
        // Takes ownership of the proxy. The context property just refers to it, so the proxy is
        // kept until the view is gone.
        m_proxies.emplace_back(proxy);
        m_pView->rootContext()->setContextProperty(QLatin1String(name), proxy);
    }

    QQuickItem* Create(const char* qml)
    {
        QQmlComponent component(m_pView->engine());
        // Under the program's own QML, so that "params" is its folder.
        component.setData(qml, QUrl(QStringLiteral("qrc:/qml/ParamControlsTestScene.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        // Not an ASSERT, which cannot be used in a function that returns a value. Callers get null
        // and must check for it themselves.
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (item)
            item->setParentItem(m_pView->contentItem());
        // The fixture owns the item from here on; the returned pointer is for use within the test.
        m_items.emplace_back(item);
        return item;
    }

    void Click(QQuickItem* item)
    {
        // An item may sit deep inside its control, so its centre is mapped to the scene, which
        // matches the window's coordinates.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Replaces the field's text as a user does, then Return.
    void Type(QQuickItem* field, const QString& text)
    {
        // Keys go to the window and from there to the item with active focus, so the field needs
        // it first.
        field->forceActiveFocus();
        // Selects the whole text, so the first typed character replaces it.
        QTest::keyClick(m_pView.get(), Qt::Key_A, Qt::ControlModifier);
        // Sends one key per character; the text must be Latin-1, as anything else has no key here.
        for (const QChar character : text)
            QTest::keyClick(m_pView.get(), character.toLatin1());
        // Return commits the text; until then the field is just being edited.
        QTest::keyClick(m_pView.get(), Qt::Key_Return);
    }

    std::unique_ptr<ICoreInstance> m_pDocument;
    // Declared before the view so that, even without TearDown, the proxies outlive the bindings.
    std::vector<std::unique_ptr<ParamProxy>> m_proxies;
    std::unique_ptr<QQuickView> m_pView;
    std::vector<std::unique_ptr<QQuickItem>> m_items;
};

} // namespace

TEST_F(ParamControlsTest, AnEditInEachControlReachesItsParameterAndAnUndoShowsBack)
{
    ISceneProperties& properties = Properties();
    IBooleanParameter* floor = properties.GetFloorEnabledParameter();
    // The start values are set without undo and differ from what the table later enters, so each
    // edit is a real change and the steps counted come from the controls.
    floor->SetValueNoUndo(false);
    IColorParameter* background = properties.GetBackgroundColorParameter();
    background->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    IEnumParameter* mode = properties.GetBackgroundModeParameter();
    mode->SetValueNoUndo(0);
    IFileNameParameter* file = BackgroundTexture().GetFileNameParameter();
    // The blades show only with depth of field.
    Scene()->GetCamera()->GetDepthOfFieldParameter()->SetValue(true);
    IIntegerParameter* blades = Scene()->GetCamera()->GetDiaphragmBladesParameter();
    blades->SetValueNoUndo(5);
    IScalarParameter* shadow = properties.GetShadowLevelParameter();
    IStringParameter* name = Scene()->GetNameParameter();
    // The scene name stands in as an ordinary string parameter for the string control.
    name->SetValueNoUndo("Before");
    // A material's texture shows its mapping, a background's does not.
    IMaterial* material = Scene()->GetMaterialManager()->CreateMaterial("Wood");
    IVec2Parameter* repeat = material->GetLayer(0)->GetDiffuseColorParameter()->GetTexture()->GetRepeatParameter();
    IVec3Parameter* target = Scene()->GetCamera()->GetTargetParameter();
    target->SetValueNoUndo(glm::vec3(0.0f));
    // The names must match those used in the QML, and publishing has to come before Create, where
    // the bindings are first evaluated.
    Publish("boolProxy", new BooleanParamProxy("Floor", floor));
    Publish("colorProxy", new ColorParamProxy("Background", background, "Background map"));
    Publish("enumProxy", new EnumParamProxy("Mode", mode));
    Publish("fileNameProxy", new FileNameParamProxy("File", file));
    Publish("intProxy", new IntegerParamProxy("Blades", blades));
    Publish("scalarProxy", new ScalarParamProxy("Shadow", shadow));
    Publish("stringProxy", new StringParamProxy("Script", name));
    Publish("vec2Proxy", new Vec2ParamProxy("Repeat", repeat));
    Publish("vec3Proxy", new Vec3ParamProxy("Target", target));
    QQuickItem* root = Create(ControlsScene);
    ASSERT_NE(root, nullptr);

    // One row per kind of control: the control's object name, the editor inside it, how a user
    // changes it, how to read the parameter, and the text expected afterwards. The vector rows
    // edit a single component, so "1 3" and "0 0 2" also show that the others keep their values.
    const struct
    {
        const char* control;
        const char* editor;
        const char* shown; // the editor's property that shows the value
        std::function<void(QQuickItem*)> edit;
        std::function<QString()> read;
        QString applied;
    } cases[] = {
        {"bool", "editor", "checked", [this](QQuickItem* box) { Click(box); },
         [floor] { return QString::number(floor->GetValue()); }, "1"},
        {"color", "editor", "text", [this](QQuickItem* field) { Type(field, "#ff0000"); },
         [background] { return Text(background->GetValue()); }, "1 0 0 1"},
        {"enum", "editor", "currentIndex",
         [this](QQuickItem* box) {
             // The mode starts at 0, so one press of Down selects index 1.
             box->forceActiveFocus();
             QTest::keyClick(m_pView.get(), Qt::Key_Down);
         },
         [mode] { return QString::number(mode->GetValue()); }, "1"},
        {"fileName", "editor", "text", [this](QQuickItem* field) { Type(field, "/nowhere/wood.png"); },
         [file] { return file->GetValue(); }, "/nowhere/wood.png"},
        {"int", "editor", "text", [this](QQuickItem* field) { Type(field, "7"); },
         [blades] { return QString::number(blades->GetValue()); }, "7"},
        {"scalar", "editor", "text", [this](QQuickItem* field) { Type(field, "42.5"); },
         [shadow] { return Text(shadow->GetValue()); }, "42.5"},
        {"string", "editor", "text", [this](QQuickItem* field) { Type(field, "Chair"); },
         [name] { return name->GetValue(); }, "Chair"},
        {"vec2", "editor_y", "text", [this](QQuickItem* field) { Type(field, "3"); },
         [repeat] { return Text(repeat->GetValue()); }, "1 3"},
        {"vec3", "editor_z", "text", [this](QQuickItem* field) { Type(field, "2"); },
         [target] { return Text(target->GetValue()); }, "0 0 2"},
    };
    QUndoStack* undo = Scene()->GetUndoStack();
    // A field left as it shows writes nothing, though its text is rounded.
    shadow->SetValueNoUndo(12.345f);
    // The index is compared, not the count, because an undo moves the index back but leaves the
    // undone command on the stack.
    const int unchanged = undo->index();
    QQuickItem* shadowField = FindItem(FindItem(root, "scalar"), "editor");
    ASSERT_NE(shadowField, nullptr);
    // Focus and Return with no typing in between: the commit runs, but the text is the one the
    // field already showed.
    shadowField->forceActiveFocus();
    QTest::keyClick(m_pView.get(), Qt::Key_Return);
    EXPECT_EQ(undo->index(), unchanged);
    // Exact equality on purpose: had the rounded text been written back, the value would differ
    // from 12.345.
    EXPECT_EQ(shadow->GetValue(), 12.345f);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.control);
        // The controls are declared directly in the Column and are its QObject children, so
        // findChild reaches them; the editors need the visual search.
        auto* control = root->findChild<QQuickItem*>(row.control);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        QQuickItem* editor = FindItem(control, row.editor);
        ASSERT_NE(editor, nullptr);
        // Taken from the editor itself, so the checks compare what the user sees before the edit,
        // after it and after the undo.
        const QVariant before = editor->property(row.shown);
        const int steps = undo->index();

        row.edit(editor);

        EXPECT_EQ(row.read(), row.applied);
        // Exactly one step, however many keys were sent: "#ff0000" takes seven characters and
        // still counts as one edit.
        EXPECT_EQ(undo->index(), steps + 1);
        EXPECT_NE(editor->property(row.shown), before);
        undo->undo();
        // The undo changes the parameter behind the control's back, so the old value can return
        // only through the proxy's notification. It also puts the index back for the next row.
        EXPECT_EQ(editor->property(row.shown), before);
    }
    auto* title = root->findChild<QQuickItem*>("color")->findChild<QQuickItem*>("title");
    EXPECT_EQ(title->property("text"), "Background");
    // A control without a proxy hides itself.
    EXPECT_FALSE(root->findChild<QQuickItem*>("none")->isVisible());
}

TEST_F(ParamControlsTest, TheTextureDialogShowsItsTextureAndPastesCopiedSettings)
{
    IColorParameter* background = Properties().GetBackgroundColorParameter();
    IColorParameter* environment = Properties().GetEnvironmentColorParameter();
    // The two gammas differ, so a paste that did nothing would leave 1 and be noticed.
    environment->GetTexture()->GetGammaParameter()->SetValueNoUndo(2.0f);
    background->GetTexture()->GetGammaParameter()->SetValueNoUndo(1.0f);
    Publish("backgroundProxy", new ColorParamProxy("Background", background, "Background map"));
    Publish("environmentProxy", new ColorParamProxy("Environment", environment, "Environment map"));
    // Two controls of the same kind, so that mixing up their dialogs or textures would show.
    QQuickItem* root = Create("import QtQuick 2.15\n"
                              "import \"params\"\n"
                              "Column {\n"
                              "    width: 500\n"
                              "    ColorParam { objectName: \"background\"; width: 500; proxy: backgroundProxy }\n"
                              "    ColorParam { objectName: \"environment\"; width: 500; proxy: environmentProxy }\n"
                              "}\n");
    ASSERT_NE(root, nullptr);
    // Each control's button opens the dialog of its own texture.
    auto openDialog = [this, root](const char* control) -> QQuickWindow* {
        QQuickItem* button = FindItem(FindItem(root, control), "textureButton");
        // A missing or hidden button gives null, which the assertions after both calls report.
        if (!button || !button->isVisible())
            return nullptr;
        Click(button);
        // The dialog is a window and no visual child of the button, so it is found through the
        // QObject tree.
        return button->findChild<QQuickWindow*>();
    };
    QQuickWindow* target = openDialog("background");
    QQuickWindow* source = openDialog("environment");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(target->isVisible());
    // The third argument of ColorParamProxy, not the control's own title "Background".
    EXPECT_EQ(target->title(), "Background map");
    QStringList titles;
    for (auto* label : target->findChildren<QQuickItem*>("title"))
        titles.append(label->property("text").toString());
    // Counts the titled settings in the dialog; adding or removing one changes the number.
    EXPECT_EQ(titles.size(), 19);
    EXPECT_TRUE(titles.contains("Gamma"));

    // The buttons sit below the scrolled settings; their handlers are what is under test.
    QMetaObject::invokeMethod(FindItem(source->contentItem(), "copyButton"), "clicked");
    // Emits the button's signal without a mouse. The copy has to come first, as the paste takes
    // what it left behind.
    QMetaObject::invokeMethod(FindItem(target->contentItem(), "pasteButton"), "clicked");

    // The background's gamma was 1 and now has the environment's 2.
    EXPECT_EQ(background->GetTexture()->GetGammaParameter()->GetValue(), 2.0f);
    // The dialogs are windows of their own, so they are closed before the teardown destroys the
    // items they belong to.
    target->close();
    source->close();
}
