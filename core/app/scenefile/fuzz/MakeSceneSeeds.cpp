// Writes the seeds of the scene-file and copied-nodes targets with the native writer, into <folder>/scene and
// <folder>/nodes: one small document per chunk family (meshes with skins, animations, the camera, materials with
// textures, snapshots with their previews and lightmaps, callouts, decals, notes, the scene's lightmap and image
// nodes) and one holding them all, and the copied form of each one's nodes. The textures name the pictures of
// FuzzPictures, which the targets write beside their input. Small on purpose: the fuzzer starts from files that reach
// every chunk reader and stays fast.
#include "FuzzApplication.h"
#include "FuzzPictures.h"

#include "DecalTestScene.h"
#include "NativeSceneFiles.h"

#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/callouts/NoteNode.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "Exceptions.h"
#include "IColorParameter.h"
#include "IFileNameParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IIndexOfRefraction.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "ITexture.h"
#include "ParameterIds.h"

#include <cstdio>
#include <functional>
#include <vector>

using namespace FuzzApplication;

namespace {

// Adds a mesh node with one geometry of vertexCount vertices and fills UV sets 0 and 1, so both
// are there to be written. The material may be null and goes to AddGeometry as it is. The node is
// returned so that a caller can add a skeleton or more geometry.
MeshNode* AddMesh(Node& parent, const QString& name, IMaterial* material, size_t vertexCount)
{
    auto* mesh = qobject_cast<MeshNode*>(parent.CreateChildNode(name, SceneElementMeshNode, true));
    auto* geometry = static_cast<Geometry*>(mesh->AddGeometry(material));
    FillLine(*geometry, vertexCount);
    for (int set = 0; set < 2; ++set)
        geometry->SetUVSet(set, UVs(vertexCount, float(set)));
    return mesh;
}

// Nodes with transforms and metadata, a skinned mesh with skeletal animations, node and camera animations.
void AddMeshesAndAnimations(Scene& scene)
{
    // One text and one whole number, so that metadata values of two types are written; the
    // snapshot below adds a floating-point one.
    scene.SetMetadata({{"client", "Acme"}, {"revision", 7}});
    auto* group = qobject_cast<Node*>(scene.GetRoot().CreateChildNode(QStringLiteral("Group"), SceneElementNode, true));
    group->SetTransform(glm::vec3(1.5f, -2.25f, 3.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(2.0f));
    group->AssignMetadata({{"part", "A-17"}});
    // The last argument makes the node invisible. It sits below the group, which gives the tree a
    // second level.
    auto* hidden = qobject_cast<Node*>(group->CreateChildNode(QStringLiteral("Hidden"), SceneElementNode, false));
    AddMesh(*hidden, QStringLiteral("Plain"), nullptr, 6);

    // This mesh ends up with two geometries: the one of 3 vertices made here stays without a skin,
    // the one of 6 added further down gets it.
    MeshNode* skinned = AddMesh(*group, QStringLiteral("Skinned"), nullptr, 3);
    const std::vector<std::string> joints{"hip", "hip/knee"};
    // One matrix per joint, in the order of the joint names: the identity for the hip, one unit
    // along y for the knee. The same list serves as both matrix arguments of CreateSkeleton.
    const std::vector<glm::mat4> bind{glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0))};
    ISkeleton* skeleton = skinned->CreateSkeleton("Legs", joints, bind, bind);
    ISkeletalAnimation* walk = skeleton->AddAnimation(joints);
    // Each key holds one value per joint, so every list here has two entries. The three kinds of
    // key have times of their own: 0, 0.25 and 2.
    walk->AddTranslationKey(0.0f, {glm::vec3(0.5f), glm::vec3(0, 1, 0)});
    // glm::quat takes w first, so the second joint's (1, 0, 0, 0) is the identity.
    walk->AddRotationKey(0.25f, {glm::quat(0.9f, 0.1f, 0.2f, 0.3f), glm::quat(1, 0, 0, 0)});
    walk->AddScaleKey(2.0f, {glm::vec3(1.0f), glm::vec3(1.25f)});
    auto* skin = static_cast<Geometry*>(skinned->AddGeometry(nullptr));
    FillLine(*skin, 6);
    std::vector<sVertexSkinning> weights(6);
    // Each vertex follows both joints and the main one alternates: vertex 0 takes 0.75 from joint
    // 0 and 0.25 from joint 1, vertex 1 the reverse. The weights of a vertex add up to 1, and the
    // joint numbers stay below the skeleton's two joints.
    for (size_t index = 0; index < weights.size(); ++index) {
        weights[index].joints[0] = int32_t(index % 2);
        weights[index].joints[1] = int32_t((index + 1) % 2);
        weights[index].weights[0] = 0.75f;
        weights[index].weights[1] = 0.25f;
    }
    skin->SetSkin(weights, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), skeleton);

    IAnimationManager* animations = scene.GetAnimationManager();
    // The order of creation matters: "Open" comes first and the camera animation second, and the
    // start-up entry below refers to an animation by number.
    IAnimation* open = animations->CreateAnimation(0.0f, 100.0f);
    open->GetNameParameter()->SetValueNoUndo(QStringLiteral("Open"));
    IAnimation* fly = animations->CreateAnimation(0.0f, 50.0f);
    fly->GetControlsCameraParameter()->SetValueNoUndo(true);
    // The values of all keys follow one another in one flat list: one number per key for a
    // rotation, three for a translation. The translate track below has 2 keys and so 6 numbers.
    group->InsertAnimationTrack(open, AnimationTrackRotateZ, false, {10.0f}, {90.0f});
    group->InsertAnimationTrack(open, AnimationTrackTranslate, true, {10.0f, 50.0f}, {0, 0, 0, 1.5f, 2.5f, 3.5f});
    // Taken as x, y, z, w, these numbers are a turn of 45 degrees around z: the sine and cosine of
    // 22.5 degrees.
    hidden->InsertAnimationTrack(open, AnimationTrackOrient, false, {20.0f}, {0.0f, 0.0f, 0.38268343f, 0.9238795f});
    // Two keys of 16 numbers each, both set to the identity matrix. The loop places the ones:
    // diagonal 5 gives (5 % 4) * 5 + (5 / 4) * 16 = 21, the second diagonal element of the second
    // matrix.
    std::vector<float> matrices(32, 0.0f);
    for (int diagonal = 0; diagonal < 8; ++diagonal)
        matrices[size_t((diagonal % 4) * 5 + (diagonal / 4) * 16)] = 1.0f;
    scene.GetCamera()->GetNode()->InsertAnimationTrack(fly, AnimationTrackTransform, false, {0.0f, 25.0f}, matrices);
    sStartupAnimation startup;
    // Numbers count from 0, so 1 is the camera animation made second. This holds in the document
    // with all families too, as this family is built first there.
    startup.animation = 1;
    startup.play = true;
    startup.delay = 1.25f;
    scene.GetStartupAnimationsImpl().SetAnimations({startup});
}

