/*
 * These tests check the helpers behind the MCP tools in layers: first the pure conversions of
 * colours, track names and JSON arguments, then the lookups of elements and materials, then the
 * tool call itself. Plain tests feed tables of values or a tree of hand-made elements, while the
 * fixture tests run against a real document built anew for each test. The tool call tests compare
 * complete JSON results, so a change in an error text or in the result's shape fails them.
 */
#include "FixedSceneAccess.h"
#include "McpArguments.h"
#include "McpColorText.h"
#include "McpLookups.h"
#include "McpNames.h"
#include "McpToolCall.h"

#include "SceneFixtures.h"

#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"
#include "IStringParameter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Results readable in failures.
inline void PrintTo(const QJsonObject& object, std::ostream* stream)
{
    *stream << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// A tree of ids for the walk's order; real documents never repeat an id.
class ElementDouble : public ISceneElement
{
public:
    // The children are borrowed, not owned, so a child must be declared before its parent and
    // outlive it.
    ElementDouble(const QString& id, std::vector<ElementDouble*> children = {})
        : m_id(id), m_children(std::move(children))
    {
    }
    ~ElementDouble() override = default;

    eSceneElementType GetType() override { return SceneElementNode; }
    QString GetName() override { return m_id; }
    const QString& GetId() override { return m_id; }
    size_t GetChildCount(eSceneElementType mask) const override
    {
        // The walk's choice of mask is recorded here rather than applied, so a test can check
        // afterwards that it asked for all kinds.
        lastMask = mask;
        return m_children.size();
    }
    // The kind is ignored and the index is not checked, so the caller must stay below
    // GetChildCount().
    ISceneElement* GetChild(size_t index, eSceneElementType) const override { return m_children[index]; }
    INode* GetParent(eSceneElementType) const override { return nullptr; }

    // It is mutable because GetChildCount() is const and still has to record its argument.
    mutable eSceneElementType lastMask = SceneElementNode;

private:
    QString m_id;
    std::vector<ElementDouble*> m_children;
};

// Both fixture aliases below stand for this class. GoogleTest builds a new fixture for each test,
// so nodes and materials created in one test don't reach another.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so Scene() never
        // dereferences a null document.
        ASSERT_NE(m_pDocument, nullptr);
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }

    std::unique_ptr<ICoreInstance> m_pDocument;
};

// Builds the shape of a tool's text answer, {"content":[{"type":"text","text":...}]}. QJsonObject
// compares by content, so the order in which the keys are written here doesn't matter.
QJsonObject TextResult(const QString& text)
{
    return QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
}

// The names whose call must ask for a scene. The array's size is also the expected number of scene
// requests in DocumentToolsNeedADocument, so a tool added here must ask exactly once.
const char* const DocumentTools[] = {
    "get_scene_info",     "get_object_info",  "get_material_info", "update_node", "update_camera",
    "update_material",    "set_material",     "set_selection",     "fit_to_view", "put_on_floor",
    "get_animation_info", "update_animation", "create_animation",
};

const char* const FileTools[] = {"take_screenshot", "read_file", "read_text_file", "list_library_files",
                                 "import_model"};

} // namespace

// Channels are clamped to 0..1, scaled to 255 and rounded: 0.5 gives 127.5, hence 128 or 80 in
// hex. Whether alpha is written is decided after rounding, so 0.999 becomes 254.7, then 255, and
// counts as opaque. Values that aren't finite give 00, so an infinite blue is not clamped up to
// FF. A NaN alpha therefore reads as fully transparent and is written out.
TEST(ColorToHexStringTest, WritesUpperCaseBytesAndAlphaOnlyWhenNotOpaque)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        glm::vec4 color;
        const char* text;
    } cases[] = {
        {"opaqueOrange", {1.0f, 0.5f, 0.0f, 1.0f}, "#FF8000"},
        {"halfTransparentBlack", {0.0f, 0.0f, 0.0f, 0.5f}, "#00000080"},
        {"halfTransparentOrange", {1.0f, 0.5f, 0.0f, 0.5f}, "#FF800080"},
        {"alphaRoundingToOpaque", {0.0f, 0.0f, 0.0f, 0.999f}, "#000000"},
        {"alphaAboveOne", {0.0f, 0.0f, 0.0f, 1.5f}, "#000000"},
        {"alphaBelowZero", {0.0f, 0.0f, 0.0f, -0.1f}, "#00000000"},
        {"redAboveOne", {1.2f, 0.0f, 0.0f, 1.0f}, "#FF0000"},
        {"redBelowZero", {-0.1f, 1.0f, 0.0f, 1.0f}, "#00FF00"},
        {"nanGreen", {1.0f, nan, 1.0f, 1.0f}, "#FF00FF"},
        {"nanAlpha", {1.0f, 1.0f, 1.0f, nan}, "#FFFFFF00"},
        {"infiniteBlue", {0.0f, 0.0f, std::numeric_limits<float>::infinity(), 1.0f}, "#000000"},
        {"lowDigits", {10.0f / 255.0f, 1.0f / 255.0f, 171.0f / 255.0f, 1.0f}, "#0A01AB"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The text is compared exactly, which also pins the leading zeros: 10, 1 and 171 must give
        // 0A01AB, not A1AB.
        EXPECT_EQ(ColorToHexString(row.color), row.text);
    }
}

