/*
 * Exercises the scene-editing tools by calling them as a client would, with a tool name and JSON
 * arguments, and comparing the reply text, the scene and the undo stack with what is expected. A
 * fixture builds a small document for each test and sends calls through one helper, which hands
 * the document to the tool dispatcher. Two large tables then drive the tests: one checks reply
 * texts and effects, the other counts undo steps and compares a text snapshot of the scene before
 * the call, after it and after an undo. Table rows share one document, so each loop must bring it
 * back to its starting state before the next row. Colour parsing is tested apart from this, since
 * it needs no document.
 */
#include "FixedSceneAccess.h"
#include "QtPrinters.h"
#include "McpColorText.h"
#include "McpToolCall.h"

#include "SceneFixtures.h"

#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IEnumParameter.h"
#include "IIndexOfRefraction.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec3Parameter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace {

// Puts the arguments on one line, so that a failed table row can print the call it made.
QString Compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Default number formatting gives at most six significant digits and no trailing zeros, so
// glm::vec3(1, 2, 3) becomes "1 2 3". The tables rely on this when they write expected values as
// plain text.
QString VectorText(const glm::vec3& value)
{
    return QStringLiteral("%1 %2 %3").arg(value.x).arg(value.y).arg(value.z);
}

// Alpha comes last, the same order the tools use for colours.
QString ColorText(const glm::vec4& value)
{
    return QStringLiteral("%1 %2 %3 %4").arg(value.r).arg(value.g).arg(value.b).arg(value.a);
}

// A document with a plain node, a mesh node of two geometries sharing the material "Two" of two layers, and a
// second material "One"; the stack starts empty.
class EditingToolsTest : public ::testing::Test
{
protected:
    // A fatal assertion in here makes the test framework skip the test body, so the tests use the
    // pointers set below without checking them again.
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        // Material files beside the document pass the path policy.
        m_pDocument->SetFileName(m_folder.filePath("Document.mivoScene"));
        INode* root = Scene()->GetRootNode();
        m_pPlain = root->CreateChildNode("Plain", SceneElementNode, true);
        m_pMeshNode = root->CreateChildNode("Mesh", SceneElementMeshNode, true);
        m_pMesh = qobject_cast<IMeshNode*>(m_pMeshNode);
        ASSERT_NE(m_pMesh, nullptr);
        IMaterialManager* materials = Scene()->GetMaterialManager();
        m_pTwo = materials->CreateMaterial("Two");
        // The tables are written for two layers, with indices 0 and 1, and one of them expects the
        // text "Expected 2 layers, got 1.". The assertion on the count guards that assumption.
        m_pTwo->AddLayer(1, QByteArray(), sModelLoadingContext());
        ASSERT_EQ(m_pTwo->GetLayerCount(), 2u);
        m_pOne = materials->CreateMaterial("One");
        // Both geometries start with "Two", so a test that gives "One" to the first can tell
        // whether the second was wrongly changed along with it.
        m_pFirst = m_pMesh->AddGeometry(m_pTwo);
        m_pSecond = m_pMesh->AddGeometry(m_pTwo);
        ASSERT_NE(m_pSecond, nullptr);
        // Must stay the last step. The tests compare absolute stack counts and undo until nothing
        // is left, so a command remaining from the setup would spoil the counts, and undoing it
        // could remove the very nodes and materials the members point to.
        Stack()->clear();
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    QUndoStack* Stack() const { return Scene()->GetUndoStack(); }
    INode* Mesh() const { return m_pMeshNode; }
    IMaterialLayer* Layer(size_t index) const { return m_pTwo->GetLayer(index); }
    ITexture* DiffuseTexture() const { return Layer(0)->GetDiffuseColorParameter()->GetTexture(); }

    // Runs one tool against the fixture's document and returns the text of the first content
    // entry. Missing keys or an empty content array give an empty string, because Qt's JSON
    // accessors fall back to defaults instead of failing.
    QString Call(const char* name, const QJsonObject& arguments)
    {
        FixedSceneAccess editor(m_pDocument.get());
        const std::optional<QJsonObject> result =
            CallTool(QJsonObject{{"name", name}, {"arguments", arguments}}, &editor);
        // No result means the dispatcher did not take the name. The marker text differs from the
        // expected replies, so a mistyped tool name in a table of texts shows up as a mismatch.
        if (!result)
            return QStringLiteral("<no tool>");
        return result->value("content").toArray().at(0).toObject().value("text").toString();
    }