void AddCamera(Scene& scene)
{
    // Starts from the camera's present state, so the fields not set here keep the values a new
    // document has.
    sCameraState state = scene.GetCameraImpl().GetState();
    state.target = glm::vec3(1.0f, 2.0f, 3.0f);
    state.distance = 12.5f;
    state.fov = 35.0f;
    state.depthOfField = true;
    state.diaphragmBlades = 6;
    scene.GetCameraImpl().ApplyState(state);
}

// Switches the texture on and names its picture. The colour must have a texture. The name is
// stored as a path relative to the document, so the seed finds its picture wherever a target puts
// the two together.
void SetTexture(IColorParameter* colour, const char* fileName)
{
    ITexture* texture = colour->GetTexture();
    texture->GetEnabledParameter()->SetValueNoUndo(true);
    texture->GetFileNameParameter()->SetValue(QString::fromLatin1(fileName));
}

// A material for each layer kind, with textures from plain files and from an archive entry, on the meshes that
// use them; background and environment pictures.
void AddMaterialsAndTextures(Scene& scene)
{
    IMaterialManager* materials = scene.GetMaterialManager();
    IMaterial* diffuse = materials->CreateMaterial(QStringLiteral("Diffuse"));
    // A new material already has layer 0, so it can be used without a CreateLayer call.
    SetTexture(diffuse->GetLayer(0)->GetDiffuseColorParameter(), FuzzPictures::Png);
    IMaterial* metal = materials->CreateMaterial(QStringLiteral("Metal"));
    IMaterialLayer* reflect = metal->GetLayer(0);
    reflect->GetDiffuseEnabledParameter()->SetValueNoUndo(false);
    reflect->GetSpecularEnabledParameter()->SetValueNoUndo(true);
    reflect->GetIndexOfRefraction()->GetTypeParameter()->SetValueNoUndo(1);
    // A picture inside the archive, the entry stored without compression; the callouts use the
    // deflated one.
    SetTexture(reflect->GetReflectionParameter(), FuzzPictures::ArchivedJpeg);
    IMaterial* glass = materials->CreateMaterial(QStringLiteral("Glass"));
    // Adds a second layer to the one the material starts with. The film and emissive settings go
    // to layer 1, refraction and transmission to layer 0, so both layers carry a texture and
    // values of their own.
    IMaterialLayer* film = glass->CreateLayer(1);
    film->GetThinFilmEnabledParameter()->SetValueNoUndo(true);
    film->GetEmissiveEnabledParameter()->SetValueNoUndo(true);
    SetTexture(film->GetEmissiveColorParameter(), FuzzPictures::Exr);
    glass->GetLayer(0)->GetRefractionLevelParameter()->SetValueNoUndo(0.8f);
    SetTexture(glass->GetLayer(0)->GetTransmissionParameter(), FuzzPictures::Tiff);
    // Each material gets a mesh of its name, so it is in use by a geometry and the document has
    // nodes to copy.
    for (IMaterial* material : {diffuse, metal, glass})
        AddMesh(scene.GetRoot(), material->GetName(), material, 3);
    // These two belong to the scene and not to a material; they go through the same texture helper
    // because they are colour parameters as well.
    SetTexture(scene.GetBackgroundColorParameter(), FuzzPictures::Jpeg);
    SetTexture(scene.GetEnvironmentColorParameter(), FuzzPictures::Hdr);
}

