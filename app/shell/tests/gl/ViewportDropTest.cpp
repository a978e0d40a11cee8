/*
 * Feeds drags and drops to the main widget as its drop area does and checks what they do to the
 * current document. Entering classifies the url into a kind, moving says whether the point and
 * area accept it, and dropping either acts at once, for materials and models, or builds a menu,
 * for pictures and environments. The menu entries are then triggered directly. Most tests compare
 * the undo stack before and after, since a drop must give one step or none. The last test covers
 * the helper that groups commands into such a step.
 */
#include "DocumentsFixture.h"
#include "MainWidgetSceneFixture.h"
#include "host/ViewportDrop.h"

#include "DroppedMaterial.h"
#include "Exceptions.h"
#include "IColorParameter.h"
#include "ICoreRenderer.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IBooleanParameter.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "MaterialInfo.h"
#include "UndoStep.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The menu's entries in order, a separator as "-".
QStringList Entries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

QAction* Entry(const QMenu* menu, const QString& text)
{
    // Gives the first entry of that text, or null. Callers that trigger the result at once rely on
    // the entry being there.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString TextureFile(IColorParameter* color)
{
    return color->GetTexture()->GetFileNameParameter()->GetValue();
}

// Sets an integer, and sets it back on undo.
class SetValueCommand final : public QUndoCommand
{
public:
    // The value to go back to is taken when the command is made, not when it runs. Pushing a
    // command onto a QUndoStack calls redo(), so the integer changes with the push.
    SetValueCommand(int& value, int next) : m_value(value), m_next(next), m_previous(value) {}
    void redo() override { m_value = m_next; }
    void undo() override { m_value = m_previous; }

private:
    // The integer belongs to the caller and must live for as long as the stack may undo or redo.
    int& m_value;
    int m_next;
    int m_previous;
};

} // namespace

class ViewportDropTest : public MainWidgetSceneTest
{
protected:
    // No case reads the floor or the view's pictures; those that set the environment make the editor's documents.
    ViewportDropTest() { m_bLightDocuments = true; }