    // What the editing tools can change, as text, to compare before and after an undo.
    QString State()
    {
        // Covers the mesh node, the camera's target and distance, the materials and the two
        // assignments. The plain node, the lightmap flag and the selection are not part of it, so
        // a row that should show a difference has to change something read here.
        QStringList state;
        state << VectorText(Mesh()->GetPositionParameter()->GetValue())
              << VectorText(Mesh()->GetRotationParameter()->GetValue())
              << VectorText(Mesh()->GetScaleParameter()->GetValue())
              << QString::number(m_pMesh->GetCastsShadowsParameter()->GetValue());
        ICamera* camera = Scene()->GetCamera();
        state << VectorText(camera->GetTargetParameter()->GetValue())
              << QString::number(camera->GetDistanceParameter()->GetValue());
        IMaterialManager* materials = Scene()->GetMaterialManager();
        sModelSavingContext saving;
        // The snapshot is meant to compare material settings, so thumbnails are switched off for
        // the saved text.
        saving.saveThumbnails = false;
        // Saving each material whole catches changes in its layers without naming the parameters.
        // An imported material adds an entry, so an undo that left it behind would also make the
        // snapshots differ.
        for (int index = 0; index < int(materials->GetMaterialCount()); ++index)
            state << QString::fromUtf8(materials->GetMaterial(index)->SaveToXml(saving));
        // Identifies materials by GUID, so a changed assignment is seen even when two materials
        // have the same settings.
        state << m_pFirst->GetMaterial()->GetGuid() << m_pSecond->GetMaterial()->GetGuid();
        return state.join('\n');
    }

    // A material file of another document, named "Filed".
    QString WriteMaterialFile()
    {
        // The second document lives only until this function returns. What the caller gets is the
        // path, so the import has to work from the file alone.
        std::unique_ptr<ICoreInstance> other = CreateDocument();
        IMaterial* material = other->GetScene()->GetMaterialManager()->CreateMaterial("Filed");
        sModelSavingContext saving;
        saving.saveThumbnails = false;
        const QString path = m_folder.filePath("Filed.mivoMaterial");
        QFile file(path);
        // A non-fatal check, because the fatal assertions of the test framework can be used only
        // in functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed and flushed when it goes out of scope on return, before the caller
        // can pass the path to a tool. A repeated call truncates and rewrites the same file.
        file.write(material->SaveToXml(saving));
        return path;
    }

    // Owns the document; the raw pointers below refer to objects inside it and must not be used
    // after it is gone.
    std::unique_ptr<ICoreInstance> m_pDocument;
    INode* m_pPlain = nullptr;
    // The same object as m_pMesh, kept under both interfaces: this one for the id and transform,
    // the other for geometries and shadow settings.
    INode* m_pMeshNode = nullptr;
    IMeshNode* m_pMesh = nullptr;
    IMaterial* m_pTwo = nullptr;
    IMaterial* m_pOne = nullptr;
    IGeometry* m_pFirst = nullptr;
    IGeometry* m_pSecond = nullptr;
    // A fresh folder for each test, removed with its content when the fixture is destroyed, so
    // material files do not carry over between tests.
    QTemporaryDir m_folder;
};