// A picture of the manager with bytes that change across it.
std::shared_ptr<IImage> Picture(int width, int height, IImage::eFormat format)
{
    // Needs the application, as the image comes from its manager and not from the document.
    IImageManager& images = *App().GetImageManager();
    std::shared_ptr<IImage> picture = images.CreateImage(width, height, format, IImage::Byte);
    // Must agree with the format given to CreateImage, as it sets how many bytes are written
    // below. A format other than Gray and RGB is taken as four channels.
    const int channels = format == IImage::Gray ? 1 : format == IImage::RGB ? 3 : 4;
    auto* bytes = static_cast<uchar*>(picture->GetData());
    // Fills the data as one run without padding between rows. As 37 is odd, the values repeat only
    // after 256 bytes: index 6 gives 222, index 7 gives 259 % 256 = 3.
    for (int index = 0; index < width * height * channels; ++index)
        bytes[index] = uchar(index * 37 % 256);
    return picture;
}

// Puts a new snapshot at the end of the list, since the present count is the next free position.
// The pointer is handed to the manager and nothing here deletes it; callers go on filling the
// snapshot after it was inserted.
SnapshotImpl* AppendSnapshot(Scene& scene, const QString& name)
{
    SnapshotManager& snapshots = scene.GetSnapshotManagerImpl();
    auto* snapshot = new SnapshotImpl(&scene, name);
    snapshots.InsertSnapshot(snapshot, snapshots.GetSnapshotCount());
    return snapshot;
}

