/*
 * Checks the proxies that stand between a panel and a parameter: a write through a proxy goes to
 * the parameter, and the shown value follows the parameter's change. The main test runs a table in
 * which each row builds a proxy, writes a value, reads the parameter directly and then, for scene
 * parameters, undoes the write. The tests after it cover the cached map of a vector, the order and
 * number of signals, proxies without a parameter, and parameters destroyed while their proxies
 * live.
 */
#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "FileNameParamProxy.h"
#include "IntegerParamProxy.h"
#include "ScalarParamProxy.h"
#include "SimpleEnumParam.h"
#include "SimpleScalarParam.h"
#include "StringParamProxy.h"
#include "TextureParamProxy.h"
#include "Vec2ParamProxy.h"
#include "Vec3ParamProxy.h"

#include "ParameterDoubles.h"
#include "ProxyTestSupport.h"
#include "QtPrinters.h"

#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "INode.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec3Parameter.h"

#include <QColor>
#include <QSignalSpy>
#include <QUndoStack>

#include <functional>

namespace {

// A proxy under test with what its parameter holds, as Text writes it, and the undo stack of a scene parameter.
struct sSubject
{
    std::unique_ptr<ParamProxy> proxy;
    // Reads the parameter and not the proxy, so a test can tell a value that was applied from one
    // that is merely shown. It holds a bare pointer, so the parameter must outlive it.
    std::function<QString()> read;
    // Null for a parameter outside the scene; the undo part of the table test is then skipped.
    QUndoStack* undo = nullptr;
};

// Supplies proxies bound to known start values. The scene is shared by the rows of a table, so a
// start value that matters is set before the proxy is made.
class ParamProxyTest : public DocumentTest
{
protected:
    ISceneProperties& Properties() { return *Scene()->GetProperties(); }
    ITexture& BackgroundTexture() { return *Properties().GetBackgroundColorParameter()->GetTexture(); }
    QUndoStack* Undo() { return Scene()->GetUndoStack(); }

    // Sets the start without an undo step, so that one undo after a write returns to the start and
    // not past it.
    IVec3Parameter* NewNodePosition(const glm::vec3& start)
    {
        INode* node = Scene()->GetRootNode()->CreateChildNode("Node", SceneElementNode, true);
        node->GetPositionParameter()->SetValueNoUndo(start);
        return node->GetPositionParameter();
    }

    // A panel-only scalar at 0.5 with two decimals.
    sSubject LevelSubject()
    {
        auto* scalar = Keep(new SimpleScalarParam(0.5f, 0.0f, 1.0f, 2));
        return {std::make_unique<ScalarParamProxy>("Level", scalar), [scalar] { return Text(scalar->GetValue()); }};
    }

    // A new node's position at (5, 5, 5).
    sSubject PositionSubject()
    {
        // Five in each coordinate tells a zero put in from a value left alone: writing x 1 and y 2
        // without z must give 1 2 0, not 1 2 5.
        IVec3Parameter* position = NewNodePosition(glm::vec3(5.0f));
        return {std::make_unique<Vec3ParamProxy>("Position", position),
                [position] { return Text(position->GetValue()); }, Undo()};
    }

    // The scene's background colour, blue.
    sSubject BackgroundSubject()
    {
        IColorParameter* color = Properties().GetBackgroundColorParameter();
        color->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
        return {std::make_unique<ColorParamProxy>("Background", color), [color] { return Text(color->GetValue()); },
                Undo()};
    }
};

} // namespace