TEST(TrackNamesTest, ReadNamesInAnyCaseAndCallEverythingElseInvalid)
{
    EXPECT_EQ(TrackTypeFromName("Rotate_XYZ"), AnimationTrackRotateXYZ);
    EXPECT_EQ(TrackTypeFromName("transform"), AnimationTrackTransform);
    // A name outside the readable ones gives the same value as the word "invalid" or an empty
    // text, so a caller can't tell these cases apart from the result.
    EXPECT_EQ(TrackTypeFromName("camera_xyz_ypr_dist_fov"), AnimationTrackInvalid);
    EXPECT_EQ(TrackTypeFromName("invalid"), AnimationTrackInvalid);
    EXPECT_EQ(TrackTypeFromName(""), AnimationTrackInvalid);

    EXPECT_EQ(TrackTypeName(AnimationTrackTranslate), "translate");
    EXPECT_EQ(TrackTypeName(AnimationTrackRotateZYX), "rotate_zyx");
    EXPECT_EQ(TrackTypeName(AnimationTrackOrient), "orient");
    // The function takes plain numbers, so values above and below the known types must give a name
    // too instead of reading past a table.
    EXPECT_EQ(TrackTypeName(14), "invalid");
    EXPECT_EQ(TrackTypeName(-1), "invalid");
}

// The count is how many numbers one key of the track holds: one angle for a single axis, three for
// a scale, sixteen for a 4x4 matrix. Unknown types give 0, including negative ones, so the result
// can be used as a length.
TEST(TrackNamesTest, CountsNumbersPerKeyOnlyForKnownTypes)
{
    EXPECT_EQ(TrackValueCount(AnimationTrackRotateY), 1);
    EXPECT_EQ(TrackValueCount(AnimationTrackScale), 3);
    EXPECT_EQ(TrackValueCount(AnimationTrackOrient), 4);
    EXPECT_EQ(TrackValueCount(AnimationTrackTransform), 16);
    EXPECT_EQ(TrackValueCount(AnimationTrackInvalid), 0);
    EXPECT_EQ(TrackValueCount(14), 0);
    EXPECT_EQ(TrackValueCount(-3), 0);
}

// The readers don't convert between types: a number is not turned into text, nor a flag into a
// number. ReadInteger() also refuses numbers that an int can't hold exactly, so 2.5 gives 0 rather
// than 2 and 1e10 gives 0 rather than a clamped value, while ReadNumber() returns both unchanged.
TEST(McpArgumentsTest, AbsentOrMistypedValuesReadAsTheDefaultOfTheTypeAskedFor)
{
    const QJsonObject arguments = QJsonDocument::fromJson(R"({"text": "a", "whole": 3, "negative": -4,
        "fraction": 2.5, "huge": 1e10, "flag": true, "array": [1, 2], "object": {"k": 1}, "null": null})")
                                      .object();
    // A parse error would give an empty object, and then each row would read as absent and hide
    // the real cause.
    ASSERT_FALSE(arguments.isEmpty());
    const struct
    {
        const char* key;
        QString text;
        int integer;
        bool boolean;
        double number;
        int arraySize;
        int objectSize;
    } cases[] = {
        {"absent", "", 0, false, 0.0, 0, 0},     {"null", "", 0, false, 0.0, 0, 0},
        {"text", "a", 0, false, 0.0, 0, 0},      {"whole", "", 3, false, 3.0, 0, 0},
        {"negative", "", -4, false, -4.0, 0, 0}, {"fraction", "", 0, false, 2.5, 0, 0},
        {"huge", "", 0, false, 1e10, 0, 0},      {"flag", "", 0, true, 0.0, 0, 0},
        {"array", "", 0, false, 0.0, 2, 0},      {"object", "", 0, false, 0.0, 0, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        // For the missing key this gives an undefined value, which differs from JSON null in Qt;
        // both must read as the default.
        const QJsonValue value = arguments.value(QLatin1String(row.key));
        EXPECT_EQ(ReadText(value), row.text);
        EXPECT_EQ(ReadInteger(value), row.integer);
        EXPECT_EQ(ReadBoolean(value), row.boolean);
        EXPECT_EQ(ReadNumber(value), row.number);
        EXPECT_EQ(ReadArray(value).size(), row.arraySize);
        EXPECT_EQ(ReadObject(value).size(), row.objectSize);
    }
}

