/*
 * Runs the real editor on a scene that the test process builds and saves first, then drives it
 * from outside with HTTP tool calls and key presses and judges it by the tools' answers, its
 * windows and its log. Small helpers wrap a call as JSON-RPC and unwrap the reply down to its
 * first text. All steps share one editor and one document, so their order matters: the material
 * round trip stays in effect, while each later edit is undone before the next one starts. The
 * error box comes last, because it blocks every other request while it is open.
 */
#include "QtPrinters.h"
#include "RawHttpClient.h"
#include "SceneFixtures.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "ICalloutStyleManager.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "IVec3Parameter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtGui/private/qzipwriter_p.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>

// Failures show JSON as its text.
void PrintTo(const QJsonValue& value, std::ostream* stream)
{
    *stream << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Both overloads stand outside the unnamed namespace because GoogleTest finds PrintTo by the
// namespace of the argument's type. An object can be a document by itself, while a bare value
// needs the array around it, since QJsonDocument holds only an object or an array.
void PrintTo(const QJsonObject& object, std::ostream* stream)
{
    *stream << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

const QString FixtureTitle = QStringLiteral("tools \u2014 Mivo");
// The spacing of the inspection calls that wait for an undo to land.
constexpr int UndoPollMs = 50;

// A triangle whose box spans from and to.
std::vector<sImportVertex> Triangle(const glm::vec3& from, const glm::vec3& to)
{
    // From (0,0,0) to (1,1,1) the third corner is (1,0,0). The first two corners alone span the
    // box, and the third takes its coordinates from them, so it never widens it.
    std::vector<sImportVertex> vertices(3);
    vertices[0].position = from;
    vertices[1].position = to;
    vertices[2].position = glm::vec3(to.x, from.y, from.z);
    // The normal is +Z whatever plane the corners lie in.
    for (sImportVertex& vertex : vertices)
        vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
    return vertices;
}

// "tools.mivoScene" in the folder, with "texture.png", "notes.txt" and "pack.zip" beside it: the mesh node "Body"
// with two geometries on the material "Paint" of two layers and the child "Wheel"; "Turned", rotated 90 degrees
// about Z; a decal, a callout, an image node and a note; two callout styles; two snapshots, one storing the camera;
// "Walk", translating Body and turning Wheel, and "Fly", which controls the camera; a vertical gradient from red at
// the top to blue, no floor. The camera looks from far away, so the nodes keep to the middle of the view.
void WriteToolsFixture(const QString& folder)
{
    QImage texture(8, 8, QImage::Format_RGB32);
    texture.fill(Qt::green);
    ASSERT_TRUE(texture.save(folder + "/texture.png"));
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Notes of the scene\n");
    notes.close();
    QZipWriter pack(folder + "/pack.zip");
    pack.addFile(QStringLiteral("maps/readme.txt"), QByteArray("inside the pack"));
    // Closing writes the archive's directory, so the status is checked only afterwards, when it
    // covers that write too.
    pack.close();
    ASSERT_EQ(pack.status(), QZipWriter::NoError);

    // This document lives in the test process and reaches the editor only as the saved file, so
    // whatever the file does not keep is absent from the editor's answers.
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene& scene = *document->GetScene();
    INode* root = scene.GetRootNode();

    IMaterial* paint = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Paint"));
    ASSERT_NE(paint, nullptr);
    ASSERT_NE(paint->CreateLayer(1), nullptr);
    // Layer 0 is used without being created here: it comes with the material, and the CreateLayer
    // call above adds the second of the two layers that the test counts later.
    IMaterialLayer* base = paint->GetLayer(0);
    base->GetDiffuseEnabledParameter()->SetValueNoUndo(true);
    base->GetDiffuseColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.5f, 0.0f, 0.5f));
    base->GetDiffuseColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(folder + "/texture.png");
    base->GetThinFilmEnabledParameter()->SetValueNoUndo(true);
    paint->UpdateLayers();

    INode* body = root->CreateChildNode(QStringLiteral("Body"), SceneElementMeshNode, true);
    auto* bodyMesh = qobject_cast<IMeshNode*>(body);
    ASSERT_NE(bodyMesh, nullptr);
    // The two boxes run from 0 to 1 and from -1 to 0 on each axis, so together they span -1 to 1.
    bodyMesh->AddGeometryFromVertices(paint, Triangle(glm::vec3(0.0f), glm::vec3(1.0f)), {0, 1, 2});
    bodyMesh->AddGeometryFromVertices(paint, Triangle(glm::vec3(-1.0f), glm::vec3(0.0f)), {0, 1, 2});
    INode* wheel = body->CreateChildNode(QStringLiteral("Wheel"), SceneElementNode, true);
    ASSERT_NE(wheel, nullptr);
    INode* turned = root->CreateChildNode(QStringLiteral("Turned"), SceneElementMeshNode, true);
    auto* turnedMesh = qobject_cast<IMeshNode*>(turned);
    ASSERT_NE(turnedMesh, nullptr);
    // The box measures 2 by 1 by 1, so a quarter turn about Z visibly swaps its extents to 1 by 2
    // by 1; a cube would look the same before and after. This geometry is given no material.
    turnedMesh->AddGeometryFromVertices(nullptr, Triangle(glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 1.0f)), {0, 1, 2});
    turned->GetRotationParameter()->SetValueNoUndo(glm::vec3(0.0f, 0.0f, 90.0f));
    ASSERT_NE(body->CreateChildNode(QStringLiteral("Decal"), SceneElementDecalNode, true), nullptr);
    for (const auto& [name, type] : {std::pair(QStringLiteral("Callout"), SceneElementCalloutNode),
                                     std::pair(QStringLiteral("Image"), SceneElementImageNode),
                                     std::pair(QStringLiteral("Note"), SceneElementNoteNode)})
        ASSERT_NE(root->CreateChildNode(name, type, true), nullptr);

    ASSERT_NE(scene.GetCalloutStyleManager()->AddStyle(), nullptr);
    ASSERT_NE(scene.GetCalloutStyleManager()->AddStyle(), nullptr);

    ICamera& camera = *scene.GetCamera();
    camera.GetTargetParameter()->SetValueNoUndo(glm::vec3(0.0f));
    camera.GetDistanceParameter()->SetValueNoUndo(60.0f);
    camera.GetPitchParameter()->SetValueNoUndo(0.0f);
    sSnapshotDescription snapshot;
    snapshot.name = QStringLiteral("Front");
    snapshot.hasCameraState = true;
    snapshot.distance = 60.0f;
    ASSERT_NE(scene.GetSnapshotManager()->AddSnapshotFromDescription(snapshot), nullptr);
    // The same description is used again with only the name and the camera flag changed, so the
    // distance of 60 is still in it and the flag alone marks the snapshot as one without a camera.
    snapshot.name = QStringLiteral("Plain");
    snapshot.hasCameraState = false;
    ASSERT_NE(scene.GetSnapshotManager()->AddSnapshotFromDescription(snapshot), nullptr);

    IAnimationManager& animations = *scene.GetAnimationManager();
    IAnimation* walk = animations.CreateAnimation(0.0f, 48.0f);
    ASSERT_NE(walk, nullptr);
    walk->GetNameParameter()->SetValueNoUndo(QStringLiteral("Walk"));
    // Values lie flat, three to a key for a translation: (0,0,0) at time 0 and (1,0,0) at time 24.
    // The single-axis rotation below has one value to a key, 0 and then 90.
    body->InsertAnimationTrack(walk, AnimationTrackTranslate, false, {0.0f, 24.0f}, {0, 0, 0, 1, 0, 0});
    wheel->InsertAnimationTrack(walk, AnimationTrackRotateX, false, {0.0f, 24.0f}, {0, 90});
    IAnimation* fly = animations.CreateAnimation(0.0f, 48.0f);
    ASSERT_NE(fly, nullptr);
    fly->GetNameParameter()->SetValueNoUndo(QStringLiteral("Fly"));
    fly->GetControlsCameraParameter()->SetValueNoUndo(true);
    camera.GetNode()->InsertAnimationTrack(fly, AnimationTrackRotateZ, false, {0.0f, 48.0f}, {0, 10});

    ISceneProperties& properties = *scene.GetProperties();
    // The screenshot check depends on these values: the first colour must show at the top and the
    // second at the bottom, with no floor to cover the lower part.
    properties.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundVerticalGradient);
    properties.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    properties.GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    properties.GetFloorEnabledParameter()->SetValueNoUndo(false);
    document->SaveScene(folder + "/tools.mivoScene", sSavingOptions{true, false, true});
}