    void SetUp() override
    {
        MainWidgetSceneTest::SetUp();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Marks the stack of each open document as clean before the base closes them, so that none of
    // them asks whether to save. A tab may have no scene.
    void TearDown() override
    {
        // The fixture answers one question to save; the drops change several documents.
        for (int i = 0; i < m_pWidget->GetDocuments().GetTabCount(); ++i) {
            if (IScene* scene = m_pWidget->GetDocuments().GetTab(i)->GetScene())
                scene->GetUndoStack()->setClean();
        }
        MainWidgetSceneTest::TearDown();
    }

    ViewportDrop* Drop() const { return m_pWidget->GetViewportDrop(); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    static QString FileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

    // One byte more than a dropped material may have; sparse, so that nothing is written or read.
    QString WriteLargeFile(const QString& name) const
    {
        // The size is one byte above the limit, the smallest that must be refused.
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(MaxDroppedMaterialBytes + 1));
        return file.fileName();
    }

    // Compares pointers: a different material of the same name does not count.
    static int UsersOf(const std::vector<IGeometry*>& geometries, const IMaterial* material)
    {
        return static_cast<int>(std::count_if(geometries.begin(), geometries.end(), [material](IGeometry* geometry) {
            return geometry->GetMaterial() == material;
        }));
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A small picture the readers take.
    QString WritePicture(const QString& name) const
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        EXPECT_TRUE(picture.save(Path(name), "PNG"));
        return Path(name);
    }

    // Enters and drops the url at the point, as the view's drop area does.
    bool DropAt(const QPoint& point, const QString& url, bool tabBarArea = false)
    {
        // The enter comes first because it sets the kind of the drag. Its answer is ignored here;
        // the result is that of the drop.
        m_pWidget->onDragEntered(point.x(), point.y(), url, tabBarArea);
        return m_pWidget->onDropped(point.x(), point.y(), url, tabBarArea);
    }

    // The current document's view once it has been laid out, so that the renderer knows its size.
    QSize ViewSize() const
    {
        // Waits until the view has a size. QTRY_VERIFY leaves its function with a plain return,
        // which a function that gives a QSize cannot have, so it sits in a lambda. After a timeout
        // the failure is recorded and the size returned is empty.
        ICoreRenderer* renderer = m_pWidget->GetCurrentTab()->GetRenderer();
        [&] { QTRY_VERIFY(!renderer->GetViewportSize().isEmpty()); }();
        return renderer->GetViewportSize();
    }
    IGeometry* PickedAt(const QPoint& point) const
    {
        // Gives the geometry that a drop at this point would meet, or null over empty space. The
        // tests assert it first, so that a wrong camera is not mistaken for a wrong drop.
        return m_pWidget->GetCurrentTab()->GetRenderer()->PickGeometry(point.x(), point.y());
    }
    QPoint Centre() const
    {
        const QSize size = ViewSize();
        return QPoint(size.width() / 2, size.height() / 2);
    }
    // A point of the view that no geometry covers in an empty document.
    QPoint Corner() const { return QPoint(2, 2); }

    // Opens the file in a new current tab; false when no tab came.
    bool Open(const QString& path)
    {
        // The new tab is expected at the end, so the old count is its index.
        const int count = m_pWidget->GetDocuments().GetTabCount();
        m_pWidget->openFile(path, false);
        if (m_pWidget->GetDocuments().GetTabCount() != count + 1)
            return false;
        // Opening alone is not relied on to make the tab current, and the helpers of the fixture
        // work on the current document.
        m_pWidget->activateTab(m_pWidget->GetDocuments().GetTab(count)->GetUuid());
        return true;
    }

    // Opens a document of three large planes through the origin, one geometry each, so that the camera's target
    // lies on every one of them and the centre of the view hits one whatever the camera's direction. The planes use
    // the material that makeMaterial gives, the default one when it gives null. Built in a file and opened, since
    // a document builds its ray casting as it loads.
    std::vector<IGeometry*> OpenPlanes(const std::function<IMaterial*(IMaterialManager&)>& makeMaterial = {})
    {
        // A new number for each call, planes0 and then planes1, so that a test can open several
        // such documents without overwriting a file that is open.
        const QString path = Path(QStringLiteral("planes%1.mivoScene").arg(m_iPlaneFiles++));
        {
            // This document serves to write the file; it is released at the end of the block,
            // before the file is opened.
            const std::unique_ptr<ICoreInstance> document = CreateDocument();
            IScene& scene = *document->GetScene();
            IMaterial* material = makeMaterial ? makeMaterial(*scene.GetMaterialManager()) : nullptr;
            auto* mesh = qobject_cast<IMeshNode*>(scene.GetRootNode()->CreateChildNode(QStringLiteral("Planes"),
                                                                                       SceneElementMeshNode, true));
            const float size = 1000.0f;
            for (int axis = 0; axis < 3; ++axis) {
                std::vector<sImportVertex> vertices(4);
                for (int corner = 0; corner < 4; ++corner) {
                    glm::vec3 position(0.0f);
                    // Bit 0 of the corner picks the side along the next axis and bit 1 along the
                    // one after it. For axis 0, corner 2 is at (0, -1000, 1000). The coordinate
                    // along the axis itself stays 0, so each plane goes through the origin.
                    position[(axis + 1) % 3] = (corner & 1) ? size : -size;
                    position[(axis + 2) % 3] = (corner & 2) ? size : -size;
                    vertices[corner].position = position;
                    vertices[corner].normal[axis] = 1.0f;
                }
                // The same two triangles twice, the second time with the opposite winding, so that
                // a plane has a front on both sides and can be hit from either.
                mesh->AddGeometryFromVertices(material, vertices, {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1});
            }
            document->SaveScene(path, sSavingOptions{true, false, true});
        }
        if (!Open(path))
            return {};
        std::vector<IGeometry*> planes;
        // The first child of the root is the mesh node written above. If it is missing, the loop
        // does not run and the count below reports 0 instead of 3.
        auto* mesh = qobject_cast<IMeshNode*>(Root()->GetChild(0, SceneElementNode));
        for (size_t i = 0; mesh && i < mesh->GetGeometryCount(); ++i)
            planes.push_back(mesh->GetGeometry(i));
        EXPECT_EQ(planes.size(), 3u);
        return planes;
    }

    QTemporaryDir m_folder;
    // Numbers the files of OpenPlanes.
    int m_iPlaneFiles = 0;
};

// Walks through urls on the view, on the tab bar and without a document, and compares both the
// answer and the kind that the drag is given.
TEST_F(ViewportDropTest, DragEnteredClassifiesByTheFirstRuleThatHolds)
{
    struct sClassification
    {
        const char* url;
        // Whether the drag is over the tab bar instead of the view.
        bool tabBarArea;
        // Whether a document is current during the call.
        bool document;
        bool accepted;
        int kind; // after the call; -1: unchanged
    };
    // In the table 1 stands for a material, 2 for a picture, 3 for an environment, 4 for a model
    // and 0 for nothing usable. The endings are matched by case in places: sky.hdr is an
    // environment but sky.HDR a picture, and x.MIVOMATERIAL is no material. Without a document the
    // model alone is accepted. A picture on the tab bar is refused and keeps the kind from before.
    const sClassification rows[] = {
        {"file:///m/a.mivoScene", false, true, true, 4},
        {"file:///m/a.mivoScene", true, true, true, 4},
        {"file:///m/a.mivoScene", true, false, true, 4},
        {"mivo://material/Gold", false, true, true, 1},
        {"x.mivoMaterial", false, true, true, 1},
        {"x.IOR", false, true, true, 1},
        {"sky.hdr", false, true, true, 3},
        {"sky.HDR", false, true, true, 2},
        {"a.png", false, true, true, 2},
        {"a.png", true, true, false, -1},
        {"x.MIVOMATERIAL", false, true, false, 0},
        {"mivo://Material/Gold", false, true, false, 0},
        {"mivo://material/Gold", false, false, false, 0},
        {"x.mivoMaterial", false, false, false, 0},
        {"sky.hdr", false, false, false, 0},
        {"a.png", false, false, false, 0},
    };
    NewDocument();
    for (const sClassification& row : rows) {
        SCOPED_TRACE(std::string(row.url) + (row.tabBarArea ? " on the tab bar" : "") +
                     (row.document ? "" : " without a document"));
        // An index of -1 leaves no tab current while the document stays open, so later rows can go
        // back to it.
        if (!row.document)
            m_pWidget->GetDocuments().SetCurrent(-1);
        else if (!m_pWidget->GetCurrentTab())
            m_pWidget->GetDocuments().SetCurrent(0);
        // A kind the row must leave unchanged, from an accepted drag before it.
        ASSERT_TRUE(m_pWidget->onDragEntered(0, 0, "file:///m/a.mivoScene", false));
        EXPECT_EQ(m_pWidget->onDragEntered(1.5f, 2.5f, row.url, row.tabBarArea), row.accepted);
        // The model drag made just before is what an unchanged kind must still show.
        EXPECT_EQ(Drop()->GetDragKind(), row.kind < 0 ? int(ViewportDrop::DragModel) : row.kind);
    }
}

TEST_F(ViewportDropTest, ImageUrlsAreTheEmptyTextureAndSupportedPictures)
{
    struct sImageUrl
    {
        const char* url;
        bool image;
    };
    // The bare scheme counts as the empty texture, but one more slash or an empty string does not.
    // The ending is compared without regard to case, so a.PNG passes.
    for (const sImageUrl& row :
         {sImageUrl{"file://", true}, sImageUrl{"file:///a.png", true}, sImageUrl{"file:///a.PNG", true},
          sImageUrl{"file:///a.txt", false}, sImageUrl{"file:///", false}, sImageUrl{"", false}}) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(m_pWidget->isImageURL(row.url), row.image);
    }
}