// The proxy does not show what was written until the parameter reports a change. A refusing
// parameter therefore leaves the shown value as it was, and an accepted write gives one changed
// signal. Input that cannot be read is not refused: it is applied as zero, or as opaque black for
// a colour.
TEST_F(ParamProxyTest, AWriteReachesTheParameterAndTheCacheFollowsOnlyItsChange)
{
    struct sCase
    {
        const char* name;
        std::function<sSubject()> make;
        QVariant written;
        // In the first row 0.126 reaches the parameter unrounded, and only the shown text is
        // rounded to two decimals, 0.13.
        QString applied;
        // Invalid: not checked, the text depends on the scene parameter's precision.
        QVariant cachedBefore = QVariant();
        QVariant cachedAfter = QVariant();
        int changedCount = 1;
    };
    const sCase cases[] = {
        {"ScalarRoundsToItsPrecision", [this] { return LevelSubject(); }, "0.126", "0.126", "0.50", "0.13"},
        {"ScalarTextThatIsNoNumberAppliesZero", [this] { return LevelSubject(); }, "abc", "0", "0.50", "0.00"},
        {"DisabledStringRefusesTheTextAndNothingIsTold",
         [this] {
             auto* text = Keep(new FakeString("kept"));
             // The double keeps its text while disabled; the proxy must then stay silent, with no
             // changed signal and the old text still shown.
             text->enabled = false;
             return sSubject{std::make_unique<StringParamProxy>("Name", text), [text] { return text->value; }};
         },
         "new", "kept", "kept", "kept", 0},
        {"Vec3WithoutZAppliesZero", [this] { return PositionSubject(); }, QVariantMap{{"x", "1"}, {"y", "2"}}, "1 2 0"},
        {"Vec3TextThatIsNoNumberAppliesZero", [this] { return PositionSubject(); },
         QVariantMap{{"x", "abc"}, {"y", "2"}, {"z", "3"}}, "0 2 3"},
        {"Vec3ValueThatIsNoMapAppliesZero", [this] { return PositionSubject(); }, "abc", "0 0 0"},
        {"Vec2",
         [this] {
             IVec2Parameter* repeat = BackgroundTexture().GetRepeatParameter();
             return sSubject{std::make_unique<Vec2ParamProxy>("Repeat", repeat),
                             [repeat] { return Text(repeat->GetValue()); }, Undo()};
         },
         QVariantMap{{"x", "2"}, {"y", "3"}}, "2 3"},
        {"ColorHexTextOfRed", [this] { return BackgroundSubject(); }, "#ff0000", "1 0 0 1", QColor(Qt::blue),
         QColor(Qt::red)},
        {"ColorTextThatIsNoColorAppliesOpaqueBlack", [this] { return BackgroundSubject(); }, "nocolor", "0 0 0 1",
         QColor(Qt::blue), QColor(Qt::black)},
        {"Boolean",
         [this] {
             IBooleanParameter* floor = Properties().GetFloorEnabledParameter();
             // Set to the opposite of what the row writes, so the write is a change whatever the
             // scene's default.
             floor->SetValueNoUndo(false);
             return sSubject{std::make_unique<BooleanParamProxy>("Floor", floor),
                             [floor] { return QString::number(floor->GetValue()); }, Undo()};
         },
         true, "1", false, true},
        {"Enum",
         [this] {
             IEnumParameter* mode = Properties().GetBackgroundModeParameter();
             mode->SetValueNoUndo(0);
             return sSubject{std::make_unique<EnumParamProxy>("Mode", mode),
                             [mode] { return QString::number(mode->GetValue()); }, Undo()};
         },
         2, "2", 0, 2},
        {"IntegerFromText",
         [this] {
             IIntegerParameter* blades = Scene()->GetCamera()->GetDiaphragmBladesParameter();
             blades->SetValueNoUndo(5);
             return sSubject{std::make_unique<IntegerParamProxy>("Blades", blades),
                             [blades] { return QString::number(blades->GetValue()); }, Undo()};
         },
         "7", "7", 5, 7},
        {"ScalarOfTheScene",
         [this] {
             IScalarParameter* level = Properties().GetShadowLevelParameter();
             return sSubject{std::make_unique<ScalarParamProxy>("Shadow", level),
                             [level] { return Text(level->GetValue()); }, Undo()};
         },
         "42.5", "42.5"},
        {"String",
         [this] {
             IStringParameter* name = Scene()->GetNameParameter();
             name->SetValueNoUndo("Before");
             return sSubject{std::make_unique<StringParamProxy>("Script", name), [name] { return name->GetValue(); },
                             Undo()};
         },
         "Chair", "Chair", "Before", "Chair"},
        {"FileName",
         [this] {
             // The path need not exist: the parameter takes it as text, and undo goes back to the
             // empty name.
             IFileNameParameter* file = BackgroundTexture().GetFileNameParameter();
             return sSubject{std::make_unique<FileNameParamProxy>("File", file), [file] { return file->GetValue(); },
                             Undo()};
         },
         "/nowhere/wood.png", "/nowhere/wood.png", "", "/nowhere/wood.png"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        const sSubject subject = row.make();
        const QVariant before = subject.proxy->GetValue();
        if (row.cachedBefore.isValid()) {
            EXPECT_EQ(before, row.cachedBefore);
        }
        QSignalSpy changed(subject.proxy.get(), &ParamProxy::changed);

        // Goes through the Qt property, as a binding in QML would, so the conversion from the
        // variant is tested too.
        subject.proxy->setProperty("value", row.written);

        EXPECT_EQ(subject.read(), row.applied);
        EXPECT_EQ(changed.count(), row.changedCount);
        if (row.cachedAfter.isValid()) {
            EXPECT_EQ(subject.proxy->GetValue(), row.cachedAfter);
        }
        if (!subject.undo)
            continue;
        // Undo is another writer: the panel hears it once and shows the value before.
        changed.clear();
        subject.undo->undo();
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(subject.proxy->GetValue(), before);
    }
}

TEST_F(ParamProxyTest, AVectorUpdateKeepsTheOtherKeysOfTheCachedMap)
{
    // The cache is the kind's own; a subclass plants a key the kind does not write.
    class PlantingProxy : public Vec3ParamProxy
    {
    public:
        using Vec3ParamProxy::Vec3ParamProxy;
        // Replaces the whole cached map by one that lacks x, y and z.
        void Plant() { SetCachedValue(QVariantMap{{"w", "kept"}}); }
    };
    IVec3Parameter* position = NewNodePosition(glm::vec3(0.0f));
    PlantingProxy proxy("Position", position);
    proxy.Plant();

    // Written past the proxy, so the update comes from the parameter's own change. It must merge
    // the coordinates into the cached map; a fresh map would lose w.
    position->SetValue(glm::vec3(1.0f, 2.0f, 3.0f));

    const QVariantMap map = proxy.GetValue().toMap();
    EXPECT_EQ(map.value("w"), "kept");
    EXPECT_EQ(map.value("x").toFloat(), 1.0f);
    EXPECT_EQ(map.value("z").toFloat(), 3.0f);
}

TEST_F(ParamProxyTest, AnEnumAttachedLaterTellsItsValueThenItsOptions)
{
    SimpleEnumParam mode(1, {"Plain", "Gradient", "Picture"});
    EnumParamProxy proxy("Mode", nullptr);
    EXPECT_EQ(proxy.GetModel(), QStringList());
    SignalOrder order;
    order.Watch(&proxy, &ParamProxy::changed, "changed");
    order.Watch(&proxy, &EnumParamProxy::modelChanged, "modelChanged");

    proxy.SetParameter(&mode);

    // The value is told before the options. Index 1 means Gradient, so a listener that needs the
    // label has to wait for modelChanged.
    EXPECT_EQ(order.names, QStringList({"changed", "modelChanged"}));
    EXPECT_EQ(proxy.GetModel(), QStringList({"Plain", "Gradient", "Picture"}));
    EXPECT_EQ(proxy.GetValue(), 1);
    proxy.SetParameter(nullptr);
}

TEST_F(ParamProxyTest, RangeAndPrecisionAreToldAfterEveryUpdateAttachedOrNot)
{
    SimpleScalarParam level(0.5f, 0.0f, 1.0f, 2);
    ScalarParamProxy scalar("Level", &level);
    QSignalSpy minMax(&scalar, &ScalarParamProxy::minMaxChanged);
    level.SetRange(-1.0f, 2.0f);
    level.SetValue(0.25f);
    // SetRange and SetValue together bring one signal, and the detach below brings the second,
    // because losing the parameter also puts the limits back to their defaults.
    EXPECT_EQ(minMax.count(), 1);
    EXPECT_EQ(scalar.GetMin(), -1.0f);
    EXPECT_EQ(scalar.GetMax(), 2.0f);
    scalar.SetParameter(nullptr);
    EXPECT_EQ(minMax.count(), 2);

    FakeVec2 offset(glm::vec2(0.5f, 1.5f));
    Vec2ParamProxy vector("Offset", &offset);
    EXPECT_EQ(vector.GetValue(), QVariant(QVariantMap{{"x", "0.50"}, {"y", "1.50"}}));
    QSignalSpy precision(&vector, &VectorParamProxy::precisionChanged);
    offset.SetValue(glm::vec2(1.0f));
    // Told on a value update, though nothing but the value was set.
    EXPECT_EQ(precision.count(), 1);
}

TEST_F(ParamProxyTest, ADetachedProxyShowsDefaultsAndIgnoresWrites)
{
    // Without a parameter zero is shown without decimals: 0, where a bound scalar with two
    // decimals shows 0.00.
    const QVariantMap zeroVec2{{"x", "0"}, {"y", "0"}};
    const QVariantMap zeroVec3{{"x", "0"}, {"y", "0"}, {"z", "0"}};
    // An array and not a vector, because a unique_ptr cannot be copied out of an initializer list.
    std::pair<std::unique_ptr<ParamProxy>, QVariant> cases[] = {
        {std::make_unique<BooleanParamProxy>("Boolean", nullptr), false},
        {std::make_unique<ColorParamProxy>("Color", nullptr), QColor(Qt::white)},
        {std::make_unique<EnumParamProxy>("Enum", nullptr), 0},
        {std::make_unique<FileNameParamProxy>("File", nullptr), QString()},
        {std::make_unique<IntegerParamProxy>("Integer", nullptr), 0},
        {std::make_unique<ScalarParamProxy>("Scalar", nullptr), "0"},
        {std::make_unique<StringParamProxy>("String", nullptr), QString()},
        {std::make_unique<Vec2ParamProxy>("Vec2", nullptr), zeroVec2},
        {std::make_unique<Vec3ParamProxy>("Vec3", nullptr), zeroVec3},
    };
    for (auto& [proxy, shown] : cases) {
        SCOPED_TRACE(proxy->GetTitle().toStdString());
        EXPECT_FALSE(proxy->IsEnabled());
        EXPECT_FALSE(proxy->IsVisible());
        EXPECT_EQ(proxy->GetValue(), shown);
        QSignalSpy changed(proxy.get(), &ParamProxy::changed);
        // The number 1 differs from each default in the table, so a write that got through would
        // be seen.
        proxy->setProperty("value", 1);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(proxy->GetValue(), shown);
    }
    const ScalarParamProxy scalar("Scalar", nullptr);
    EXPECT_EQ(scalar.GetMin(), 0.0f);
    EXPECT_EQ(scalar.GetMax(), 1.0f);
    EXPECT_EQ(scalar.GetPrecision(), 1);
    EXPECT_FALSE(scalar.GetTexture().isValid());
    EXPECT_EQ(Vec3ParamProxy("Vec3", nullptr).GetPrecision(), 1);
}

TEST_F(ParamProxyTest, ParametersDestroyedBeforeTheirProxiesLeaveThemDetached)
{
    IColorParameter* background = Properties().GetBackgroundColorParameter();
    background->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    ColorParamProxy color("Background", background, "Background map");
    StringParamProxy name("Script", Scene()->GetNameParameter());
    // Made with a bare new, since the test itself deletes it while the proxy is still bound to it.
    auto* fake = new FakeBoolean(true);
    BooleanParamProxy boolean("Fake", fake);
    ASSERT_NE(color.GetTextureProxy(), nullptr);
    QSignalSpy colorChanged(&color, &ParamProxy::changed);
    QSignalSpy booleanChanged(&boolean, &ParamProxy::changed);

    delete fake;
    // Ends the scene and its parameters under the living proxies. From here on background and fake
    // are dead pointers, and the checks go through the proxies alone.
    m_pDocument.reset();

    EXPECT_EQ(booleanChanged.count(), 1);
    EXPECT_EQ(boolean.GetValue(), false);
    // The scene may tell more changes as it clears.
    EXPECT_GE(colorChanged.count(), 1);
    EXPECT_EQ(color.GetValue(), QColor(Qt::white));
    EXPECT_FALSE(name.IsEnabled());
    // The texture went with its parameter; its proxy stays, its settings detached.
    ASSERT_NE(color.GetTextureProxy(), nullptr);
    for (ParamProxy* child : color.GetTextureProxy()->GetChildren())
        EXPECT_FALSE(child->IsVisible()) << child->GetTitle().toStdString();
    EXPECT_EQ(color.GetTextureProxy()->GetPreview(), "");
    // A late write and a late texture change must not reach the destroyed parameter. Handing the
    // proxy the texture it already reports counts as success.
    color.setProperty("value", "#ff0000");
    EXPECT_TRUE(color.setTexture(color.GetTexture()));
}
