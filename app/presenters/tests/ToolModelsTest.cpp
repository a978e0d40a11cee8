/*
 * Tests six models that each take over a tool, wrap its options in proxies and publish them as a
 * map under a name in the QML context. The fake tools write their calls and their deletion to a
 * CallLog, so a test can compare a whole sequence with one list. A table with one row per model
 * drives the tests for publishing, ending and accepting. Further tests cover the lightmap's and
 * the reduction's own calls, a second run under the same name, and the defaults of the scene's
 * real tools. A log has to outlive the tools that write to it.
 */
#include "EditNormalsModel.h"
#include "FitToViewModel.h"
#include "LightmapModel.h"
#include "PivotParamsModel.h"
#include "PolygonReductionModel.h"
#include "UVMappingModel.h"

#include "ParameterDoubles.h"
#include "ProxyTestSupport.h"

#include "FakeAppInterfaces.h"
#include "ICamera.h"
#include "IIntegerParameter.h"
#include "IVec3Parameter.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the tools and the proxies were told, in order.
using CallLog = QStringList;

// An integer option whose range goes up to 1048576, which leaves room for the reduction's starting
// value of 65535.
class FakeInteger : public FakeParameter<IIntegerParameter>
{
public:
    using FakeParameter::FakeParameter;
    int GetMin() const override { return 0; }
    int GetMax() const override { return 1 << 20; }
    void SetValueNoUndo(int newValue) override { value = newValue; }
};

// A vector option that takes a new value directly, without an undo step.
class FakeVec3 : public FakeParameter<IVec3Parameter>
{
public:
    using FakeParameter::FakeParameter;
    int GetPrecision() const override { return 2; }
    void SetValueNoUndo(const glm::vec3& newValue) override { value = newValue; }
};

// The part every counting tool shares: Accept and the end go to the log.
class Counting
{
public:
    // The log is borrowed. A test declares it before the model, so that it is destroyed after the
    // tool.
    explicit Counting(CallLog* log) : m_pLog(log) {}
    // Writes to the log during the tool's destruction, which lets a test place the deletion among
    // the other events. By then the fake's own option fields are already gone, as members are
    // destroyed before bases.
    ~Counting() { m_pLog->append("tool deleted"); }
    void Note(const char* call) { m_pLog->append(call); }

private:
    CallLog* m_pLog;
};

// Hands out pointers to its own fields as options, so the proxies made from them must not be used
// after the tool is deleted. The inherited constructor takes the log; the interface part is
// default constructed.
class CountingNormals : public IEditNormals, public Counting
{
public:
    using Counting::Counting;
    IBooleanParameter* GetCalculateNormalsParameter() override { return &calculate; }
    IEnumParameter* GetMakeEdgesParameter() override { return &makeEdges; }
    IScalarParameter* GetMaxSoftAngleParameter() override { return &maxSoftAngle; }
    IBooleanParameter* GetFlipNormalsParameter() override { return &flipNormals; }
    IBooleanParameter* GetFlipFacingParameter() override { return &flipFacing; }
    void Accept() override { Note("Accept"); }

    FakeBoolean calculate{true};
    FakeEnum makeEdges;
    FakeScalar maxSoftAngle{30.0f};
    FakeBoolean flipNormals;
    FakeBoolean flipFacing;
};

// Starts with justSelected on, unlike the camera's tool for an empty selection, which the defaults
// test expects to be off.
class CountingFit : public IFitToView, public Counting
{
public:
    using Counting::Counting;
    IBooleanParameter* GetJustSelectedObjectsParameter() override { return &justSelected; }
    IBooleanParameter* GetIncludingChildrenObjectsParameter() override { return &children; }
    IBooleanParameter* GetKeepAspectParameter() override { return &keepAspect; }
    IScalarParameter* GetPaddingParameter() override { return &padding; }
    void Accept() override { Note("Accept"); }