// Elements that aren't text keep their place as empty text instead of being dropped, so the list
// stays as long as the array and positions still match.
TEST(McpArgumentsTest, ATextListGivesEmptyTextForEveryElementThatIsNotText)
{
    EXPECT_EQ(ReadTextList(QJsonArray{1, true}), QStringList({"", ""}));
    EXPECT_EQ(ReadTextList(QJsonArray{"materials", QJsonValue(), "nodes"}), QStringList({"materials", "", "nodes"}));
    EXPECT_TRUE(ReadTextList(QJsonArray()).isEmpty());
}

// The id "y" occurs twice, below "x" and directly below the root. A depth-first walk meets the
// deeper one first, while a breadth-first walk would return `second`.
TEST(FindElementByIdTest, WalksDepthFirstFromTheStartItself)
{
    ElementDouble deep("y");
    ElementDouble first("x", {&deep});
    ElementDouble second("y");
    ElementDouble root("r", {&first, &second});

    EXPECT_EQ(FindElementById(&root, "r"), &root);
    EXPECT_EQ(FindElementById(&root, "y"), &deep);
    EXPECT_EQ(root.lastMask, SceneElementAll);
    // The search covers the start and what lies below it, and doesn't climb to the parent.
    EXPECT_EQ(FindElementById(&first, "r"), nullptr);
    // Ids are compared with case, unlike track names.
    EXPECT_EQ(FindElementById(&root, "Y"), nullptr);
    EXPECT_EQ(FindElementById(nullptr, "r"), nullptr);
}

using McpLookupTest = DocumentTest;

TEST_F(McpLookupTest, FindElementByIdFindsTheRootAndGeometriesBelowIt)
{
    INode* root = Scene()->GetRootNode();
    INode* group = root->CreateChildNode("Group", SceneElementNode, true);
    INode* mesh = group->CreateChildNode("Mesh", SceneElementMeshNode, true);
    auto* meshNode = qobject_cast<IMeshNode*>(mesh);
    ASSERT_NE(meshNode, nullptr);
    // The geometry is an element below the mesh node but not a node itself, so finding it shows
    // that the walk isn't limited to nodes.
    IGeometry* geometry = meshNode->AddGeometry(nullptr);
    ASSERT_NE(geometry, nullptr);

    EXPECT_EQ(FindElementById(root, root->GetId()), root);
    EXPECT_EQ(FindElementById(root, mesh->GetId()), mesh);
    EXPECT_EQ(FindElementById(root, geometry->GetId()), geometry);
    EXPECT_EQ(FindElementById(root, "camera"), nullptr);
}

TEST_F(McpLookupTest, FindMaterialByIdOrNameTakesTheFirstMaterialWhoseGuidOrNameMatches)
{
    IMaterialManager* materials = Scene()->GetMaterialManager();
    // The order of creation matters: the lookup takes the first match, and this material must come
    // before the one whose GUID it will carry as a name.
    IMaterial* earlier = materials->CreateMaterial("Earlier");
    IMaterial* later = materials->CreateMaterial("Later");
    // The name validator refuses another material's GUID text; a document from a file may still hold one.
    earlier->GetNameParameter()->SetValueNoUndo(later->GetGuid());

    // GUID and name are tested together on one material before moving to the next. A lookup that
    // tried all GUIDs first would return `later` here.
    EXPECT_EQ(FindMaterialByIdOrName(materials, later->GetGuid()), earlier);
    EXPECT_EQ(FindMaterialByIdOrName(materials, "Later"), later);
    EXPECT_EQ(FindMaterialByIdOrName(materials, earlier->GetGuid()), earlier);
    EXPECT_EQ(FindMaterialByIdOrName(materials, "later"), nullptr);
    EXPECT_EQ(FindMaterialByIdOrName(nullptr, "Later"), nullptr);
}