QByteArray ToolCallBody(const QString& name, const QJsonObject& arguments)
{
    // The id can be the same for every call because each call has a connection to itself and its
    // reply needs no matching.
    const QJsonObject call{{"jsonrpc", "2.0"},
                           {"id", 1},
                           {"method", "tools/call"},
                           {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    return QJsonDocument(call).toJson(QJsonDocument::Compact);
}

QJsonObject ReplyResult(const QByteArray& reply)
{
    // A reply that is cut off, is not JSON or carries no result comes out as an empty object,
    // since each of these steps yields an empty value when its input is missing.
    return QJsonDocument::fromJson(ParseHttpReply(reply).body).object()["result"].toObject();
}

QString FirstText(const QJsonObject& result)
{
    return result["content"].toArray()[0].toObject()["text"].toString();
}

// The id of the first node of the described tree with the name; empty when none has it.
QString NodeId(const QJsonObject& node, const QString& name)
{
    if (node["name"].toString() == name)
        return node["id"].toString();
    for (const QJsonValue& child : node["children"].toArray()) {
        // The search goes depth first and tests a node before its children, so with equal names
        // the first one met on the way down wins. A subtree without a match gives an empty id and
        // the next child is tried.
        const QString id = NodeId(child.toObject(), name);
        if (!id.isEmpty())
            return id;
    }
    return {};
}

bool RedDominant(QRgb pixel)
{
    // The factor of two leaves room for blending: a quarter of the way down a linear blend from
    // red to blue, red is about 191 and blue about 64, which passes, while the middle with 128 of
    // each passes for neither colour.
    return qRed(pixel) > 2 * qBlue(pixel) && qRed(pixel) > 2 * qGreen(pixel);
}

bool BlueDominant(QRgb pixel)
{
    return qBlue(pixel) > 2 * qRed(pixel) && qBlue(pixel) > 2 * qGreen(pixel);
}

// The editor started on the fixture, its tools called over HTTP by the raw client of the server's tests.
class McpToolsProgramTest : public WindowProgramTest
{
protected:
    QJsonObject CallForResult(const QString& name, const QJsonObject& arguments = {}) const
    {
        // Blocks until the server has ended the reply, so no other request can be made from this
        // thread meanwhile. A call that must stay pending needs a RawHttpClient of its own.
        return ReplyResult(McpPost(m_harness.McpPort(), ToolCallBody(name, arguments)));
    }
    QString Call(const QString& name, const QJsonObject& arguments = {}) const
    {
        return FirstText(CallForResult(name, arguments));
    }
    QJsonObject CallForObject(const QString& name, const QJsonObject& arguments = {}) const
    {
        const QString text = Call(name, arguments);
        const QJsonDocument answer = QJsonDocument::fromJson(text.toUtf8());
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded with the text that came and the caller goes on with an empty object.
        EXPECT_TRUE(answer.isObject()) << name.toStdString() << ": " << text.toStdString();
        return answer.object();
    }
    // The status of a POST of the body with the head lines as they are, Host included.
    int PostStatus(const QByteArray& headLines, const QByteArray& body) const
    {
        // Nothing is added to the head, not even a Content-Length, so a test can send a head that
        // is wrong on purpose. Each line passed in must end with its own CRLF; the one added here
        // is the blank line. Without a readable reply the status is 0.
        const QByteArray request = "POST /mcp HTTP/1.1\r\n" + headLines + "\r\n" + body;
        return ParseHttpReply(RawHttpExchange(m_harness.McpPort(), {request})).status;
    }
    QByteArray HostLine() const { return "Host: 127.0.0.1:" + QByteArray::number(m_harness.McpPort()) + "\r\n"; }

    // Presses Ctrl+Z in the main window, then asks until the inspection answers as expected; true when it did.
    bool UndoUntil(const std::function<QString()>& inspect, const QString& expected)
    {
        // The keys are sent once, so exactly one undo step is asked for, and only the inspection
        // repeats while the editor handles them. The state must differ from the expected one
        // beforehand, or the first look would succeed before the undo has landed; callers check
        // that with EXPECT_NE.
        EXPECT_TRUE(SendKeys(Server(), m_window, {"ctrl+z"}));
        const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
        while (inspect() != expected) {
            // A program that has ended can no longer answer as expected, so the wait stops at once
            // instead of running to the deadline.
            if (deadline.hasExpired() || m_program.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(UndoPollMs);
        }
        return true;
    }

    // The test has to set this before it calls UndoUntil, which sends its keys to this window.
    QString m_window;
};

} // namespace

TEST_F(McpToolsProgramTest, ToolsInspectEditAndPhotographTheOpenDocument)
{
    WriteToolsFixture(m_harness.Work());
    // A failed ASSERT in WriteToolsFixture returns only from that function, so the test must ask
    // for the failure itself, or it would start the editor on an incomplete fixture.
    ASSERT_FALSE(HasFatalFailure());
    StartMivo({"tools.mivoScene"});
    m_window = FindProgramWindow("Mivo$");
    ASSERT_FALSE(m_window.isEmpty()) << ProgramErrors();
    ASSERT_EQ(WaitForWindowTitle(Server(), m_window, FixtureTitle), FixtureTitle) << ProgramErrors();
    // Until it is drawn the document may still be loading, and the view has no picture.
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();

    // The ids come from the editor's own answer, as the file was made by another process and the
    // tools address these nodes by id.
    const QJsonObject tree = CallForObject("get_scene_info", {{"fields", QJsonArray{"tree"}}})["tree"].toObject();
    const QString bodyId = NodeId(tree, "Body");
    const QString wheelId = NodeId(tree, "Wheel");
    ASSERT_FALSE(bodyId.isEmpty());
    ASSERT_FALSE(wheelId.isEmpty());
    const QJsonObject bodyQuery{{"id", bodyId}};
    const QString bodyBefore = Call("get_object_info", bodyQuery);

    // Refused before they reach the tool: a foreign page, a rebound name and an oversized body.
    const QByteArray update = ToolCallBody("update_node", {{"id", bodyId}, {"position", QJsonArray{5, 5, 5}}});
    // The length is right for both of the next requests, so the Origin or the Host line is the
    // only reason left to refuse them.
    const QByteArray lengthLine = "Content-Length: " + QByteArray::number(update.size()) + "\r\n";
    EXPECT_EQ(PostStatus(HostLine() + lengthLine + "Origin: http://evil.example\r\n", update), 403);
    EXPECT_EQ(PostStatus("Host: evil.example\r\n" + lengthLine, update), 403);
    // The head announces 8388609 bytes, one more than 8 MiB, and none follow. The answer therefore
    // has to come from the announced length alone; a server that waited for the body would leave
    // the exchange to time out with status 0.
    EXPECT_EQ(PostStatus(HostLine() + "Content-Length: " + QByteArray::number(8 * 1024 * 1024 + 1) + "\r\n", {}), 413);
    // The refused call would have moved Body to (5,5,5), so an unchanged description shows that it
    // was not carried out.
    EXPECT_EQ(Call("get_object_info", bodyQuery), bodyBefore);
    EXPECT_EQ(WindowTitle(Server(), m_window), FixtureTitle);

    // The sections, and the axes of "basic".
    EXPECT_EQ(
        CallForObject("get_scene_info").keys(),
        QStringList(
            {"animations",     "back",        "background", "callout_styles",     "camera", "down",  "environment",
             "floor",          "floor_level", "front",      "geometry_selection", "glow",   "left",  "materials",
             "node_selection", "right",       "shadow",     "snapshots",          "tree",   "units", "up",
             "up_axis"}));
    // "basic" names a group: its nine values stand at the top level, under no key called "basic".
    // Comparing the whole object also catches a value too many.
    EXPECT_EQ(CallForObject("get_scene_info", {{"fields", QJsonArray{"basic"}}}), (QJsonObject{{"up_axis", "Z"},
                                                                                               {"floor_level", "z=0"},
                                                                                               {"units", "cm"},
                                                                                               {"up", "+Z"},
                                                                                               {"down", "-Z"},
                                                                                               {"right", "+Y"},
                                                                                               {"left", "-Y"},
                                                                                               {"front", "+X"},
                                                                                               {"back", "-X"}}));
    EXPECT_EQ(CallForObject("get_scene_info", {{"fields", QJsonArray{"glow"}}}).keys(), QStringList{"glow"});
    // Field names are matched with their case, and an unknown one gives an empty object instead of
    // an error.
    EXPECT_EQ(Call("get_scene_info", {{"fields", QJsonArray{"Glow"}}}), "{}");

    // The layers as described go back unchanged but for one roughness. Scene files keep colours without alpha, so
    // the diffuse colour's alpha comes from a call.
    const QJsonObject paintQuery{{"id", "Paint"}};
    EXPECT_EQ(Call("update_material", {{"id", "Paint"},
                                       {"layers", QJsonArray{QJsonObject{{"index", 0}, {"diffuse", "#FF800080"}},
                                                             QJsonObject{{"index", 1}}}}}),
              "Successfully updated material 'Paint'.");
    const QJsonObject paint = CallForObject("get_material_info", paintQuery);
    QJsonArray layers = paint["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    // The digits FF, 80, 00 and 80 are the fixture's 1, 0.5, 0 and 0.5 as bytes, with 127.5
    // rounded up to 128.
    EXPECT_EQ(layers[0].toObject()["diffuse"].toString(), "#FF800080");
    for (int index = 0; index < layers.size(); ++index) {
        QJsonObject layer = layers[index].toObject();
        // The position is written into each layer for the update. The expected answer below starts
        // from the untouched description, so this addition does not enter the comparison.
        layer["index"] = index;
        layers[index] = layer;
    }
    QJsonObject changedLayer = layers[1].toObject();
    // The new value has to differ from the present one, or the update would prove nothing. Both
    // candidates are exact in binary, so they survive the way through JSON and back and can be
    // compared for equality.
    const double roughness = changedLayer["roughness"].toDouble() == 0.25 ? 0.75 : 0.25;
    changedLayer["roughness"] = roughness;
    layers[1] = changedLayer;
    EXPECT_EQ(Call("update_material", {{"id", "Paint"}, {"layers", layers}}), "Successfully updated material 'Paint'.");
    QJsonObject expected = paint;
    QJsonArray expectedLayers = paint["layers"].toArray();
    QJsonObject expectedLayer = expectedLayers[1].toObject();
    expectedLayer["roughness"] = roughness;
    expectedLayers[1] = expectedLayer;
    expected["layers"] = expectedLayers;
    // Every edit of a material gives it a new GUID.
    const QJsonObject roundTripped = CallForObject("get_material_info", paintQuery);
    // The id is taken from the new answer so that only the rest is compared. For the same reason
    // the queries use the name "Paint", which still finds the material after an edit, where a
    // stored id would not.
    expected["id"] = roundTripped["id"];
    EXPECT_EQ(roundTripped, expected);

    // Each edit is one step that Ctrl+Z in the window takes back.
    const auto inspectBody = [&] { return Call("get_object_info", bodyQuery); };
    // Read again after the material edits, so that this is the state right before the edit and the
    // one that a single undo must restore.
    const QString bodyAnswer = inspectBody();
    // One call changes four properties. If each were an undo step of its own, a single Ctrl+Z
    // would leave three of them changed, the description would never match again and UndoUntil
    // would run to its deadline.
    EXPECT_EQ(Call("update_node", {{"id", bodyId},
                                   {"position", QJsonArray{1, 2, 3}},
                                   {"rotation", QJsonArray{10, 20, 30}},
                                   {"scale", QJsonArray{2, 2, 2}},
                                   {"casts_shadow", false}}),
              QStringLiteral("Successfully updated node '%1'.").arg(bodyId));
    EXPECT_NE(inspectBody(), bodyAnswer);
    EXPECT_TRUE(UndoUntil(inspectBody, bodyAnswer)) << "update_node";

    const auto inspectPaint = [&] { return Call("get_material_info", paintQuery); };
    const QString paintAnswer = inspectPaint();
    // The fixture turned thin film on in layer 0, so switching it off here is a change. The empty
    // object sent along for the second entry names no index and no value.
    const QJsonObject dullLayer{
        {"index", 0}, {"roughness", roughness == 0.25 ? 0.5 : 0.25}, {"thin_film", QJsonObject{{"enabled", false}}}};
    EXPECT_EQ(Call("update_material", {{"id", "Paint"}, {"layers", QJsonArray{dullLayer, QJsonObject()}}}),
              "Successfully updated material 'Paint'.");
    EXPECT_NE(inspectPaint(), paintAnswer);
    EXPECT_TRUE(UndoUntil(inspectPaint, paintAnswer)) << "update_material";

    const QJsonObject walkQuery{{"id", "Walk"}};
    const auto inspectWalk = [&] { return Call("get_animation_info", walkQuery); };
    const QString walkAnswer = inspectWalk();
    // JSON keys are text, so the times are written as strings. The three samples at 0, 12 and 48
    // differ from the fixture's two at 0 and 24, and the last one lies at the end of the
    // animation's range of 0 to 48.
    const QJsonArray keyframes{
        QJsonObject{{"node_id", bodyId},
                    {"tracks", QJsonArray{QJsonObject{{"type", "translate"},
                                                      {"time_samples", QJsonObject{{"0", QJsonArray{0, 0, 0}},
                                                                                   {"12", QJsonArray{0, 3, 0}},
                                                                                   {"48", QJsonArray{5, 0, 0}}}}}}}}};
    EXPECT_FALSE(Call("update_animation", {{"id", "Walk"}, {"keyframes", keyframes}}).startsWith("Error"));
    EXPECT_NE(inspectWalk(), walkAnswer);
    EXPECT_TRUE(UndoUntil(inspectWalk, walkAnswer)) << "update_animation";

    const QJsonObject animationsQuery{{"fields", QJsonArray{"animations"}}};
    const auto inspectAnimations = [&] { return Call("get_scene_info", animationsQuery); };
    const QString animationsAnswer = inspectAnimations();
    const QJsonObject created = CallForObject("create_animation", {{"name", "Created"}, {"fps", 30}});
    ASSERT_TRUE(created.contains("id"));
    const QJsonArray withCreated = CallForObject("get_scene_info", animationsQuery)["animations"].toArray();
    // The fixture has "Walk" and "Fly", so the new animation makes three and stands last, at index
    // 2. The size is asserted first because the next lines index into the list.
    ASSERT_EQ(withCreated.size(), 3);
    EXPECT_EQ(withCreated[2].toObject()["name"], "Created");
    EXPECT_EQ(withCreated[2].toObject()["fps"], 30);
    EXPECT_TRUE(UndoUntil(inspectAnimations, animationsAnswer)) << "create_animation";

    // The view's last frame as it shows: red at the top, blue at the bottom.
    const QJsonArray shot = CallForResult("take_screenshot", {{"viewport_only", true}})["content"].toArray();
    // Exactly one content item is expected, the picture, with no text beside it.
    ASSERT_EQ(shot.size(), 1);
    const QJsonObject image = shot[0].toObject();
    EXPECT_EQ(image["type"], "image");
    EXPECT_EQ(image["mimeType"], "image/png");
    const QImage view = QImage::fromData(QByteArray::fromBase64(image["data"].toString().toLatin1()), "PNG");
    ASSERT_FALSE(view.isNull());
    // The size stated in the answer must be that of the decoded picture.
    EXPECT_EQ(view.width(), image["width"].toInt());
    EXPECT_EQ(view.height(), image["height"].toInt());
    // The column lies near the left edge, at 40 in a picture 800 wide, clear of the nodes in the
    // middle, so the samples meet only the background. The rows are a quarter and three quarters
    // of the way down, 150 and 450 of 600, as row 0 is the top.
    const int x = view.width() / 20;
    const QRgb upper = view.pixel(x, view.height() / 4);
    const QRgb lower = view.pixel(x, view.height() * 3 / 4);
    EXPECT_TRUE(RedDominant(upper)) << QColor(upper).name().toStdString();
    EXPECT_TRUE(BlueDominant(lower)) << QColor(lower).name().toStdString();

    // The archive beside the document is read through the path policy.
    EXPECT_EQ(Call("read_text_file", {{"file_path", m_harness.WorkPath("pack.zip") + "[maps/readme.txt]"}}),
              "inside the pack");

    // An import whose error box is open holds every other request until the box closes and the import answers.
    const QString notes = m_harness.WorkPath("notes.txt");
    // A client of its own is needed, since Call would wait for an answer that does not come before
    // the box is closed, and this thread is the one that must close it.
    RawHttpClient import(m_harness.McpPort());
    ASSERT_TRUE(import.IsConnected());
    const QByteArray importBody = ToolCallBody("import_model", {{"file_path", notes}});
    ASSERT_TRUE(import.Send("POST /mcp HTTP/1.1\r\n" + HostLine() +
                            "Content-Length: " + QByteArray::number(importBody.size()) + "\r\n\r\n" + importBody));
    // The box also proves that the import is already being handled, so the list request sent below
    // is certain to come second.
    const QString box = FindProgramWindow("^Error$");
    ASSERT_FALSE(box.isEmpty()) << ProgramErrors();
    QFile log(m_harness.UserTempFolder() + "/mivo_log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is read while the box is still open, so the message must have been written by then.
    EXPECT_TRUE(log.readAll().contains("Error loading 'notes.txt': Format is not supported"));

    RawHttpClient list(m_harness.McpPort());
    ASSERT_TRUE(list.IsConnected());
    const QByteArray listBody = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
    ASSERT_TRUE(list.Send("POST /mcp HTTP/1.1\r\n" + HostLine() +
                          "Content-Length: " + QByteArray::number(listBody.size()) + "\r\n\r\n" + listBody));
    // The end of the stream counts as readable too, so this also fails if the server drops the
    // waiting connection instead of holding it.
    EXPECT_FALSE(list.WaitForBytes(std::chrono::seconds(1))) << "a request was served while the box was open";

    EXPECT_TRUE(SendKeys(Server(), box, {"Return"}));
    // A reply written first is readable on the loopback before one written after it: the list may only be
    // readable once the import is.
    const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
    for (;;) {
        // The list must be looked at before the import. In the other order both replies could
        // arrive between the two looks, and a correct run would appear as the list coming first.
        const bool listReady = list.WaitForBytes(std::chrono::milliseconds(0));
        // When the list is ready the import has to be ready already and gets no further time.
        // Otherwise the wait of up to 50 ms sets the pace of the loop, which needs no sleep.
        const bool importReady = import.WaitForBytes(std::chrono::milliseconds(listReady ? 0 : UndoPollMs));
        ASSERT_FALSE(listReady && !importReady) << "the list came before the import's answer";
        if (importReady)
            break;
        ASSERT_FALSE(deadline.hasExpired()) << ProgramErrors();
    }
    QByteArray importReply;
    EXPECT_TRUE(import.ReadToEnd(importReply));
    EXPECT_EQ(FirstText(ReplyResult(importReply)), "Error: Failed to import model from: " + notes);
    QByteArray listReply;
    EXPECT_TRUE(list.ReadToEnd(listReply));
    // The number of tools the editor offers; adding or removing one means changing it here.
    EXPECT_EQ(QJsonDocument::fromJson(ParseHttpReply(listReply).body)["result"]["tools"].toArray().size(), 18);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), box));

    // Neither the refused requests nor the failed import may have ended the editor.
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();
}