    FakeBoolean justSelected{true};
    FakeBoolean children{true};
    FakeBoolean keepAspect{true};
    FakeScalar padding{10.0f};
};

// FakeLightmap supplies the rest of the interface. The overrides here are the options the model
// shows and the calls whose order is checked.
class CountingLightmap : public FakeLightmap, public Counting
{
public:
    using Counting::Counting;
    IEnumParameter* GetResolutionParameter() override { return &resolution; }
    IEnumParameter* GetQualityParameter() override { return &quality; }
    void Compute() override { Note("Compute"); }
    void Stop() override { Note("Stop"); }
    void Accept() override { Note("Accept"); }

    FakeEnum resolution{2};
    FakeEnum quality{1};
};

// Five options, of which four are enums and one is a flag. The fields are in the order in which
// the table expects their keys.
class CountingPivot : public IPivotParameters, public Counting
{
public:
    using Counting::Counting;
    IEnumParameter* GetCalculatePivotParameter() override { return &calculate; }
    IBooleanParameter* GetIncludingChildrenNodesParameter() override { return &children; }
    IEnumParameter* GetPivotXParameter() override { return &x; }
    IEnumParameter* GetPivotYParameter() override { return &y; }
    IEnumParameter* GetPivotZParameter() override { return &z; }
    void Accept() override { Note("Accept"); }

    FakeEnum calculate;
    FakeBoolean children;
    FakeEnum x{1};
    FakeEnum y;
    FakeEnum z{2};
};

// Its ready() comes a turn after Compute, as the real one's comes from its task.
class CountingReduction : public IPolygonReduction, public Counting
{
public:
    using Counting::Counting;
    IScalarParameter* GetLevelOfDetailParameter() override { return &levelOfDetail; }
    IIntegerParameter* GetMaxVertexCountParameter() override { return &maxVertexCount; }
    void Compute() override
    {
        Note("Compute");
        // The zero timer fires on the next pass of the event loop, so ready() is never emitted
        // inside Compute. With this as the context, the call is dropped if the tool is deleted
        // first.
        QTimer::singleShot(0, this, [this] { emit ready(); });
    }
    void Stop() override { Note("Stop"); }
    void Accept() override { Note("Accept"); }

    FakeScalar levelOfDetail{20.0f};
    FakeInteger maxVertexCount{65535};
};

// The only fake tool with vector options: a scale of three components and a repeat of two, which
// the table expects as different kinds of proxy.
class CountingMapping : public IUVMapping, public Counting
{
public:
    using Counting::Counting;
    IEnumParameter* GetMappingParameter() override { return &mapping; }
    IEnumParameter* GetFitToParameter() override { return &fitTo; }
    IEnumParameter* GetUVSetParameter() override { return &uvSet; }
    IBooleanParameter* GetFlipUParameter() override { return &flipU; }
    IBooleanParameter* GetFlipVParameter() override { return &flipV; }
    IBooleanParameter* GetNormalizeParameter() override { return &normalize; }
    IVec3Parameter* GetScaleParameter() override { return &scale; }
    IVec2Parameter* GetRepeatParameter() override { return &repeat; }
    void Accept() override { Note("Accept"); }

    FakeEnum mapping;
    FakeEnum fitTo;
    FakeEnum uvSet;
    FakeBoolean flipU;
    FakeBoolean flipV;
    FakeBoolean normalize;
    FakeVec3 scale{glm::vec3(1.0f)};
    FakeVec2 repeat{glm::vec2(1.0f)};
};

// One model as the table sees it, whatever its type.
struct sModel
{
    // The type is erased, but the shared pointer still deletes the model as its real type.
    std::shared_ptr<void> model;
    // The tool as the model reports it; madeTool is the one Make built. Both are kept for
    // comparison only.
    const void* tool = nullptr;
    const void* madeTool = nullptr;
    // Stays null for a tool that is not a QObject.
    QObject* toolObject = nullptr;
    QQmlContext* context = nullptr;
    QVariantMap map;
    QStringList keys;
    // Holds a share of the model, so the model lives on until this is cleared too.
    std::function<void()> accept;
};

