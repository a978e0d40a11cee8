/*
 * Checks a texture's values as a set: undo commands, defaults, file renames, pasted XML, and the
 * XML and variant forms. Edits made through the parameter objects push commands and reach the
 * owner, while SetValues does neither, so tests use it to arrive at a known state with an empty
 * undo stack. The fixture's temporary folder is both the saving and the loading folder, which lets
 * file names in XML be relative to it.
 */
#include "materials/textures/TextureFileNames.h"
#include "materials/textures/TextureImpl.h"

#include "RecordingOwner.h"
#include "TestDocument.h"
#include "TextureTestSupport.h"

#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

constexpr int LayerColorId = 180;

// Lists the direct child elements in document order, leaving out text and deeper levels. The order
// counts, because callers compare whole lists.
QStringList ChildTags(const QByteArray& xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    QStringList tags;
    for (QDomElement child = document.documentElement().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        tags.append(child.tagName());
    return tags;
}

// Also clears the normal-map flag, which a new texture has set, so this is not the state the
// constructor leaves.
void SetDefaults(TextureImpl& texture, const QString& fileName)
{
    texture.SetValues(true, fileName, glm::vec4(0, 0, 1, 1), 0, 0, 0, glm::vec2(1), glm::vec2(0), 0, false, 0, 0, 1,
                      false, 1, 0);
}

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestImageManager());
        // Checked before the path is copied into the two contexts, since a folder that could not
        // be created has no usable path.
        ASSERT_TRUE(m_folder.isValid());
        m_saving.folder = m_folder.path();
        m_loading.folder = m_folder.path();
    }

    QTemporaryDir m_folder;
    RecordingOwner m_owner;
    sModelSavingContext m_saving;
    sModelLoadingContext m_loading;
};

} // namespace

TEST_F(TextureTest, CropEditsPushOneCommandEachAndRebuildTheWorkingPicture)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    texture.SetImage(FilledPicture(8, 8, IImage::RGB, IImage::Byte, glm::vec4(0.5f)));

    // Half of 8 columns leaves 4; a quarter off the top of 8 rows leaves 6.
    texture.GetCropLeftParameter()->SetValue(0.5f);
    EXPECT_EQ(texture.GetWorkingImage()->GetWidth(), 4);
    texture.GetCropTopParameter()->SetValue(0.25f);
    EXPECT_EQ(texture.GetWorkingImage()->GetHeight(), 6);

    // QUndoStack offers a command for merging when its id equals that of the one before. Both crop
    // edits carry 206, so a count of 2 shows that different sides are not merged.
    ASSERT_EQ(m_owner.Stack().count(), 2);
    EXPECT_EQ(m_owner.Stack().command(0)->id(), 206);
    EXPECT_EQ(m_owner.Stack().command(1)->id(), 206);
    EXPECT_EQ(m_owner.ChangedIds(), (std::vector<int>{LayerColorId, LayerColorId}));

    // Wrapping is not part of the pixels, so the same picture object must remain, although the
    // owner is told a third time.
    const std::shared_ptr<IImage> working = texture.GetWorkingImage();
    texture.GetWrapXParameter()->SetValue(2);
    EXPECT_EQ(texture.GetWorkingImage(), working);
    EXPECT_EQ(m_owner.ChangedIds().size(), 3u);
    EXPECT_EQ(m_owner.ChangedIds().back(), LayerColorId);
}

TEST_F(TextureTest, FileRenamesPushACommandOnlyForTheTexturesOwnFile)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    SetDefaults(texture, "/pictures/a.png");

    // The map leads from old name to new name. An entry for some other file must not leave an undo
    // step that changes nothing.
    UpdateTextureFileName({{"/pictures/b.png", "/pictures/c.png"}}, &texture);
    EXPECT_EQ(m_owner.Stack().count(), 0);
    UpdateTextureFileName({{"/pictures/a.png", "/pictures/c.png"}}, &texture);
    EXPECT_EQ(m_owner.Stack().count(), 1);
    EXPECT_EQ(GetTextureFileName(&texture), "/pictures/c.png");
    EXPECT_EQ(GetTextureFileName(nullptr), QString());
    // A null texture has to be accepted, whatever the map holds.
    UpdateTextureFileName({{"", "x"}}, nullptr);
}

TEST_F(TextureTest, AFreshTextureIsNotAtItsDefaultsUntilTheNormalMapFlagIsCleared)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    EXPECT_FALSE(texture.IsDefault());
    SetDefaults(texture, QString());
    EXPECT_TRUE(texture.IsDefault());
    EXPECT_TRUE(m_owner.ChangedIds().empty()) << "SetValues does not tell the owner";
}