// Texts of eight digits are read as red, green, blue, alpha: "#80FF0000" is red 0x80, green 0xFF,
// blue 0 and alpha 0. QColor would take the first pair as alpha, so handing such a text straight
// to it would break these rows. In arrays a fifth element is ignored, and an element that is not a
// number counts as zero, even the text "1" or true.
TEST(ReadColorArgumentTest, ReadsArraysOfThreeOrMoreAndColourTextsAlphaLast)
{
    const struct
    {
        const char* name;
        QJsonValue value;
        // No value means the argument is not a colour, which is different from a transparent one:
        // "transparent" must give four zeros, while "reddish" must give nothing.
        std::optional<glm::vec4> color;
    } cases[] = {
        {"ThreeNumbersAreOpaque", QJsonArray{1, 0, 0}, glm::vec4(1, 0, 0, 1)},
        {"FourthIsAlpha", QJsonArray{0, 1, 0, 0.5, 9}, glm::vec4(0, 1, 0, 0.5f)},
        {"NonNumbersReadZero", QJsonArray{"1", 1, true}, glm::vec4(0, 1, 0, 1)},
        {"TwoAreNoColour", QJsonArray{1, 0}, std::nullopt},
        {"EightDigitsAlphaLast", "#80FF0000", glm::vec4(0x80, 0xFF, 0, 0) / 255.0f},
        {"WrittenAlphaComesBack", "#FF800080", glm::vec4(0xFF, 0x80, 0, 0x80) / 255.0f},
        {"SixDigits", "#ff0000", glm::vec4(1, 0, 0, 1)},
        {"ThreeDigits", "#0F0", glm::vec4(0, 1, 0, 1)},
        {"SvgName", "blue", glm::vec4(0, 0, 1, 1)},
        {"Transparent", "transparent", glm::vec4(0, 0, 0, 0)},
        {"EightWithANonDigit", "#80FF00G0", std::nullopt},
        {"EightWithASign", "#+0FF0000", std::nullopt},
        {"UnknownName", "reddish", std::nullopt},
        {"Number", 5, std::nullopt},
        {"Object", QJsonObject{{"r", 1}}, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<glm::vec4> color = ReadColorArgument(row.value);
        // Fatal, because the component check below dereferences the expected colour, which is
        // there only if both sides agree on having one.
        ASSERT_EQ(color.has_value(), row.color.has_value());
        if (color) {
            // Compares with a tolerance of a few units in the last place, as fractions such as
            // 0x80 / 255 need not come out bit for bit the same on both sides.
            for (int component = 0; component < 4; ++component)
                EXPECT_FLOAT_EQ((*color)[component], (*row.color)[component]) << component;
        }
    }
}

// The table is built in full before the first call, so expected values read from the scene there
// are the untouched ones. Rows that expect a call to be ignored use this to show that the value
// stayed as it was.
TEST_F(EditingToolsTest, TextsAndEffects)
{
    const QString mesh = Mesh()->GetId();
    const QString plain = m_pPlain->GetId();
    const QString geometry = m_pFirst->GetId();
    ICamera* camera = Scene()->GetCamera();
    const glm::vec3 target = camera->GetTargetParameter()->GetValue();
    // Limits the expected result of the "UvSetThree" row. With four mappings, set 3 is expected as
    // 3; with two it is expected as 1, the last one. Sets 7 and -1 are not limited in this way but
    // ignored as if not given.
    const int mappingCount = DiffuseTexture()->GetMappingParameter()->GetCount();
    const struct
    {
        const char* name;
        const char* tool;
        QJsonObject arguments;
        QString text;
        // Runs after the call and reads the live scene. A null entry leaves just the reply text to
        // be checked.
        std::function<QString()> effect; // compared with `expected`, after the call
        QString expected;
    } cases[] = {
        {"NodeMoved", "update_node",
         QJsonObject{{"id", mesh}, {"position", QJsonArray{1, 2, 3}}, {"rotation", QJsonArray{0, 0, 90}},
                     {"scale", QJsonArray{2, 2, 2}}},
         QString("Successfully updated node '%1'.").arg(mesh),
         [&] {
             // Reads the three vectors back through the node's parameters. The rotation must
             // return as the same numbers that were sent, so the tool and the parameter have to
             // use the same unit and axis order.
             return VectorText(Mesh()->GetPositionParameter()->GetValue()) + ";" +
                    VectorText(Mesh()->GetRotationParameter()->GetValue()) + ";" +
                    VectorText(Mesh()->GetScaleParameter()->GetValue());
         },
         "1 2 3;0 0 90;2 2 2"},
        {"NodeWithoutKeys", "update_node", QJsonObject{{"id", mesh}},
         QString("No parameters provided for updating node '%1'.").arg(mesh), nullptr, {}},
        {"NodeNotFound", "update_node", QJsonObject{{"id", "x"}}, "Error: Node 'x' not found.", nullptr, {}},
        {"NodeByName", "update_node", QJsonObject{{"id", "Mesh"}, {"position", QJsonArray{1, 2, 3}}},
         "Error: Node 'Mesh' not found.", nullptr, {}},
        {"GeometryIsNoNode", "update_node", QJsonObject{{"id", geometry}, {"position", QJsonArray{1, 2, 3}}},
         QString("Error: Element '%1' is not a node and cannot be transformed.").arg(geometry), nullptr, {}},
        {"TwoValuesAreIgnored", "update_node", QJsonObject{{"id", plain}, {"position", QJsonArray{1, 2}}},
         QString("No parameters provided for updating node '%1'.").arg(plain),
         [&] { return VectorText(m_pPlain->GetPositionParameter()->GetValue()); }, "0 0 0"},
        {"FourValuesSetThree", "update_node", QJsonObject{{"id", plain}, {"position", QJsonArray{1, 2, 3, 4}}},
         QString("Successfully updated node '%1'.").arg(plain),
         [&] { return VectorText(m_pPlain->GetPositionParameter()->GetValue()); }, "1 2 3"},
        {"ShadowOfAPlainNodeIgnored", "update_node", QJsonObject{{"id", plain}, {"casts_shadow", false}},
         QString("No parameters provided for updating node '%1'.").arg(plain), nullptr, {}},
        {"ShadowOfAMeshNode", "update_node",
         QJsonObject{{"id", mesh}, {"casts_shadow", false}, {"uses_lightmap", false}},
         QString("Successfully updated node '%1'.").arg(mesh),
         [&] {
             // Flags print as 0 or 1, so "0 0" means both were switched off. The row before sends
             // casts_shadow to the plain node, where it has to count as no parameter at all.
             return QString("%1 %2").arg(m_pMesh->GetCastsShadowsParameter()->GetValue())
                 .arg(m_pMesh->GetUsesLightmapParameter()->GetValue());
         },
         "0 0"},
        {"FourTargetValuesIgnored", "update_camera", QJsonObject{{"target", QJsonArray{1, 2, 3, 4}}},
         "No camera parameters provided for update.",
         [&] { return VectorText(camera->GetTargetParameter()->GetValue()); }, VectorText(target)},
        {"ThreeTargetValues", "update_camera", QJsonObject{{"target", QJsonArray{1, 2, 3}}},
         "Successfully updated active camera settings.",
         [&] { return VectorText(camera->GetTargetParameter()->GetValue()); }, "1 2 3"},
        {"CameraWithoutKeys", "update_camera", QJsonObject{{"id", "camera"}},
         "No camera parameters provided for update.", nullptr, {}},
        {"MaterialNotFound", "update_material", QJsonObject{{"id", "two"}, {"layers", QJsonArray{}}},
         "Error: Material 'two' not found.", nullptr, {}},
        {"OnlyNameRenames", "update_material", QJsonObject{{"id", "Two"}, {"name", "Renamed"}},
         "Error: 'layers' array not provided.", [&] { return m_pTwo->GetName(); }, "Renamed"},
        {"OneElementForTwoLayers", "update_material",
         QJsonObject{{"id", "Two"}, {"layers", QJsonArray{QJsonObject{{"roughness", 0.25}}}}},
         "Error: Expected 2 layers, got 1.",
         [&] { return QString::number(Layer(0)->GetRoughnessParameter()->GetValue()); },
         QString::number(Layer(0)->GetRoughnessParameter()->GetValue())},
        {"MissingIndexIsTheFirstLayer", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"roughness", 0.25}}, QJsonObject{{"index", 1}}}}},
         "Successfully updated material 'Two'.",
         [&] {
             // The first element has no index and must land on layer 0. The second one carries
             // nothing but its index; it is there because the tool wants as many elements as the
             // material has layers. Layer 1 therefore has to keep the roughness it had when the
             // table was built.
             return QString("%1 %2").arg(Layer(0)->GetRoughnessParameter()->GetValue())
                 .arg(Layer(1)->GetRoughnessParameter()->GetValue());
         },
         QString("0.25 %1").arg(Layer(1)->GetRoughnessParameter()->GetValue())},
        {"UvSetsOutOfRange", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"diffuse_texture", QJsonObject{{"uv_set", 7}}}},
                                           QJsonObject{{"index", 0}, {"diffuse_texture", QJsonObject{{"uv_set", -1}}}},
                                           }}},
         "No parameters provided for updating material 'Two'.", nullptr, {}},
        {"UvSetAsText", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"diffuse_texture", QJsonObject{{"uv_set", "1"}}}},
                                           QJsonObject{{"index", 1}, {"bump_texture", QJsonObject{{"uv_set", 0.5}}}}}}},
         "No parameters provided for updating material 'Two'.",
         [&] { return QString::number(DiffuseTexture()->GetMappingParameter()->GetValue()); },
         QString::number(DiffuseTexture()->GetMappingParameter()->GetValue())},
        {"UvSetThree", "update_material",
         QJsonObject{{"id", m_pTwo->GetGuid()},
                     {"layers", QJsonArray{QJsonObject{{"diffuse_texture", QJsonObject{{"uv_set", 3}}}},
                                           QJsonObject{{"index", 1}}}}},
         QString("Successfully updated material '%1'.").arg(m_pTwo->GetGuid()),
         [&] { return QString::number(DiffuseTexture()->GetMappingParameter()->GetValue()); },
         QString::number(std::min(3, mappingCount - 1))},
        {"UnknownChannelChangesNothing", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"diffuse_texture", QJsonObject{{"channel", "x"}}}},
                                           QJsonObject{{"index", 1}}}}},
         "Successfully updated material 'Two'.",
         [&] { return QString::number(DiffuseTexture()->GetChannelParameter()->GetValue()); },
         QString::number(DiffuseTexture()->GetChannelParameter()->GetValue())},
        {"ChannelAndWrapWords", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"diffuse_texture",
                                                        QJsonObject{{"channel", "G"}, {"wrap_y", "Mirror"}}}},
                                           QJsonObject{{"index", 1}}}}},
         "Successfully updated material 'Two'.",
         [&] {
             // The words map to enum values: "G" to 1 and "Mirror" to 2. The unknown channel "x"
             // in the row before changes nothing but still gets the success text, unlike an
             // unknown refraction type further down, which is reported as no parameter provided.
             return QString("%1 %2").arg(DiffuseTexture()->GetChannelParameter()->GetValue())
                 .arg(DiffuseTexture()->GetWrapYParameter()->GetValue());
         },
         "1 2"},
        {"NumberIsNoColour", "update_material",
         QJsonObject{{"id", "Two"}, {"layers", QJsonArray{QJsonObject{{"diffuse", 5}}, QJsonObject{{"index", 1}}}}},
         "No parameters provided for updating material 'Two'.",
         [&] { return ColorText(Layer(0)->GetDiffuseColorParameter()->GetValue()); },
         ColorText(Layer(0)->GetDiffuseColorParameter()->GetValue())},
        {"ColourArrayAndTextAlphaLast", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"diffuse", QJsonArray{1, 0, 0}}},
                                           QJsonObject{{"index", 1}, {"diffuse", "#FF800080"}}}}},
         "Successfully updated material 'Two'.",
         [&] {
             // Opaque colours are written with six digits and others with eight, alpha last. The
             // array 1, 0, 0 has no alpha and so comes back as "#FF0000", while "#FF800080" must
             // survive reading and writing unchanged.
             return ColorToHexString(Layer(0)->GetDiffuseColorParameter()->GetValue()) + " " +
                    ColorToHexString(Layer(1)->GetDiffuseColorParameter()->GetValue());
         },
         "#FF0000 #FF800080"},
        {"IndicesOfRefraction", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"ior", QJsonObject{{"type", "Complex"}}},
                                                       {"thin_film", QJsonObject{{"enabled", true},
                                                                                 {"ior", QJsonObject{{"type", "measured"}}}}}},
                                           QJsonObject{{"index", 1}}}}},
         "Successfully updated material 'Two'.",
         [&] {
             // "Complex" is expected as 1 and "measured" as 2, one word written with a capital and
             // the other without. The last 1 is the thin film's enabled flag, sent in the same
             // object as its refraction type.
             return QString("%1 %2 %3").arg(Layer(0)->GetIndexOfRefraction()->GetTypeParameter()->GetValue())
                 .arg(Layer(0)->GetThinFilmIndexOfRefraction()->GetTypeParameter()->GetValue())
                 .arg(Layer(0)->GetThinFilmEnabledParameter()->GetValue());
         },
         "1 2 1"},
        {"UnknownIorTypeIsNoChange", "update_material",
         QJsonObject{{"id", "Two"},
                     {"layers", QJsonArray{QJsonObject{{"ior", QJsonObject{{"type", "x"}}}}, QJsonObject{{"index", 1}}}}},
         "No parameters provided for updating material 'Two'.", nullptr, {}},
        {"AddReplaces", "set_selection", QJsonObject{{"selection", QJsonArray{plain}}, {"operation", "Add"}},
         "Selection successfully updated.",
         [&] { return QString::number(Scene()->GetSelection().size()) + (Scene()->IsSelected(m_pPlain) ? " plain" : ""); },
         "1 plain"},
        {"NameIsNoId", "set_selection", QJsonObject{{"selection", QJsonArray{"Mesh", mesh, "y"}}},
         "Selection updated. Some objects not found: Mesh, y",
         [&] { return QString::number(Scene()->GetSelection().size()) + (Scene()->IsSelected(Mesh()) ? " mesh" : ""); },
         "1 mesh"},
        {"EmptyClears", "set_selection", QJsonObject{}, "Selection successfully updated.",
         [&] { return QString::number(Scene()->GetSelection().size()); }, "0"},
    };
    // The rows run in order on one document, so the steps at the end of the loop are as much a
    // part of the test as the checks.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts with another geometry selected. From an empty selection, adding and replacing
        // would both end with one element; from this one, "Add" must still end with just the plain
        // node, and empty arguments must visibly clear something. It is set again for each such
        // row because undo does not restore the selection. The comparison goes through
        // QLatin1String to compare characters, not pointers.
        if (row.tool == QLatin1String("set_selection"))
            Scene()->SetSelection({m_pSecond}, SelectionReplace);
        // The call has to come before the effect is read, since the effect looks at the scene the
        // call leaves behind.
        EXPECT_EQ(Call(row.tool, row.arguments), row.text) << Compact(row.arguments).toStdString();
        if (row.effect) {
            EXPECT_EQ(row.effect(), row.expected);
        }
        // Each row starts from the document the table was written against.
        while (Stack()->canUndo())
            Stack()->undo();
        // Undone commands stay on the stack for redo, so they are dropped too. The undo matters
        // most after "OnlyNameRenames": if the name stayed "Renamed", the rows that look up "Two"
        // would no longer find it.
        Stack()->clear();
    }
}