// Builds a model on a fresh fake and gathers what the tests compare, so that code which runs over
// the table needs no model type. The log and the context must outlive the result.
template <class Model, class Tool, class Interface>
sModel Make(CallLog* log, QQmlContext* context)
{
    auto tool = std::make_unique<Tool>(log);
    // Taken before the moves below, since the model owns the tool afterwards.
    Tool* made = tool.get();
    std::unique_ptr<Interface> handed = std::move(tool);
    auto model = std::make_shared<Model>(std::move(handed), context);
    // The pointer is empty because the model really took the tool over.
    EXPECT_FALSE(handed);
    QObject* object = nullptr;
    // For a tool that is not a QObject the assignment would not compile, so it has to be discarded
    // at compile time.
    if constexpr (std::is_base_of<QObject, Tool>::value)
        object = made;
    // The cast to Interface comes before the type is lost to a void pointer. With several bases, a
    // base can sit at another address than the whole tool, and the comparison with GetTool would
    // fail for the same object.
    return {model,           model->GetTool(), static_cast<Interface*>(made), object, model->GetContext(),
            model->GetMap(), model->GetKeys(), [model] { model->Accept(); }};
}

// What one model should publish. The keys, titles and kinds run in parallel: entry i of each
// describes the same option, in the order the model lists them.
struct sToolRow
{
    const char* property;
    std::function<sModel(CallLog*, QQmlContext*)> make;
    QStringList keys;
    QStringList titles;
    QStringList kinds;
    // Set when the map also has an "events" entry that holds the tool itself, through which QML
    // can reach its signals.
    bool events;
};

// Built on the first call and then shared, so references to its rows stay valid until the program
// ends. A new tool needs one more row, with three lists of equal length.
const std::vector<sToolRow>& ToolRows()
{
    static const std::vector<sToolRow> rows = {
        {"editNormalsModel",
         &Make<EditNormalsModel, CountingNormals, IEditNormals>,
         {"calculateNormals", "makeEdges", "maxSoftAngle", "flipNormals", "flipFacing"},
         {"Calculate normals", "Make edges", "Max soft angle", "Flip normals", "Flip facing"},
         {"BooleanParamProxy", "EnumParamProxy", "ScalarParamProxy", "BooleanParamProxy", "BooleanParamProxy"},
         false},
        {"fitToViewModel",
         &Make<FitToViewModel, CountingFit, IFitToView>,
         {"justSelectedObjects", "includingChildrenObjects", "keepAspect", "padding"},
         {"Just selected objects", "Including children objects", "Keep aspect", "Padding"},
         {"BooleanParamProxy", "BooleanParamProxy", "BooleanParamProxy", "ScalarParamProxy"},
         false},
        {"lightmapModel",
         &Make<LightmapModel, CountingLightmap, ILightmap>,
         {"resolution", "quality"},
         {"Resolution", "Quality"},
         {"EnumParamProxy", "EnumParamProxy"},
         true},
        {"pivotParamsModel",
         &Make<PivotParamsModel, CountingPivot, IPivotParameters>,
         {"calculatePivot", "includingChildrenNodes", "pivotX", "pivotY", "pivotZ"},
         {"Calculate pivot", "Including children nodes", "Pivot X axis", "Pivot Y axis", "Pivot Z axis"},
         {"EnumParamProxy", "BooleanParamProxy", "EnumParamProxy", "EnumParamProxy", "EnumParamProxy"},
         false},
        {"polygonReductionModel",
         &Make<PolygonReductionModel, CountingReduction, IPolygonReduction>,
         {"levelOfDetail", "maxVertexCount"},
         {"Level of detail", "Max vertex count"},
         {"ScalarParamProxy", "IntegerParamProxy"},
         true},
        {"uvMappingModel",
         &Make<UVMappingModel, CountingMapping, IUVMapping>,
         {"mapping", "fitTo", "uvSet", "flipU", "flipV", "normalize", "scale", "repeat"},
         {"Mapping", "Fit to", "UV set", "Flip U", "Flip V", "Normalize", "Scale", "Repeat"},
         {"EnumParamProxy", "EnumParamProxy", "EnumParamProxy", "BooleanParamProxy", "BooleanParamProxy",
          "BooleanParamProxy", "Vec3ParamProxy", "Vec2ParamProxy"},
         false},
    };
    return rows;
}