TEST_F(TextureTest, APasteThatDoesNotParseStillPushesOneCommandUnderTheImageLock)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    // Taken from a real scene, because the lock is tied to a texture that belongs to a document.
    ITexture* texture = scene.GetBackgroundColorParameter()->GetTexture();
    QSignalSpy locks(&scene, &Scene::sceneLock);
    QUndoStack* stack = scene.GetUndoStack();
    const int before = stack->count();

    // The XML breaks off inside a closing tag. The call returns true all the same, so its result
    // does not tell whether the text parsed.
    EXPECT_TRUE(texture->LoadFromXml("<texture><enable>0</enab", m_loading));
    ASSERT_EQ(stack->count(), before + 1);
    EXPECT_TRUE(stack->command(before)->text().isEmpty());
    stack->undo();
    stack->redo();
    // The paste, the undo and the redo take the lock at least once each, which makes three.
    ASSERT_GE(locks.count(), 3);
    // The first argument of the signal is the kind of modification, and no other kind may turn up
    // among them.
    for (const QList<QVariant>& lock : locks)
        EXPECT_EQ(lock[0].value<eSceneInternalModification>(), SceneModificationImages);

    // Outside a document no lock is needed.
    TextureImpl loose(&m_owner, LayerColorId, TextureTypeColor);
    EXPECT_TRUE(loose.LoadFromXml("<texture><wrap-x>1</wrap-x></texture>", m_loading));
    EXPECT_EQ(m_owner.Stack().count(), 1);
    EXPECT_EQ(loose.GetWrapXParameter()->GetValue(), 1);
    m_owner.Stack().undo();
    EXPECT_EQ(loose.GetWrapXParameter()->GetValue(), 0);
}

TEST_F(TextureTest, ADeeplyNestedPasteCountsAsXmlThatDoesNotParse)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    // The wrap mode stands before the nesting, so a partly applied paste would leave 1. The 0
    // found below shows that nothing of it was taken.
    QByteArray nested = "<texture><wrap-x>1</wrap-x>";
    // 300 levels are well-formed XML but deeper than the reading accepts. As with broken text, the
    // paste returns true and pushes one command.
    for (int level = 0; level < 300; ++level)
        nested += "<a>";
    for (int level = 0; level < 300; ++level)
        nested += "</a>";
    nested += "</texture>";
    EXPECT_TRUE(texture.LoadFromXml(nested, m_loading));
    EXPECT_EQ(texture.GetWrapXParameter()->GetValue(), 0);
    EXPECT_EQ(m_owner.Stack().count(), 1);
}

TEST_F(TextureTest, TheXmlFormWritesItsChildrenInOrderByKind)
{
    const QString picture = WritePng(m_folder.filePath("a.png"), 2, 2);
    TextureImpl colour(&m_owner, LayerColorId, TextureTypeColor);
    SetDefaults(colour, picture);
    EXPECT_EQ(ChildTags(colour.SaveToXml(m_saving)),
              (QStringList{"enable", "file", "crop", "wrap-x", "wrap-y", "mapping", "filtering", "repeat", "offset",
                           "rotation", "invert", "brightness", "contrast", "gamma", "channel"}));

    // A bump texture ends with the normal-map flag where a colour texture has brightness,
    // contrast, gamma and channel.
    TextureImpl bump(&m_owner, 194, TextureTypeBump);
    SetDefaults(bump, picture);
    EXPECT_EQ(ChildTags(bump.SaveToXml(m_saving)),
              (QStringList{"enable", "file", "crop", "wrap-x", "wrap-y", "mapping", "filtering", "repeat", "offset",
                           "rotation", "invert", "normal-map"}));

    // Without a file name the element is left out, not written empty.
    TextureImpl empty(&m_owner, LayerColorId, TextureTypeColor);
    EXPECT_FALSE(ChildTags(empty.SaveToXml(m_saving)).contains("file"));
}

TEST_F(TextureTest, ReadingClampsAndKeepsWhatIsMissing)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    QDomDocument document;
    // Both values lie outside their ranges: wrap-x 7 is brought down to 2, the highest mode, and
    // gamma 0 up to 0.01.
    ASSERT_TRUE(document.setContent(QByteArray("<texture><wrap-x>7</wrap-x><gamma>0</gamma></texture>")));
    EXPECT_TRUE(texture.ReadXml(document.documentElement(), m_loading));
    EXPECT_EQ(texture.GetWrapXParameter()->GetValue(), 2);
    EXPECT_FLOAT_EQ(texture.GetGammaParameter()->GetValue(), 0.01f);
    // A null node is the case that returns false, unlike an element with children missing.
    EXPECT_FALSE(texture.ReadXml(QDomNode(), m_loading));

    // Values off their defaults, which the next XML does not mention. With wrap-x still 2 from the
    // read above, they show that missing children do not reset anything.
    texture.GetCropLeftParameter()->SetValue(0.25f);
    texture.GetRepeatParameter()->SetValue(glm::vec2(3.0f));
    const QString picture = WritePng(m_folder.filePath("b.png"), 2, 2);
    ASSERT_TRUE(document.setContent(QStringLiteral("<texture><file>b.png</file></texture>")));
    EXPECT_TRUE(texture.ReadXml(document.documentElement(), m_loading));
    // The bare b.png was resolved against the loading folder, giving the full path that WritePng
    // returned.
    EXPECT_EQ(texture.GetFileNameParameter()->GetValue(), picture);
    EXPECT_FLOAT_EQ(texture.GetCropLeftParameter()->GetValue(), 0.25f);
    EXPECT_EQ(texture.GetRepeatParameter()->GetValue(), glm::vec2(3.0f));
    EXPECT_EQ(texture.GetWrapXParameter()->GetValue(), 2);
    EXPECT_FALSE(texture.IsEmpty());
}