// One snapshot with state, metadata, a successor, startup animations, a preview and a lightmap, one with none.
void AddSnapshots(Scene& scene)
{
    // Both snapshots are made before either is filled, because the first names the second as its
    // successor and needs its id.
    SnapshotImpl* front = AppendSnapshot(scene, QStringLiteral("Front"));
    SnapshotImpl* back = AppendSnapshot(scene, QStringLiteral("Back"));
    // The state mixes a string, a nested map and a list, so nested values are written as well as
    // flat ones.
    front->SetState(
        {{"name", "Front"}, {"camera", QVariantMap{{"dist", 42.5}}}, {"selection", QVariantList{"0000000a"}}});
    front->AssignMetadata({{"shot", 3.0}});
    // A format with alpha that is not premultiplied, so the colours are kept as set. Alpha falls
    // from 255 at x 0 to 155 at x 5, and the other channels stay within 0 to 200.
    QImage preview(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            preview.setPixel(x, y, qRgba(x * 40, y * 60, 128, 255 - x * 20));
    front->SetPreview(preview);
    front->SetLightmap(Picture(5, 3, IImage::Gray));
    front->GetNextSnapshotImpl().SetSnapshotId(back->GetId());
    sStartupAnimation play;
    play.animation = 0;
    play.play = true;
    front->GetStartupAnimationsImpl().SetAnimations({play});
}

void AddCallouts(Scene& scene)
{
    CalloutStyleManager& styles = scene.GetCalloutStyleManagerImpl();
    auto style = std::make_unique<CalloutStyleImpl>(&scene, QStringLiteral("Labels"));
    // The id is taken before the style is moved into the manager, as the pointer is null
    // afterwards.
    const QString styleId = style->GetGuid();
    styles.InsertStyle(std::move(style), styles.GetStyleCount());
    // Both kinds get the same text, style and link, and only the image kind gets a picture. Both
    // share one style, so two callouts refer to the same id.
    for (const int type : {CalloutTypeText, CalloutTypeImage}) {
        auto* callout = qobject_cast<CalloutNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Callout"),
                                                                                   SceneElementCalloutNode, true));
        callout->GetCalloutTypeParameter()->SetValueNoUndo(type);
        callout->GetTextParameter()->SetValueNoUndo(QStringLiteral("First line\nsecond"));
        static_cast<CalloutStyleEnumParamImpl*>(callout->GetStyleParameter())->SetStyleId(styleId);
        callout->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
        callout->GetUrlParameter()->SetValueNoUndo(QStringLiteral("https://example.com/a"));
        if (type == CalloutTypeImage)
            callout->GetImageParameter()->GetTexture()->GetFileNameParameter()->SetValue(
                QString::fromLatin1(FuzzPictures::ArchivedPng));
        // Called by hand once the type, text, style, link and picture are all in place, so the
        // node reacts to the finished set of values.
        callout->OnParameterChanged(ParameterIds::CalloutType);
    }
}

void AddDecals(Scene& scene)
{
    IMaterial* sticker = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Sticker"));
    SetTexture(sticker->GetLayer(0)->GetDiffuseColorParameter(), FuzzPictures::Bmp);
    auto* target =
        qobject_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Target"), SceneElementMeshNode, true));
    // The decal needs a surface to land on, so the target gets its height field and the scene is
    // refreshed before AddDecal is called.
    SetHeightField(*static_cast<Geometry*>(target->AddGeometry(sticker)), 8.0f, 3);
    RefreshScene(scene);
    // The two points differ only in z, 4 and -4, so the line between them runs straight through
    // the surface at x 0.5, y 0.5. When no decal results, the seed is still written with the
    // target mesh alone and no error is reported.
    if (DecalNode* decal = AddDecal(*target, sticker, glm::vec3(0.5f, 0.5f, 4.0f), glm::vec3(0.5f, 0.5f, -4.0f))) {
        decal->GetAngleParameter()->SetValueNoUndo(30.0f);
        decal->GetDoubleSidedParameter()->SetValueNoUndo(true);
        decal->AssignMetadata({{"sticker", "logo"}});
    }
}