QObject* Proxy(const QVariantMap& map, const QString& key)
{
    // A missing key gives an invalid variant and so a null pointer, which callers have to check
    // before use.
    return map.value(key).value<QObject*>();
}

bool IsNullObject(const QVariant& value)
{
    // A name that was never set gives an invalid variant, which does not count.
    return value.isValid() && value.value<QObject*>() == nullptr;
}

} // namespace

TEST(ToolModelsTest, PublishOneProxyPerOptionInTableOrderWithTheToolAsEventsOfAnObjectTool)
{
    for (const sToolRow& row : ToolRows()) {
        SCOPED_TRACE(row.property);
        // A new engine for each row, so no name published by an earlier model is left in the
        // context.
        QQmlEngine engine;
        CallLog log;
        const sModel made = row.make(&log, engine.rootContext());

        EXPECT_EQ(made.tool, made.madeTool);
        EXPECT_EQ(made.context, engine.rootContext());
        EXPECT_EQ(engine.rootContext()->contextProperty(row.property).toMap(), made.map);
        // GetKeys keeps the order of the options, which the map loses by sorting its keys.
        EXPECT_EQ(made.keys, row.keys);
        QStringList titles;
        QStringList kinds;
        for (const QString& key : row.keys) {
            QObject* proxy = Proxy(made.map, key);
            ASSERT_NE(proxy, nullptr) << key.toStdString();
            titles << proxy->property("title").toString();
            kinds << proxy->metaObject()->className();
            // No option of a tool has a texture.
            EXPECT_FALSE(proxy->property("texture").isValid()) << key.toStdString();
        }
        EXPECT_EQ(titles, row.titles);
        EXPECT_EQ(kinds, row.kinds);
        QStringList expectedKeys = row.keys;
        if (row.events) {
            expectedKeys << "events";
            // The entry is the very tool that was handed in, seen as a QObject.
            EXPECT_EQ(made.map.value("events").value<QObject*>(), made.toolObject);
        }
        // QVariantMap returns its keys sorted. For the lightmap, "resolution", "quality", "events"
        // becomes "events", "quality", "resolution".
        expectedKeys.sort();
        EXPECT_EQ(made.map.keys(), expectedKeys);
    }
}

TEST(ToolModelsTest, EndNullsTheNameThenDropsTheProxiesNewestFirstThenDeletesTheToolUnaccepted)
{
    for (const sToolRow& row : ToolRows()) {
        SCOPED_TRACE(row.property);
        QQmlEngine engine;
        QQmlContext* context = engine.rootContext();
        CallLog log;
        sModel made = row.make(&log, context);
        // Each proxy logs its key when it is destroyed, next to the tool's own entries, which
        // gives one sequence for the whole end.
        for (const QString& key : row.keys) {
            QObject::connect(Proxy(made.map, key), &QObject::destroyed, [&log, context, &row, key] {
                log << (IsNullObject(context->contextProperty(row.property)) ? "" : "published ") + key;
            });
        }
        // The log need not be empty here: the reduction has already written "Compute".
        const CallLog atStart = log;

        // The copied map has plain pointers to the proxies, which would dangle after the reset.
        made.map.clear();
        // The function holds a share of the model. Without this line the reset below would not
        // destroy anything.
        made.accept = nullptr;
        made.model.reset();

        CallLog expected = atStart;
        // The last proxy made goes first. For the lightmap this gives "quality", "resolution",
        // "tool deleted". An "Accept" anywhere would break the match, so ending a model must not
        // accept.
        for (auto key = row.keys.rbegin(); key != row.keys.rend(); ++key)
            expected << *key;
        expected << "tool deleted";
        EXPECT_EQ(log, expected);
        EXPECT_TRUE(IsNullObject(context->contextProperty(row.property)));
    }
}