// The three calls build on each other without an undo between them, so each check also depends on
// the assignment made before it.
TEST_F(EditingToolsTest, SetMaterialByNameGuidOrFile)
{
    // Mixes the two geometries with an unknown id and the id of a node that is not a geometry. The
    // tool is expected to skip those two and still report success, as long as something valid is
    // left.
    const QJsonArray both{m_pFirst->GetId(), m_pSecond->GetId(), "x", Mesh()->GetId()};
    EXPECT_EQ(Call("set_material", QJsonObject{{"material", "One"}, {"geometries", QJsonArray{m_pFirst->GetId()}}}),
              "Successfully set material on geometries.");
    EXPECT_EQ(m_pFirst->GetMaterial(), m_pOne);
    // Both geometries shared "Two", so this shows that the material was assigned to one geometry
    // and not swapped for its other users.
    EXPECT_EQ(m_pSecond->GetMaterial(), m_pTwo);

    // The first geometry already has "One" from the call before; the second is the one whose
    // change proves that the GUID was understood.
    EXPECT_EQ(Call("set_material", QJsonObject{{"material", m_pOne->GetGuid()}, {"geometries", both}}),
              "Successfully set material on geometries.");
    EXPECT_EQ(m_pSecond->GetMaterial(), m_pOne);

    IMaterialManager* materials = Scene()->GetMaterialManager();
    const size_t count = materials->GetMaterialCount();
    EXPECT_EQ(Call("set_material", QJsonObject{{"material", WriteMaterialFile()}, {"geometries", both}}),
              "Successfully set material on geometries.");
    // Fatal, because the old count is used next as an index. A new material goes to the end: with
    // two materials before the import, the new one is at index 2, which exists only if the count
    // grew to three.
    ASSERT_EQ(materials->GetMaterialCount(), count + 1);
    IMaterial* imported = materials->GetMaterial(int(count));
    EXPECT_EQ(imported->GetName(), "Filed");
    EXPECT_EQ(m_pFirst->GetMaterial(), imported);
    EXPECT_EQ(m_pSecond->GetMaterial(), imported);
}