TEST_F(ViewportDropTest, PositionIsAcceptedByKindAndArea)
{
    NewDocument();
    // Over the empty corner a material is refused, as it needs a geometry, while pictures and
    // environments are accepted anywhere on the view. A model is accepted on the view and on the
    // tab bar.
    struct sPosition
    {
        const char* url;
        bool tabBarArea;
        bool accepted;
    };
    // Nothing covers the corner of an empty document.
    for (const sPosition& row : {sPosition{"x.mivoMaterial", false, false}, sPosition{"a.png", false, true},
                                 sPosition{"sky.hdr", false, true}, sPosition{"file:///m/a.mivoScene", true, true},
                                 sPosition{"file:///m/a.mivoScene", false, true}, sPosition{"a.txt", false, false}}) {
        SCOPED_TRACE(row.url);
        m_pWidget->onDragEntered(2, 2, row.url, row.tabBarArea);
        EXPECT_EQ(m_pWidget->onDragPositionChanged(2, 2, row.url, row.tabBarArea), row.accepted);
    }
    // A picture entered over the view is refused as soon as it moves over the tab bar.
    ASSERT_TRUE(m_pWidget->onDragEntered(2, 2, "a.png", false));
    // The area is looked at again for each move and for the drop, so having been accepted on
    // entering is not enough.
    EXPECT_FALSE(m_pWidget->onDragPositionChanged(2, 2, "a.png", true));
    EXPECT_FALSE(m_pWidget->onDropped(2, 2, "a.png", true));
    // A refused drop builds no menu.
    EXPECT_EQ(Drop()->GetDropMenu(), nullptr);
}

// Moves the same material over the same point twice, once as the view and once as the tab bar.
TEST_F(ViewportDropTest, MaterialPositionIsAcceptedOnlyOverAGeometry)
{
    OpenPlanes();
    const QPoint centre = Centre();
    // If the camera missed the planes, the refusals below would say nothing about materials.
    ASSERT_NE(PickedAt(centre), nullptr) << "nothing under the centre of the view";
    ASSERT_TRUE(m_pWidget->onDragEntered(centre.x(), centre.y(), "x.mivoMaterial", false));
    EXPECT_TRUE(m_pWidget->onDragPositionChanged(centre.x(), centre.y(), "x.mivoMaterial", false));
    EXPECT_FALSE(m_pWidget->onDragPositionChanged(centre.x(), centre.y(), "x.mivoMaterial", true));
}

TEST_F(ViewportDropTest, MaterialOnEmptySpaceIsRefusedAndChangesNothing)
{
    NewDocument();
    const QString file = WriteFile("a.mivoMaterial", "<material/>");
    // Both counts are kept because an import could leave a material in the manager without leaving
    // an undo step.
    const size_t materials = Scene()->GetMaterialManager()->GetMaterialCount();
    const int undoCount = Scene()->GetUndoStack()->count();
    EXPECT_FALSE(DropAt(Corner(), FileUrl(file)));
    EXPECT_EQ(Scene()->GetMaterialManager()->GetMaterialCount(), materials);
    EXPECT_EQ(Scene()->GetUndoStack()->count(), undoCount);
}