TEST(ToolModelsTest, AcceptReachesTheToolOnceAndTheLightmapForwardsEveryCallInOrder)
{
    for (const sToolRow& row : ToolRows()) {
        SCOPED_TRACE(row.property);
        QQmlEngine engine;
        CallLog log;
        const sModel made = row.make(&log, engine.rootContext());
        // Drops what the construction logged, such as the reduction's "Compute", so that only the
        // effect of Accept is left.
        log.clear();
        made.accept();
        EXPECT_EQ(log, CallLog{"Accept"});
    }

    QQmlEngine engine;
    CallLog log;
    LightmapModel lightmap(std::make_unique<CountingLightmap>(&log), engine.rootContext());
    // Unlike the reduction, the lightmap does not compute until it is told to.
    EXPECT_EQ(log, CallLog());
    lightmap.Compute();
    lightmap.Stop();
    lightmap.Compute();
    lightmap.Accept();
    // The second Compute is forwarded like the first, so the model does not filter repeated calls.
    EXPECT_EQ(log, CallLog({"Compute", "Stop", "Compute", "Accept"}));
}

TEST(ToolModelsTest, TheReductionComputesOnceItIsPublishedAndItsReadyReachesQmlThroughEvents)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The target is null until the map is published. Setting the context property makes the
    // binding run again, and Connections then listens to the tool.
    component.setData("import QtQuick 2.15\n"
                      "Item {\n"
                      "    property int readyCount: 0\n"
                      "    Connections {\n"
                      "        target: polygonReductionModel ? polygonReductionModel.events : null\n"
                      "        function onReady() { readyCount++ }\n"
                      "    }\n"
                      "}",
                      QUrl());
    // The name has to exist before the component is created, or the binding would refer to
    // something undefined.
    engine.rootContext()->setContextProperty("polygonReductionModel", QVariant::fromValue<QObject*>(nullptr));
    std::unique_ptr<QObject> window(component.create());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    CallLog log;
    PolygonReductionModel reduction(std::make_unique<CountingReduction>(&log), engine.rootContext());

    // The constructor has already started the computation by itself.
    EXPECT_EQ(log, CallLog{"Compute"});
    // Waiting runs the event loop, which lets the fake's timer fire. The count reaches 1 only if
    // the map was in place before ready() came.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window->property("readyCount").toInt() == 1; }));
}

TEST(ToolModelsTest, ANewRunAfterTheEndOfTheOldLeavesOnlyTheNewerMapPublished)
{
    QQmlEngine engine;
    QQmlContext* context = engine.rootContext();
    CallLog log;
    auto older = std::make_unique<EditNormalsModel>(std::make_unique<CountingNormals>(&log), context);
    // A guarded pointer turns null when the proxy is deleted, so it can be checked after the older
    // model is gone.
    QPointer<QObject> olderProxy = Proxy(older->GetMap(), "flipNormals");

    // The older model has to end first, because the end of a model sets the shared name to null.
    older.reset();
    EditNormalsModel newer(std::make_unique<CountingNormals>(&log), context);

    EXPECT_TRUE(olderProxy.isNull());
    EXPECT_EQ(context->contextProperty("editNormalsModel").toMap(), newer.GetMap());
}

// The tools themselves, as the scene and the camera make them for an empty selection, show the defaults the
// windows start from.
class ToolDefaultsTest : public DocumentTest
{
};