// Neither call may leave a trace: no new material, no changed assignment and no undo step.
TEST_F(EditingToolsTest, SetMaterialErrors)
{
    // This just joins the path and creates nothing, so opening the file has to fail. The path lies
    // in the document's folder, so the expected error is the one from opening the file, and it
    // must repeat the path as it was sent.
    const QString missing = QDir(m_folder.path()).filePath("missing.mivoMaterial");
    IMaterialManager* materials = Scene()->GetMaterialManager();
    const size_t count = materials->GetMaterialCount();
    EXPECT_EQ(Call("set_material", QJsonObject{{"material", missing}, {"geometries", QJsonArray{m_pFirst->GetId()}}}),
              "Error loading material from path: Can't open the file\nFile: " + missing);
    EXPECT_EQ(materials->GetMaterialCount(), count);
    // The material exists, but none of the three ids is a geometry: two are nodes and one is
    // unknown. With nothing left to apply it to, the call is an error, whereas a list that also
    // holds a valid geometry succeeds.
    EXPECT_EQ(Call("set_material", QJsonObject{{"material", "One"},
                                               {"geometries", QJsonArray{Mesh()->GetId(), m_pPlain->GetId(), "x"}}}),
              "Error: No valid geometries found to apply the material.");
    EXPECT_EQ(m_pFirst->GetMaterial(), m_pTwo);
    EXPECT_EQ(Stack()->count(), 0);
}