// The first drop falls on a selected geometry and reaches the whole selection; the second is made
// with nothing selected and reaches the picked one.
TEST_F(ViewportDropTest, MaterialGoesToTheSelectionItFallsOnElseToTheGeometryAlone)
{
    const std::vector<IGeometry*> planes = OpenPlanes();
    IMaterialManager* manager = Scene()->GetMaterialManager();
    IMaterial* gold = manager->CreateMaterial("Gold");
    const QPoint centre = Centre();
    ASSERT_NE(PickedAt(centre), nullptr) << "nothing under the centre of the view";

    // All three are selected, so it does not matter which of the planes the centre of the view
    // hits.
    Select({planes[0], planes[1], planes[2]});
    const int undoIndex = UndoIndex();
    EXPECT_TRUE(DropAt(centre, "mivo://material/Gold"));
    // Three geometries change in a single step.
    EXPECT_EQ(UndoIndex(), undoIndex + 1);
    EXPECT_EQ(Scene()->GetUndoStack()->undoText(), "Apply material");
    EXPECT_EQ(UsersOf(planes, gold), 3);
    // The applied material also becomes the current one of the material presenter.
    EXPECT_EQ(m_pWidget->GetCurrentTab()->GetMaterialPresenter()->GetCurrentMaterial(), gold);

    // Takes the material off the planes again, so that the next count starts from planes without
    // it.
    Scene()->GetUndoStack()->undo();
    Select({});
    const QString file = WriteFile("b.mivoMaterial", "<material/>");
    EXPECT_TRUE(DropAt(centre, FileUrl(file)));
    // An imported material is added at the end of the list, so the last one is the new one.
    IMaterial* imported = manager->GetMaterial(static_cast<int>(manager->GetMaterialCount()) - 1);
    EXPECT_EQ(UsersOf(planes, imported), 1);
}

// Four sources that give nothing: an empty file, a missing file, one above the size limit and a
// link to a material that does not exist.
TEST_F(ViewportDropTest, MaterialFileThatGivesNoBytesLeavesNoUndoEntry)
{
    OpenPlanes();
    const QPoint centre = Centre();
    ASSERT_NE(PickedAt(centre), nullptr) << "nothing under the centre of the view";
    const QString large = WriteLargeFile("large.mivoMaterial");
    for (const QString& url : {FileUrl(WriteFile("empty.mivoMaterial", {})), FileUrl(Path("missing.mivoMaterial")),
                               FileUrl(large), QStringLiteral("mivo://material/None")}) {
        SCOPED_TRACE(url.toStdString());
        const int undoCount = Scene()->GetUndoStack()->count();
        const size_t materials = Scene()->GetMaterialManager()->GetMaterialCount();
        EXPECT_FALSE(DropAt(centre, url));
        EXPECT_EQ(Scene()->GetUndoStack()->count(), undoCount);
        // A step that was begun and then undone would still wait here for redo.
        EXPECT_FALSE(Scene()->GetUndoStack()->canRedo());
        EXPECT_EQ(Scene()->GetMaterialManager()->GetMaterialCount(), materials);
    }
}

// Tests reading and creating apart from the widget. Reading decides the kind of source and gets
// the bytes without touching the manager; creating then finds or adds the material.
TEST_F(ViewportDropTest, DroppedMaterialIsReadThenCreated)
{
    NewDocument();
    IMaterialManager& manager = *Scene()->GetMaterialManager();
    IMaterial* gold = manager.CreateMaterial("Gold");

    const sDroppedMaterial link = ReadDroppedMaterial(manager, "mivo://material/Gold");
    EXPECT_EQ(link.source, sDroppedMaterial::Link);
    // A link leads to the material that already exists, not to a copy.
    EXPECT_EQ(CreateDroppedMaterial(manager, link), gold);
    // A name that the manager does not have is noticed on creation and gives null.
    EXPECT_EQ(CreateDroppedMaterial(manager, ReadDroppedMaterial(manager, "mivo://material/Silver")), nullptr);
    EXPECT_TRUE(ReadDroppedMaterial(manager, "mivo://material/").IsEmpty());

    // The file was not written, yet reading does not throw: the ending alone decides that it is a
    // measured material.
    EXPECT_EQ(ReadDroppedMaterial(manager, FileUrl(Path("x.IOR"))).source, sDroppedMaterial::Measured);

    const size_t count = manager.GetMaterialCount();
    const sDroppedMaterial file = ReadDroppedMaterial(manager, FileUrl(WriteFile("a.mivoMaterial", "<material/>")));
    EXPECT_EQ(file.source, sDroppedMaterial::File);
    IMaterial* imported = CreateDroppedMaterial(manager, file);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(manager.GetMaterialCount(), count + 1);
    // With the old count as n, the imported material sits at index n, the new last place.
    EXPECT_EQ(manager.GetMaterial(static_cast<int>(count)), imported);

    // An empty file and a missing one are told apart: the first gives an empty result, the second
    // throws.
    EXPECT_TRUE(ReadDroppedMaterial(manager, FileUrl(WriteFile("e.mivoMaterial", {}))).IsEmpty());
    EXPECT_THROW(ReadDroppedMaterial(manager, FileUrl(Path("missing.mivoMaterial"))), FileException);
    // Too large is refused by its size alone: the file is sparse and never read.
    const QString large = WriteLargeFile("large.mivoMaterial");
    const sDroppedMaterial refused = ReadDroppedMaterial(manager, FileUrl(large));
    EXPECT_TRUE(refused.IsEmpty());
    EXPECT_TRUE(refused.bytes.isEmpty());
    // Still one more than before: none of the refused sources has added a material.
    EXPECT_EQ(manager.GetMaterialCount(), count + 1);
}