void AddNotes(Scene& scene)
{
    // One note is visible and one hidden, with otherwise equal content, so both states of the flag
    // are written.
    for (const bool visible : {true, false}) {
        auto* note = qobject_cast<NoteNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Note"),
                                                                             SceneElementNoteNode, visible));
        // The text has letters outside ASCII, so its encoded length differs from its number of
        // characters.
        note->GetTextParameter()->SetValueNoUndo(QStringLiteral("Größe: 12 mm"));
        note->GetUrlParameter()->SetValueNoUndo(QStringLiteral("https://example.com/specs"));
        note->OnParameterChanged(154);
    }
}

// The scene's baked lightmap, and image nodes showing a PDF page and a PNG.
void AddLightmapAndImages(Scene& scene)
{
    // A single channel, and a size unlike that of the snapshot's lightmap, 7 by 5 against 5 by 3.
    scene.SetLightmap(Picture(7, 5, IImage::Gray));
    for (const char* fileName : {FuzzPictures::Pdf, FuzzPictures::Png}) {
        // The file name also serves as the node's name, so node names with a slash and a dot are
        // written too.
        auto* image = qobject_cast<ImageNode*>(scene.GetRoot().CreateChildNode(QString::fromLatin1(fileName),
                                                                               SceneElementImageNode, true));
        image->GetFileNameParameter()->SetValue(QString::fromLatin1(fileName));
    }
}

// One kind of seed: the name becomes the file name in both seed folders, and build fills a new,
// empty document.
struct sFamily
{
    const char* name;
    std::function<void(Scene&)> build;
};

// The folders of the seed files.
void MakeFolders(const QString& folder)
{
    // These names must match the paths main writes to. Folders that exist already are accepted, so
    // the tool can run again into the same place.
    for (const char* name : {"scene", "nodes"}) {
        if (!QDir(folder).mkpath(QString::fromLatin1(name)))
            Fail("cannot make the seed folder");
    }
}

} // namespace

// Builds each family in a document of its own, saves it, then writes the copied form of its nodes.
// Returns 2 for wrong arguments and 1 when a save throws; a folder or nodes file that cannot be
// written aborts instead.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_scene_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::vector<sFamily> families = {
        {"meshes-skins-animations", AddMeshesAndAnimations},
        {"camera", AddCamera},
        {"materials-textures", AddMaterialsAndTextures},
        {"snapshots", AddSnapshots},
        {"callouts", AddCallouts},
        {"decals", AddDecals},
        {"notes", AddNotes},
        {"lightmap-images", AddLightmapAndImages},
    };
    // A copy, because the combined entry walks families by reference. Walking this list instead
    // would make that entry call itself without end. families must stay alive and unchanged until
    // the loop below is done.
    std::vector<sFamily> all = families;
    all.push_back({"everything", [&](Scene& scene) {
                       for (const sFamily& family : families)
                           family.build(scene);
                   }});
    // Adds nothing, so the scene seed holds just what a new document writes.
    all.push_back({"empty", [](Scene&) {}});
    MakeFolders(folder);
    for (const sFamily& family : all) {
        // A new document each time, so nothing of one family gets into the seed of the next.
        const std::unique_ptr<CoreInstance> document = NewDocument();
        Scene& scene = document->GetSceneImpl();
        family.build(scene);
        const QString name = QString::fromLatin1(family.name);
        // The first failed save ends the run; seeds written before it stay in the folder.
        try {
            document->SaveScene(folder + QStringLiteral("/scene/") + name + QStringLiteral(".mivoScene"),
                                {true, false, false});
        } catch (const Exception& error) {
            std::fprintf(stderr, "make_scene_seeds: %s: %s\n", family.name, qPrintable(error.GetErrorText()));
            return 1;
        }
        std::vector<INode*> nodes;
        // Takes the root's direct children only; deeper nodes, such as those below the group, are
        // not listed on their own.
        for (Node* child : scene.GetRoot().GetChildren())
            nodes.push_back(child);
        // With no nodes there is nothing to copy, so the empty document gives a scene seed but no
        // nodes seed.
        if (!nodes.empty())
            FuzzApplication::WriteFile(folder + QStringLiteral("/nodes/") + name, scene.CopyNodes(nodes));
    }
    return 0;
}