// Each call that applies something is one undo step, which one undo takes back whole; a call that finds nothing or
// applies nothing leaves the stack as it was.
TEST_F(EditingToolsTest, OneUndoStepPerCall)
{
    const QString mesh = Mesh()->GetId();
    const struct
    {
        const char* name;
        const char* tool;
        // A function, so that the arguments are made in the loop, right before the row's call.
        // Rows that need a material file thus write it anew when their turn comes.
        std::function<QJsonObject()> arguments;
        // The exact size of the stack after the call. A command group that was opened and closed
        // without content would also count as a step, so the rows with 0 rule that out as well.
        int steps;
        const char* undoText; // null: the scene's own command names it
    } cases[] = {
        {"Node", "update_node",
         [&] {
             // Five settings in one call must be grouped: with a command for each, the stack would
             // hold five steps.
             return QJsonObject{{"id", mesh},
                                {"position", QJsonArray{1, 2, 3}},
                                {"rotation", QJsonArray{10, 0, 0}},
                                {"scale", QJsonArray{2, 1, 1}},
                                {"casts_shadow", false}};
         },
         1, "Update node"},
        {"Camera", "update_camera",
         [] {
             // The target and the distance are what the snapshot reads of the camera, so they make
             // the change visible there.
             return QJsonObject{{"target", QJsonArray{1, 2, 3}}, {"distance", 20}, {"yaw", 45}};
         },
         1, "Update camera"},
        {"Material", "update_material",
         [] {
             // Combines a setting of the material itself with edits to both layers, which have to
             // end up in the same step.
             return QJsonObject{{"id", "Two"},
                                {"double_sided", true},
                                {"layers", QJsonArray{QJsonObject{{"roughness", 0.25}, {"diffuse", "#00FF0080"}},
                                                      QJsonObject{{"index", 1}, {"name", "Top"}}}}};
         },
         1, "Update material"},
        {"RenameThenWrongLayerCount", "update_material",
         [] {
             // The empty layer list is refused, as the material has two layers, but the new name
             // has been applied by then. The call therefore still leaves a step, and undoing it
             // must bring the old name back.
             return QJsonObject{{"id", "Two"}, {"name", "Renamed"}, {"layers", QJsonArray{}}};
         },
         1, "Update material"},
        {"MaterialFile", "set_material",
         [&] {
             // The import and the assignment form one step. A single undo has to remove the new
             // material as well as give the geometry its former one.
             return QJsonObject{{"material", WriteMaterialFile()}, {"geometries", QJsonArray{m_pFirst->GetId()}}};
         },
         1, "Set material"},
        {"MaterialFileWithoutGeometries", "set_material",
         [&] {
             // The id belongs to the mesh node, not to a geometry, so nothing is assigned. The
             // import alone has already changed the document, which is why this is one step,
             // unlike the "NoGeometry" row with a material that was there before.
             return QJsonObject{{"material", WriteMaterialFile()}, {"geometries", QJsonArray{mesh}}};
         },
         1, "Set material"},
        {"MaterialOfTheDocument", "set_material",
         [&] {
             return QJsonObject{{"material", "One"}, {"geometries", QJsonArray{m_pFirst->GetId()}}};
         },
         1, nullptr},
        {"NodeNotFound", "update_node",
         [] {
             return QJsonObject{{"id", "x"}, {"position", QJsonArray{1, 2, 3}}};
         },
         0, nullptr},
        {"NodeWithoutKeys", "update_node",
         [&] {
             return QJsonObject{{"id", mesh}};
         },
         0, nullptr},
        {"NodeUnchanged", "update_node",
         [&] {
             // The mesh node has not been moved from the origin at this point, so the given
             // position equals the current one. A valid key that changes no value must not leave a
             // step.
             return QJsonObject{{"id", mesh}, {"position", QJsonArray{0, 0, 0}}};
         },
         0, nullptr},
        {"CameraWithoutKeys", "update_camera",
         [] {
             // A target needs exactly three numbers, so this one is ignored and the call has
             // nothing to apply.
             return QJsonObject{{"target", QJsonArray{1, 2}}};
         },
         0, nullptr},
        {"MaterialNotFound", "update_material",
         [] {
             return QJsonObject{{"id", "x"}, {"name", "y"}};
         },
         0, nullptr},
        {"MaterialWithoutKeys", "update_material",
         [] {
             return QJsonObject{{"id", "Two"}};
         },
         0, nullptr},
        {"OnlyAnUnknownChannel", "update_material",
         [] {
             // The reply to such a call is the success text, but since no value changes, the stack
             // must stay empty.
             return QJsonObject{{"id", "Two"},
                                {"layers", QJsonArray{QJsonObject{{"diffuse_texture", QJsonObject{{"channel", "x"}}}},
                                                      QJsonObject{{"index", 1}}}}};
         },
         0, nullptr},
        {"MissingMaterialFile", "set_material",
         [&] {
             return QJsonObject{{"material", m_folder.filePath("missing.mivoMaterial")},
                                {"geometries", QJsonArray{m_pFirst->GetId()}}};
         },
         0, nullptr},
        {"NoGeometry", "set_material",
         [&] {
             return QJsonObject{{"material", "One"}, {"geometries", QJsonArray{mesh}}};
         },
         0, nullptr},
        {"Selection", "set_selection",
         [&] {
             // The selection does change here, but it is neither undoable nor part of the
             // snapshot, so the row expects no step and equal texts.
             return QJsonObject{{"selection", QJsonArray{mesh}}};
         },
         0, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Taken before the arguments are made, so that whatever making them does to the document
        // would show up as a difference too.
        const QString before = State();
        const QJsonObject arguments = row.arguments();
        Call(row.tool, arguments);
        // Fatal, since a wrong count would leave the stack, and perhaps the document, in a state
        // the following rows do not expect.
        ASSERT_EQ(Stack()->count(), row.steps) << Compact(arguments).toStdString();
        if (row.steps == 0) {
            EXPECT_EQ(State(), before);
            continue;
        }
        // Without this, the comparison after the undo would also pass for a step that did nothing.
        EXPECT_NE(State(), before);
        if (row.undoText) {
            EXPECT_EQ(Stack()->undoText(), row.undoText);
        }
        // Undone exactly once: if part of the change lay outside the step, the snapshot would not
        // match the one from before the call.
        Stack()->undo();
        EXPECT_EQ(State(), before);
        // An undone command still counts in the size of the stack. Left there, it would make the
        // next row that expects 0 steps see 1.
        Stack()->clear();
    }
}

} // namespace