// Triggers both entries of one menu in turn, each of which must give exactly one step.
TEST_F(ViewportDropTest, PictureOnEmptySpaceOffersWatermarkAndBackground)
{
    NewDocument();
    const QString picture = WritePicture("p.png");
    // The corner of an empty document has no geometry under it, so the menu offers neither layers
    // nor a decal.
    ASSERT_TRUE(DropAt(Corner(), FileUrl(picture)));
    QMenu* menu = Drop()->GetDropMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(menu), (QStringList{"Create Watermark", "-", "Background"}));

    ISceneProperties* properties = Scene()->GetProperties();
    int undoIndex = UndoIndex();
    Entry(menu, "Background")->trigger();
    EXPECT_EQ(UndoIndex(), undoIndex + 1);
    EXPECT_EQ(Scene()->GetUndoStack()->undoText(), "Set background");
    // The background mode has to follow the picture, or the new texture would be set but not used.
    EXPECT_EQ(properties->GetBackgroundModeParameter()->GetValue(), 2);
    EXPECT_EQ(TextureFile(properties->GetBackgroundColorParameter()), picture);

    // Called to wait for the layout, since the watermark is placed in a view whose size has to be
    // known. The size itself is not needed here.
    ViewSize();
    const size_t children = Root()->GetChildCount(SceneElementNode);
    undoIndex = UndoIndex();
    Entry(menu, "Create Watermark")->trigger();
    EXPECT_EQ(UndoIndex(), undoIndex + 1);
    EXPECT_EQ(Root()->GetChildCount(SceneElementNode), children + 1);
}

// The menu over a geometry lists one entry for each layer whose diffuse part is enabled, followed
// by the entries that do not depend on the layers.
TEST_F(ViewportDropTest, PictureOnAGeometryOffersItsDiffuseLayers)
{
    const QString picture = WritePicture("wood.png");
    // Builds three layers with the middle one switched off, so the menu must show Base and Top and
    // pass over Off. The setters without undo keep the preparation off the undo stack.
    const auto layered = [](IMaterialManager& manager) {
        IMaterial* material = manager.CreateMaterial("Layered");
        material->GetLayer(0)->GetNameParameter()->SetValueNoUndo("Base");
        material->CreateLayer(1)->GetNameParameter()->SetValueNoUndo("Off");
        material->GetLayer(1)->GetDiffuseEnabledParameter()->SetValueNoUndo(false);
        material->CreateLayer(2)->GetNameParameter()->SetValueNoUndo("Top");
        return material;
    };

    struct sPictureMenu
    {
        const char* name;
        // Empty for the default material; OpenPlanes then hands null to the geometries.
        std::function<IMaterial*(IMaterialManager&)> material;
        QStringList entries;
    };
    // The entries shared by both rows, after those of the layers.
    const QStringList tail{"-", "Place as Decal", "-", "Create Watermark", "-", "Background"};
    for (const sPictureMenu& row :
         {sPictureMenu{"default material", {}, QStringList{"Layer/Diffuse Color"} + tail},
          sPictureMenu{"layers", layered, QStringList{"Base/Diffuse Color", "Top/Diffuse Color"} + tail}}) {
        SCOPED_TRACE(row.name);
        OpenPlanes(row.material);
        ASSERT_NE(PickedAt(Centre()), nullptr) << "nothing under the centre of the view";
        ASSERT_TRUE(DropAt(Centre(), FileUrl(picture)));
        EXPECT_EQ(Entries(Drop()->GetDropMenu()), row.entries);
    }

    // The default material's entry makes a material named after the picture, for the picked geometry alone.
    const std::vector<IGeometry*> planes = OpenPlanes();
    ASSERT_NE(PickedAt(Centre()), nullptr) << "nothing under the centre of the view";
    ASSERT_TRUE(DropAt(Centre(), FileUrl(picture)));
    const int undoIndex = UndoIndex();
    // Dropping wood.png here must not change the default material. A new material called wood,
    // without the ending, is made and given to the picked plane, and the other two keep theirs.
    Entry(Drop()->GetDropMenu(), "Layer/Diffuse Color")->trigger();
    EXPECT_EQ(UndoIndex(), undoIndex + 1);
    EXPECT_EQ(Scene()->GetUndoStack()->undoText(), "Set diffuse texture");
    IMaterial* made = m_pWidget->GetCurrentTab()->GetMaterialPresenter()->GetCurrentMaterial();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), "wood");
    EXPECT_EQ(TextureFile(made->GetLayer(0)->GetDiffuseColorParameter()), picture);
    EXPECT_EQ(UsersOf(planes, made), 1);
}

TEST_F(ViewportDropTest, PictureOnADecalOffersNoDecal)
{
    // A closed cube, whose faces show their front to the camera: the decal lies above the face, nearer the eye.
    const QString cube = Path("cube.mivoScene");
    // The single-sided faces of a cube will do here, as the camera looks at them from outside.
    WriteCubeScene(cube);
    ASSERT_TRUE(Open(cube));
    const QPoint centre = Centre();
    ASSERT_NE(PickedAt(centre), nullptr) << "nothing under the centre of the view";
    ASSERT_NE(Scene()->CreateDecal(centre.x(), centre.y(), ViewSize(), Path("d.png")), nullptr);
    // Picked again, because the decal now lies in front of the face that was hit before. The next
    // assertion makes sure that the decal is what the drop will meet.
    IGeometry* picked = PickedAt(centre);
    ASSERT_NE(picked, nullptr);
    ASSERT_EQ(picked->GetParent(SceneElementAllNodes)->GetType(), SceneElementDecalNode);
    // The picture was not written to disk: building the menu needs its name, not its contents.
    ASSERT_TRUE(DropAt(centre, FileUrl(Path("p.png"))));
    EXPECT_FALSE(Entries(Drop()->GetDropMenu()).contains("Place as Decal"));
}