TEST_F(McpLookupTest, ElementsAreNamedByTheirKind)
{
    INode* root = Scene()->GetRootNode();
    const struct
    {
        const char* name;
        eSceneElementType type;
    } cases[] = {
        {"node", SceneElementNode},
        {"mesh_node", SceneElementMeshNode},
        {"callout_node", SceneElementCalloutNode},
        {"image_node", SceneElementImageNode},
        {"note_node", SceneElementNoteNode},
        {"decal_node", SceneElementDecalNode},
    };
    // The row's name serves both as the new node's name and as the expected kind, but
    // GetNodeTypeName() receives only the type, so the node's own name can't influence the answer.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        INode* node = root->CreateChildNode(row.name, row.type, true);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(GetNodeTypeName(node->GetType()), row.name);
    }
    EXPECT_EQ(GetNodeTypeName(root->GetType()), "node");
    auto* meshNode = qobject_cast<IMeshNode*>(root->CreateChildNode("Mesh", SceneElementMeshNode, true));
    ASSERT_NE(meshNode, nullptr);
    EXPECT_EQ(GetNodeTypeName(meshNode->AddGeometry(nullptr)->GetType()), "geometry");
    // No kind's bit.
    EXPECT_EQ(GetNodeTypeName(eSceneElementType{}), "unknown");
}

using McpCallToolTest = DocumentTest;

// The check for a scene comes before the arguments are judged: the made-up id "x" must not lead to
// an error about the id. A null access and an access without a scene give the same text.
TEST_F(McpCallToolTest, DocumentToolsNeedADocument)
{
    FixedSceneAccess withDocument(Scene());
    FixedSceneAccess withoutDocument;
    for (const char* name : DocumentTools) {
        SCOPED_TRACE(name);
        const QJsonObject params{{"name", name}, {"arguments", QJsonObject{{"id", "x"}}}};
        EXPECT_EQ(CallTool(params, nullptr), TextResult("Error: Scene not found."));
        EXPECT_EQ(CallTool(params, &withoutDocument), TextResult("Error: Scene not found."));
    }
    // The file tools need no document: whatever they answer, it is not the missing scene.
    for (const char* name : FileTools) {
        SCOPED_TRACE(name);
        EXPECT_NE(CallTool(QJsonObject{{"name", name}}, nullptr), TextResult("Error: Scene not found."));
        EXPECT_NE(CallTool(QJsonObject{{"name", name}}, &withDocument), TextResult("Error: Scene not found."));
    }
    // Calls with a null access can't be counted here, and the file tools use the other access, so
    // this proves one scene request per document tool.
    EXPECT_EQ(withoutDocument.GetCallCount(), int(std::size(DocumentTools)));
}

// An unknown name gives no result at all rather than an error text, which lets the caller tell it
// from a tool that failed. Names are neither trimmed nor matched without case, and a name that is
// a number or missing counts as unknown.
TEST(McpCallToolNamesTest, OnlyTheCatalogueNamesExactlyAreTools)
{
    for (const QJsonObject& params : {QJsonObject{{"name", "Get_Scene_Info"}}, QJsonObject{{"name", "foo"}},
                                      QJsonObject{{"name", " read_file"}}, QJsonObject{{"name", 3}}, QJsonObject()}) {
        SCOPED_TRACE(QJsonDocument(params).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(CallTool(params, nullptr), std::nullopt);
    }
}

TEST(McpCallToolNamesTest, ArgumentsOfAnotherTypeReadAsAnEmptyObject)
{
    // The text is not taken as the path. It reads as an empty object, so the path is empty and
    // nothing follows "File: " in the error.
    const QJsonObject result = *CallTool(QJsonObject{{"name", "read_file"}, {"arguments", "file.txt"}}, nullptr);
    EXPECT_EQ(result, TextResult("Error: Can't open the file\nFile: "));
}