TEST_F(TextureTest, TheVariantFormHoldsOnlyWhatDiffersFromTheDefaults)
{
    const QString picture = WritePng(m_folder.filePath("a.png"), 2, 2);
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    texture.GetFileNameParameter()->SetValue(picture);
    QVariantMap map = texture.ToVariantMap();
    // Mapping and wrap are present although the test sets neither; crop, repeat and the
    // adjustments are absent.
    EXPECT_EQ(map.keys(), (QStringList{"filename", "flags", "mapping", "wrap"}));
    // The flags are bits: 1 for enabled and 4 for the normal map make 5. Clearing the normal-map
    // flag leaves 1.
    EXPECT_EQ(map.value("flags").toInt(), 5);
    texture.GetNormalMapParameter()->SetValue(false);
    EXPECT_EQ(texture.ToVariantMap().value("flags").toInt(), 1);
}

TEST_F(TextureTest, AVariantWithOnlyAFileResetsTheMappingAndKeepsTheRest)
{
    const QString first = WritePng(m_folder.filePath("a.png"), 2, 2);
    const QString second = WritePng(m_folder.filePath("b.png"), 4, 4);
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeSingleValue);
    // Starts away from the defaults, so that a value that was reset can be told from one that was
    // kept.
    texture.SetValues(false, first, glm::vec4(0.1f, 0, 1, 1), 2, 1, 1, glm::vec2(2.0f), glm::vec2(0.5f), 30.0f, true,
                      0.2f, 0.3f, 2.0f, true, 0, 2);

    texture.FromVariantMap({{"filename", second}});

    EXPECT_EQ(texture.GetFileNameParameter()->GetValue(), second);
    // From here to gamma, entries missing from the map mean the default: the placement of the
    // picture and its adjustments belonged to the old file.
    EXPECT_FLOAT_EQ(texture.GetCropLeftParameter()->GetValue(), 0.0f);
    EXPECT_EQ(texture.GetRepeatParameter()->GetValue(), glm::vec2(1.0f));
    EXPECT_EQ(texture.GetOffsetParameter()->GetValue(), glm::vec2(0.0f));
    EXPECT_FLOAT_EQ(texture.GetRotationParameter()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(texture.GetBrightnessParameter()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(texture.GetContrastParameter()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(texture.GetGammaParameter()->GetValue(), 1.0f);
    // Wrap, mapping, filtering, channel and flags are kept when the map lacks them.
    EXPECT_EQ(texture.GetWrapXParameter()->GetValue(), 2);
    EXPECT_EQ(texture.GetWrapYParameter()->GetValue(), 1);
    EXPECT_EQ(texture.GetMappingParameter()->GetValue(), 1);
    EXPECT_EQ(texture.GetFilteringParameter()->GetValue(), 0);
    EXPECT_EQ(texture.GetChannelParameter()->GetValue(), 2);
    // Inverted (2) plus normal map (4) gives 6; the enabled bit (1) stays clear, as it was set at
    // the start.
    EXPECT_EQ(texture.GetFlags(), 6);
}

TEST_F(TextureTest, FeedingBackItsOwnVariantChangesAndReloadsNothing)
{
    const QString picture = WritePng(m_folder.filePath("a.png"), 2, 2);
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    texture.SetValues(true, picture, glm::vec4(0.1f, 0.2f, 0.9f, 0.8f), 1, 2, 0, glm::vec2(2.0f), glm::vec2(0.5f),
                      30.0f, false, 0.2f, 0.3f, 2.0f, false, 0, 0);
    const std::shared_ptr<IImage> working = texture.GetWorkingImage();
    // Created after SetValues, so the loading of the picture at the start is not counted.
    QSignalSpy previews(&texture, &ITexture::previewChanged);

    // The crop and the other fractions pass through the map and must come back equal. A difference
    // would count as a change and rebuild the picture.
    texture.FromVariantMap(texture.ToVariantMap());

    EXPECT_EQ(previews.count(), 0);
    // The same object, not just equal pixels: the file was not loaded a second time.
    EXPECT_EQ(texture.GetWorkingImage(), working);
}