TEST_F(ViewportDropTest, EnvironmentMenuSetsEnvironmentBackgroundOrBoth)
{
    // This test reads the environment, so it needs the documents that the editor really makes. It
    // is set before the first of them is created.
    m_bLightDocuments = false;
    const QString sky = Path("sky.hdr");
    struct sEnvironmentEntry
    {
        const char* entry;
        const char* undoText;
        // The background mode expected after the entry was triggered.
        int mode; // -1: unchanged
        bool environment;
        // Whether the background texture is expected to be the dropped file. The combined entry
        // leaves that texture alone and uses the mode instead.
        bool background;
    };
    for (const sEnvironmentEntry& row :
         {sEnvironmentEntry{"Environment", nullptr, -1, true, false},
          sEnvironmentEntry{"Background", "Set background", 3, false, true},
          sEnvironmentEntry{"Environment + Background", "Set envrironment + background", 0, true, false}}) {
        SCOPED_TRACE(row.entry);
        NewDocument();
        ISceneProperties* properties = Scene()->GetProperties();
        // Starts from 1, which none of the entries sets, so that a mode of 3 or 0 afterwards comes
        // from the entry and an unchanged one can be recognised.
        properties->GetBackgroundModeParameter()->SetValueNoUndo(1);
        // The textures from before, for the rows in which they must stay.
        const QString environment = TextureFile(properties->GetEnvironmentColorParameter());
        const QString background = TextureFile(properties->GetBackgroundColorParameter());
        ASSERT_TRUE(DropAt(Corner(), FileUrl(sky)));
        EXPECT_EQ(Entries(Drop()->GetDropMenu()),
                  (QStringList{"Environment", "Background", "Environment + Background"}));
        const int undoIndex = UndoIndex();
        Entry(Drop()->GetDropMenu(), row.entry)->trigger();
        // Each entry is one step, also the one that sets environment and background together.
        EXPECT_EQ(UndoIndex(), undoIndex + 1);
        // The entry for the environment alone has no expected text, so its text is not compared.
        if (row.undoText) {
            EXPECT_EQ(Scene()->GetUndoStack()->undoText(), row.undoText);
        }
        EXPECT_EQ(properties->GetBackgroundModeParameter()->GetValue(), row.mode < 0 ? 1 : row.mode);
        EXPECT_EQ(TextureFile(properties->GetEnvironmentColorParameter()), row.environment ? sky : environment);
        EXPECT_EQ(TextureFile(properties->GetBackgroundColorParameter()), row.background ? sky : background);
    }
}

TEST_F(ViewportDropTest, DropMenuPopsUpAtTheCursorAfterTheDropAndTheNextDropReplacesIt)
{
    NewDocument();
    const QPoint cursor = m_pWindow->screen()->geometry().center();
    // The window system moves the cursor in its own time, so the position is awaited before the
    // drop.
    QCursor::setPos(cursor);
    QTRY_COMPARE(QCursor::pos(), cursor);
    ISceneProperties* properties = Scene()->GetProperties();
    const int mode = properties->GetBackgroundModeParameter()->GetValue();
    const int undoCount = Scene()->GetUndoStack()->count();

    ASSERT_TRUE(DropAt(Corner(), FileUrl(Path("sky.hdr"))));
    // Watches the menu, so that its deletion by the next drop can be seen.
    QPointer<QMenu> first = Drop()->GetDropMenu();
    ASSERT_NE(first, nullptr);
    // Not while the drop is still being handled.
    EXPECT_FALSE(first->isVisible());
    // The popup is queued and comes with the event loop, after the drop has returned.
    QTRY_VERIFY(first->isVisible());
    EXPECT_EQ(first->pos(), cursor);

    // Dismissed, it does nothing.
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_VERIFY(!first->isVisible());
    // The count would also show a step that was made and undone.
    EXPECT_EQ(Scene()->GetUndoStack()->count(), undoCount);
    EXPECT_EQ(properties->GetBackgroundModeParameter()->GetValue(), mode);

    ASSERT_TRUE(DropAt(Corner(), FileUrl(Path("p.png"))));
    // The older menu is deleted within the second drop, before any event is handled.
    EXPECT_TRUE(first.isNull());
    QPointer<QMenu> second = Drop()->GetDropMenu();
    ASSERT_NE(second, nullptr);
    QTRY_VERIFY(second->isVisible());
    // An open popup holds the mouse and the keyboard, so it is hidden before the test ends.
    second->hide();
}

// Differs from the test above in its timing: the second drop comes while the first menu has not
// been shown yet.
TEST_F(ViewportDropTest, ASecondDropBeforeTheMenuOpensReplacesItAndOnlyTheSecondOpens)
{
    NewDocument();
    ASSERT_TRUE(DropAt(Corner(), FileUrl(Path("sky.hdr"))));
    QPointer<QMenu> first = Drop()->GetDropMenu();
    ASSERT_NE(first, nullptr);
    // No event between the drops: the first menu's delayed popup is still queued when its menu goes.
    ASSERT_TRUE(DropAt(Corner(), FileUrl(Path("p.png"))));
    EXPECT_TRUE(first.isNull());
    QPointer<QMenu> second = Drop()->GetDropMenu();
    ASSERT_NE(second, nullptr);
    // Running the event loop here also lets the popup queued for the deleted menu come due, which
    // must do no harm.
    QTRY_VERIFY(second->isVisible());
    second->hide();
}