TEST_F(ToolDefaultsTest, TheSceneToolsStartFromTheirDefaults)
{
    QQmlEngine engine;
    QQmlContext* context = engine.rootContext();
    // Reads the value of one option's proxy. The key must be in the map, since the pointer is used
    // unchecked.
    auto value = [](const QVariantMap& map, const char* key) { return Proxy(map, key)->property("value"); };
    auto model = [](const QVariantMap& map, const char* key) {
        return Proxy(map, key)->property("model").toStringList();
    };
    // Joins the components as plain numbers, whatever their decimals. A vector without "z" gives
    // two of them, so a repeat of ones reads "1 1" and a scale of ones "1 1 1".
    auto vector = [](const QVariant& texts) {
        QStringList components;
        const QVariantMap map = texts.toMap();
        for (const char* axis : {"x", "y", "z"}) {
            if (map.contains(axis))
                components << QString::number(map.value(axis).toFloat());
        }
        return components.join(' ');
    };

    {
        // Each block ends its model before the next one starts, as they all share one context.
        FitToViewModel fit(Scene()->GetCamera()->CreateFitToView(), context);
        // Without a selection the framing takes every mesh.
        EXPECT_FALSE(value(fit.GetMap(), "justSelectedObjects").toBool());
        for (const char* key : {"includingChildrenObjects", "keepAspect"})
            EXPECT_TRUE(value(fit.GetMap(), key).toBool()) << key;
        EXPECT_FLOAT_EQ(value(fit.GetMap(), "padding").toFloat(), 10.0f);
        EXPECT_FLOAT_EQ(Proxy(fit.GetMap(), "padding")->property("max").toFloat(), 100.0f);
    }
    {
        // The empty braces stand for no selected nodes.
        EditNormalsModel normals(Scene()->CreateEditNormals({}), context);
        EXPECT_TRUE(value(normals.GetMap(), "calculateNormals").toBool());
        EXPECT_FLOAT_EQ(value(normals.GetMap(), "maxSoftAngle").toFloat(), 30.0f);
        EXPECT_FLOAT_EQ(Proxy(normals.GetMap(), "maxSoftAngle")->property("min").toFloat(), 0.0f);
        EXPECT_FLOAT_EQ(Proxy(normals.GetMap(), "maxSoftAngle")->property("max").toFloat(), 180.0f);
    }
    {
        LightmapModel lightmap(Scene()->CreateLightmap(), context);
        EXPECT_EQ(model(lightmap.GetMap(), "resolution"),
                  QStringList({"256x256", "512x512", "1024x1024", "2048x2048"}));
        // An index into the list above: 2 is "1024x1024".
        EXPECT_EQ(value(lightmap.GetMap(), "resolution").toInt(), 2);
        EXPECT_EQ(model(lightmap.GetMap(), "quality"), QStringList({"Draft", "Good", "High"}));
        // Index 1 is "Good".
        EXPECT_EQ(value(lightmap.GetMap(), "quality").toInt(), 1);
    }
    {
        PivotParamsModel pivot(Scene()->CreatePivotParameters({}), context);
        EXPECT_EQ(model(pivot.GetMap(), "calculatePivot"),
                  QStringList({"Individually for each node", "By all the selected nodes", "By the whole scene"}));
        for (const char* key : {"pivotX", "pivotY", "pivotZ"})
            EXPECT_EQ(model(pivot.GetMap(), key), QStringList({"Minimum", "Center", "Maximum"})) << key;
    }
    {
        PolygonReductionModel reduction(Scene()->CreatePolygonReduction({}), context);
        EXPECT_FLOAT_EQ(value(reduction.GetMap(), "levelOfDetail").toFloat(), 20.0f);
        // The same starting values as in CountingReduction, here from the scene's own tool.
        EXPECT_EQ(value(reduction.GetMap(), "maxVertexCount").toInt(), 65535);
    }
    {
        UVMappingModel mapping(Scene()->CreateUVMapping({}), context);
        EXPECT_EQ(vector(value(mapping.GetMap(), "scale")), "1 1 1");
        EXPECT_EQ(vector(value(mapping.GetMap(), "repeat")), "1 1");
    }
}