// A picture the readers refuse, whatever it is dropped as, shows their refusal and changes nothing: no step, no
// modified mark.
TEST_F(ViewportDropTest, RefusedPictureShowsTheReadersErrorAndChangesNothing)
{
    // A PNG header declaring 20000 x 20000 pixels, with nothing after it.
    static const char largePng[] = "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x4e\x20\x00\x00\x4e\x20\x08\x02\x00"
                                   "\x00\x00\x6c\x12\xd1\x6e\x00\x00\x00\x00IEND\xae\x42\x60\x82";
    // The text each file's refusal must contain. The first size leaves out the zero that ends the
    // string literal, as it is not part of the file.
    const struct
    {
        QString file;
        const char* refusal;
    } files[] = {{WriteFile("large.png", QByteArray(largePng, sizeof largePng - 1)), "FreeImage_LoadFromMemory failed"},
                 {WriteFile("text.png", "not a picture"), "The format is unknown"}};
    const auto layered = [](IMaterialManager& manager) {
        IMaterial* material = manager.CreateMaterial("Layered");
        material->GetLayer(0)->GetNameParameter()->SetValueNoUndo("Base");
        return material;
    };
    // The default material is tried first and a material of its own second, because a texture for
    // the former would need a new material and for the latter changes an existing one.
    for (const bool withMaterial : {false, true}) {
        const std::vector<IGeometry*> planes = withMaterial ? OpenPlanes(layered) : OpenPlanes();
        ASSERT_NE(PickedAt(Centre()), nullptr) << "nothing under the centre of the view";
        IMaterial* material = PickedAt(Centre())->GetMaterial();
        ISceneProperties* properties = Scene()->GetProperties();
        QUndoStack* stack = Scene()->GetUndoStack();
        // Has to hold at the start, or the checks for a clean stack below would mean nothing.
        ASSERT_TRUE(stack->isClean());
        const int count = stack->count();
        const int mode = properties->GetBackgroundModeParameter()->GetValue();
        const QString background = TextureFile(properties->GetBackgroundColorParameter());
        const QString diffuse = TextureFile(material->GetLayer(0)->GetDiffuseColorParameter());
        const size_t children = Root()->GetChildCount(SceneElementAllNodes);
        // With its own material the layer entry is the one that behaves differently, so the others
        // are not repeated. Over both files that makes eight drops in the first pass and two in
        // the second.
        const QStringList entries =
            withMaterial ? QStringList{"Base/Diffuse Color"}
                         : QStringList{"Layer/Diffuse Color", "Place as Decal", "Create Watermark", "Background"};
        for (const auto& file : files) {
            for (const QString& entry : entries) {
                SCOPED_TRACE(QFileInfo(file.file).fileName().toStdString() + " as " + entry.toStdString());
                ASSERT_TRUE(DropAt(Centre(), FileUrl(file.file)));
                QAction* action = Entry(Drop()->GetDropMenu(), entry);
                ASSERT_NE(action, nullptr);
                // Prepared before the entry is triggered, since the box blocks until it is
                // answered.
                ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});
                action->trigger();
                // Exactly one box: the refusal is not reported again by a later stage. As an
                // assertion it also guards the access to the first element below.
                ASSERT_EQ(answers.Shown().size(), 1u);
                EXPECT_TRUE(answers.Shown()[0].text.startsWith("Picture loading error\n\n"))
                    << answers.Shown()[0].text.toStdString();
                EXPECT_TRUE(answers.Shown()[0].text.contains(file.refusal)) << answers.Shown()[0].text.toStdString();
                EXPECT_EQ(stack->count(), count);
                // The count alone would not show a stack that had lost its clean mark.
                EXPECT_TRUE(stack->isClean());
                EXPECT_EQ(properties->GetBackgroundModeParameter()->GetValue(), mode);
                EXPECT_EQ(TextureFile(properties->GetBackgroundColorParameter()), background);
                EXPECT_EQ(Root()->GetChildCount(SceneElementAllNodes), children);
                // A new material that was made for the picture must not stay on the geometry after
                // the refusal.
                EXPECT_EQ(PickedAt(Centre())->GetMaterial(), material);
                EXPECT_EQ(TextureFile(material->GetLayer(0)->GetDiffuseColorParameter()), diffuse);
            }
        }
    }
}

// Keeps one menu while the current document changes and triggers the same entry twice.
TEST_F(ViewportDropTest, MenuEntryActsOnlyWhileItsDocumentIsCurrent)
{
    m_bLightDocuments = false;
    DocumentTab* first = NewDocument();
    ISceneProperties* firstProperties = Scene()->GetProperties();
    const QString environment = TextureFile(firstProperties->GetEnvironmentColorParameter());
    ASSERT_TRUE(DropAt(Corner(), FileUrl(Path("sky.hdr"))));
    QMenu* menu = Drop()->GetDropMenu();
    // UndoIndex reads the current document, so the number is taken before the second one is
    // opened.
    const int firstUndo = UndoIndex();

    NewDocument();
    const int secondUndo = UndoIndex();
    // The menu belongs to the first document, so with the second one current nothing may happen to
    // either.
    Entry(menu, "Environment + Background")->trigger();
    EXPECT_EQ(UndoIndex(), secondUndo);
    // Both documents are new and start with the same environment, so the value of the first serves
    // for the second.
    EXPECT_EQ(TextureFile(Scene()->GetProperties()->GetEnvironmentColorParameter()), environment);

    m_pWidget->activateTab(first->GetUuid());
    EXPECT_EQ(UndoIndex(), firstUndo);
    EXPECT_EQ(TextureFile(firstProperties->GetEnvironmentColorParameter()), environment);
    // The entry was not used up by the attempt that did nothing: it works once its document is
    // current again.
    Entry(menu, "Environment + Background")->trigger();
    EXPECT_EQ(UndoIndex(), firstUndo + 1);
    EXPECT_EQ(TextureFile(firstProperties->GetEnvironmentColorParameter()), Path("sky.hdr"));
}

// The same file is dropped three times: without a document, on the tab bar and on the view of an
// open document.
TEST_F(ViewportDropTest, ModelOpensANewTabOrIsImportedIntoTheCurrentDocument)
{
    const QString model = Path("model.mivoScene");
    WriteScene(model, "Group", "Mesh");

    // Without a document, and on the tab bar of an open one: a new tab.
    EXPECT_TRUE(DropAt(Corner(), FileUrl(model)));
    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
    m_pWidget->activateTab(m_pWidget->GetDocuments().GetTab(0)->GetUuid());
    EXPECT_TRUE(DropAt(Corner(), FileUrl(model), true));
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 2);

    NewDocument();
    // Set to 0 so that the change to 1 after the import can be seen.
    m_pWidget->setGizmo(0);
    const int undoIndex = UndoIndex();
    EXPECT_TRUE(DropAt(Corner(), FileUrl(model)));
    // Two tabs from the drops and the new document make three; the import adds none.
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 3);
    EXPECT_EQ(UndoIndex(), undoIndex + 1);
    // The file's content arrives under a single new child of the root, in one step.
    EXPECT_EQ(Root()->GetChildCount(SceneElementNode), 1u);
    EXPECT_EQ(m_pWidget->getGizmo(), 1);
}

// The core instance reports a failed import itself; the drop only starts it.
TEST_F(ViewportDropTest, ModelThatCannotBeImportedLeavesTheDocumentUnchanged)
{
    NewDocument();
    const int undoCount = Scene()->GetUndoStack()->count();
    // One file that is there but cannot be read as a scene, and one that is missing.
    for (const QString& model : {WriteFile("bad.mivoScene", "not a scene"), Path("missing.mivoScene")}) {
        SCOPED_TRACE(model.toStdString());
        // The answer of the drop is not checked, because it says that an import was started and
        // not how it ended.
        DropAt(Corner(), FileUrl(model));
        EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
        EXPECT_EQ(Scene()->GetUndoStack()->count(), undoCount);
        EXPECT_EQ(Root()->GetChildCount(SceneElementNode), 0u);
    }
}

// Tests the helper on a stack of its own, without a widget. The function passed in may push
// commands, answer true or false, or throw.
TEST(UndoStepTest, AFailedOrEmptyStepLeavesNothingToUndoOrRedo)
{
    struct sStep
    {
        const char* name;
        bool push;
        bool answer;
        bool throws;
        // Whether the step must remain on the stack. The answer does not decide it: a command
        // pushed before a false is kept, while a step without commands or one that throws is taken
        // back.
        bool kept;
    };
    for (const sStep& row :
         {sStep{"pushed and answered true", true, true, false, true},
          sStep{"pushed and answered false", true, false, false, true},
          sStep{"nothing pushed", false, false, false, false}, sStep{"pushed, then thrown", true, true, true, false}}) {
        SCOPED_TRACE(row.name);
        QUndoStack stack;
        int value = 0;
        // An edit from before the step, at index 1 and with the value 1, which must survive each
        // of the cases.
        stack.push(new SetValueCommand(value, 1));
        const auto step = [&] {
            return RunAsOneUndoStep(stack, "Step", [&] {
                if (row.push)
                    stack.push(new SetValueCommand(value, 2));
                if (row.throws)
                    throw LogicException("Step failed");
                return row.answer;
            });
        };
        if (row.throws)
            EXPECT_THROW(step(), LogicException);
        else
            EXPECT_EQ(step(), row.answer);
        // A kept step raises the index from 1 to 2 and the value from 1 to 2. After a throw the
        // command was undone, so both are 1 again.
        EXPECT_EQ(stack.index(), row.kept ? 2 : 1);
        // Equal numbers mean that nothing lies beyond the index, so there is nothing to redo.
        EXPECT_EQ(stack.count(), stack.index());
        // The earlier command has no text, so an empty text shows that it is the next one to be
        // undone.
        EXPECT_EQ(stack.undoText(), row.kept ? "Step" : "");
        EXPECT_EQ(value, row.kept ? 2 : 1);
        // The edit before stays undoable.
        stack.setIndex(0);
        EXPECT_EQ(value, 0);
    }
}
