/*
 * Checks that callout styles keep their order, values and ids through a scene file, and that
 * damaged lists are refused without harm to the document. AddStyle fills a style with telling
 * values, and Values compares styles through their JSON form. RawStyle and LoadBytes serve the
 * tests that need ids or lengths that a save would not write. Several checks read the saved bytes
 * at fixed distances from a chunk's start, where the first 12 bytes are the header and the style's
 * or list's own data follows.
 */
#include "NativeSceneFiles.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include "app/Application.h"
#include "app/CoreInstance.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

CalloutStyleManager& Styles(CoreInstance& instance)
{
    return instance.GetSceneImpl().GetCalloutStyleManagerImpl();
}

// A listed style with a value other than its default everywhere but where the caller says.
CalloutStyleImpl& AddStyle(CoreInstance& instance, const QString& name, float shift, float opacity)
{
    CalloutStyleManager& styles = Styles(instance);
    auto* style = static_cast<CalloutStyleImpl*>(styles.AddStyle());
    style->GetNameParameter()->SetValueNoUndo(name);
    // The two flag sets share only bit 0x08 and differ in the other five of their six low bits, so
    // switches are tested on and off.
    style->SetFlags(shift > 0.0f ? 0x1A : 0x2D);
    // Follows the flags, because which parameters are enabled depends on them.
    style->UpdateEnabledParameters();
    style->GetTextColorParameter()->SetValueNoUndo(glm::vec4(0.1f + shift, 0.2f, 0.3f, 1.0f));
    style->GetTextAlignmentParameter()->SetValueNoUndo(shift > 0.0f ? 2 : 1);
    style->SetFontFamily(name + " Family");
    style->GetFontSizeParameter()->SetValueNoUndo(24.5f + shift);
    style->GetPaddingParameter()->SetValueNoUndo(glm::vec2(3.0f, 7.0f + shift));
    style->GetShadowColorParameter()->SetValueNoUndo(glm::vec4(0.4f, 0.5f + shift, 0.6f, 1.0f));
    style->GetShadowOffsetParameter()->SetValueNoUndo(glm::vec2(-2.0f, 5.0f + shift));
    style->GetShadowBlurRadiusParameter()->SetValueNoUndo(9.0f + shift);
    style->GetShadowOutlineRadiusParameter()->SetValueNoUndo(1.5f + shift);
    style->GetBackgroundOpacityParameter()->SetValueNoUndo(opacity);
    style->GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(0.7f, 0.8f, 0.6f - shift, 1.0f));
    style->GetBorderRadiusParameter()->SetValueNoUndo(6.25f + shift);
    style->GetLineWidthParameter()->SetValueNoUndo(3.5f + shift);
    style->GetLineColorParameter()->SetValueNoUndo(glm::vec4(0.25f, 0.125f + shift, 0.0f, 1.0f));
    return *style;
}

// Everything the file keeps of a style: its JSON form holds every value and the id.
QJsonObject Values(ICalloutStyle& style)
{
    // Comparing parsed objects makes the order of the keys irrelevant.
    return QJsonDocument::fromJson(style.ToJson()).object();
}

// A style chunk with its own fields only.
void RawStyle(SceneChunkWriter& out, const QString& name, const QString& id)
{
    // No subchunks follow, so the values of such a style are left to the reader's defaults; only
    // name and id are given.
    out.BeginChunk(0xFF000D01);
    out.WriteUint32(0);
    out.WriteString(name);
    out.WriteString(id);
    out.EndChunkData();
    out.EndChunk();
}

class SceneFileStylesTest : public NativeSceneFileTest
{
protected:
    // Writes the bytes to one fixed name, so a later call overwrites the earlier file. With load
    // false the file is imported.
    bool LoadBytes(CoreInstance& instance, const QByteArray& file, bool load = true)
    {
        WriteFile(Path("written.mivoScene"), file);
        return Load(instance, "written.mivoScene", load);
    }
};

} // namespace

TEST_F(SceneFileStylesTest, TwoStylesKeepTheirOrderValuesAndIdsAndTheDefaultStyleStaysOut)
{
    CalloutStyleImpl& first = AddStyle(*m_pInstance, "First", 0.5f, 62.5f);
    // The second keeps the default opacity, which the file holds as the plate colour's alpha.
    CalloutStyleImpl& second = AddStyle(*m_pInstance, "Second", -0.25f, 30.0f);
    // An unusual size for the default style. The loaded document must show 18 instead, which
    // proves that this style is not stored.
    Styles(*m_pInstance).GetDefaultStyle()->GetFontSizeParameter()->SetValueNoUndo(99.0f);
    const QByteArray file = SavedBytes(*m_pInstance, "styles.mivoScene");

    const std::vector<sChunkEntry> chunks = ListChunks(file);
    const sChunkEntry* list = FindChunk(chunks, 0xFF000D00);
    ASSERT_TRUE(list);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + list->offset + 12), 2u);
    EXPECT_EQ(Subchunks(chunks, 0xFF000D00, 0), std::vector<quint32>(2, 0xFF000D01));
    // The order is not numeric: 0xFF000D0B to 0xFF000D0E stand between 0xFF000D06 and 0xFF000D07.
    const std::vector<quint32> order{0xFF000D02, 0xFF000D03, 0xFF000D04, 0xFF000D05, 0xFF000D06, 0xFF000D0B, 0xFF000D0C,
                                     0xFF000D0D, 0xFF000D0E, 0xFF000D07, 0xFF000D08, 0xFF000D09, 0xFF000D0A};
    EXPECT_EQ(Subchunks(chunks, 0xFF000D01, 0), order);
    EXPECT_EQ(Subchunks(chunks, 0xFF000D01, 1), order);
    const sChunkEntry* plate = FindChunk(chunks, 0xFF000D07, 1);
    ASSERT_TRUE(plate);
    // The alpha is the fourth float of the plate colour: 12 bytes of header and three floats of 4
    // bytes put it at 24.
    const quint32 alphaBits = qFromLittleEndian<quint32>(file.constData() + plate->offset + 24);
    float alpha = 0.0f;
    // Copying the bits turns the integer into a float without breaking the aliasing rules.
    std::memcpy(&alpha, &alphaBits, sizeof(alpha));
    // The opacity is stored as a percentage, not scaled to the range of 0 to 1.
    EXPECT_EQ(alpha, 30.0f);

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    QSignalSpy listChanged(&Styles(*loaded), &ICalloutStyleManager::listChanged);
    ASSERT_TRUE(Load(*loaded, "styles.mivoScene"));
    CalloutStyleManager& copies = Styles(*loaded);
    ASSERT_EQ(copies.GetStyleCount(), 2u);
    EXPECT_EQ(Values(*copies.GetStyle(0)), Values(first));
    EXPECT_EQ(Values(*copies.GetStyle(1)), Values(second));
    EXPECT_EQ(copies.GetStyleImpl(0)->GetBackgroundOpacityParameter()->GetValue(), 62.5f);
    EXPECT_EQ(copies.GetStyleImpl(1)->GetBackgroundOpacityParameter()->GetValue(), 30.0f);
    EXPECT_EQ(copies.GetStyleImpl(1)->GetFontFamily(), "Second Family");
    // The enabled states follow the switches read.
    EXPECT_FALSE(copies.GetStyleImpl(0)->GetBackgroundColorParameter()->IsEnabled());
    EXPECT_TRUE(copies.GetStyleImpl(1)->GetBackgroundColorParameter()->IsEnabled());
    EXPECT_EQ(copies.GetDefaultStyle()->GetFontSizeParameter()->GetValue(), 18.0f);
    // The two styles are announced by one signal for the whole list, with a null style as its
    // argument.
    ASSERT_EQ(listChanged.count(), 1);
    EXPECT_EQ(listChanged[0].at(0).value<ICalloutStyle*>(), nullptr);

    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), file);
}

TEST_F(SceneFileStylesTest, StoredIdsAreRegisteredAndAnEmptyOrListedOneIsRedrawn)
{
    const QByteArray file = RawFile([](SceneChunkWriter& out) {
        out.BeginChunk(0xFF000D00);
        out.WriteUint32(3);
        out.EndChunkData();
        RawStyle(out, "Empty", QString());
        // The first style with this id keeps it; the next one repeats it and gets a new id, as
        // does the one with an empty id.
        RawStyle(out, "Kept", "0000000a");
        RawStyle(out, "Again", "0000000a");
        out.EndChunk();
        RawNode(out, 0xFF000401, "Root");
    });
    ASSERT_TRUE(LoadBytes(*m_pInstance, file));
    CalloutStyleManager& styles = Styles(*m_pInstance);
    ASSERT_EQ(styles.GetStyleCount(), 3u);
    const QString empty = styles.GetStyleImpl(0)->GetGuid();
    const QString again = styles.GetStyleImpl(2)->GetGuid();
    EXPECT_EQ(empty.size(), 8);
    EXPECT_EQ(styles.GetStyleImpl(1)->GetGuid(), "0000000a");
    EXPECT_EQ(again.size(), 8);
    EXPECT_NE(again, "0000000a");
    EXPECT_NE(again, empty);
    Scene& scene = m_pInstance->GetSceneImpl();
    int calls = 0;
    // The first candidate is the id read from the file. It must be refused, which takes a second
    // call and gives 0000000b.
    scene.SetIdSource([&] { return ++calls == 1 ? QStringLiteral("0000000a") : QStringLiteral("0000000b"); });
    EXPECT_EQ(scene.CreateUniqueId(), "0000000b");
}

TEST_F(SceneFileStylesTest, ALoadReplacesTheDocumentsStylesAndAnImportKeepsThem)
{
    AddStyle(*m_pInstance, "Saved", 0.5f, 40.0f);
    SavedBytes(*m_pInstance, "saved.mivoScene");
    const std::unique_ptr<CoreInstance> target = NewInstance();
    // The id of a style that exists only in the target, used to see whether it outlives the import
    // and the load.
    const QString kept = static_cast<CalloutStyleImpl*>(Styles(*target).AddStyle())->GetGuid();
    Styles(*target).AddStyle();

    ASSERT_TRUE(Load(*target, "saved.mivoScene", false));
    EXPECT_EQ(Styles(*target).GetStyleCount(), 2u);
    EXPECT_EQ(Styles(*target).IndexOfGuid(kept), 0);

    ASSERT_TRUE(Load(*target, "saved.mivoScene"));
    // A load drops the two styles of the target, while the import before it left both in place.
    ASSERT_EQ(Styles(*target).GetStyleCount(), 1u);
    EXPECT_EQ(Styles(*target).GetStyleImpl(0)->GetNameParameter()->GetValue(), "Saved");
    EXPECT_EQ(Styles(*target).IndexOfGuid(kept), -1);
}

TEST_F(SceneFileStylesTest, DamagedStyleListsAreRefusedOrReadWithinTheirData)
{
    AddStyle(*m_pInstance, "S", 0.5f, 40.0f);
    const QByteArray file = SavedBytes(*m_pInstance, "one.mivoScene");
    const std::vector<sChunkEntry> chunks = ListChunks(file);
    const sChunkEntry* list = FindChunk(chunks, 0xFF000D00);
    const sChunkEntry* style = FindChunk(chunks, 0xFF000D01);
    ASSERT_TRUE(list && style);

    // A count that promises more styles than follow sizes nothing.
    QByteArray allOnes = file;
    // The count promises over four billion styles. The chunks that are there decide, so one style
    // is read.
    PatchUint32(allOnes, list->offset + 12, 0xFFFFFFFFu);
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(LoadBytes(*loaded, allOnes));
    ASSERT_EQ(Styles(*loaded).GetStyleCount(), 1u);
    EXPECT_EQ(Values(*Styles(*loaded).GetStyle(0)), Values(*Styles(*m_pInstance).GetStyle(0)));

    // The id's length follows the flags and the one-byte name.
    QByteArray longId = file;
    // The position is 19 bytes in: header 12, flags 4, name length 2 and the name S itself. The
    // whole data size is too long for an id, as part of the data already lies before it.
    qToLittleEndian<quint16>(quint16(style->dataSize), longId.data() + style->offset + 12 + 4 + 2 + 1);
    Scene& scene = loaded->GetSceneImpl();
    scene.GetRoot().CreateChildNode("Kept", SceneElementNode, true);
    QSignalSpy errors(loaded.get(), &ICoreInstance::sceneLoadingError);
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "import");
        EXPECT_FALSE(LoadBytes(*loaded, longId, load));
        ASSERT_EQ(errors.count(), 1);
        // Taking the entry out empties the spy, so the count is 1 again in the import round.
        EXPECT_EQ(errors.takeFirst().at(0).toString(), "Read string error: unexpected end of chunk data.");
        // The style read from the file before is still there, so a refused load did not clear the
        // list first.
        EXPECT_EQ(Styles(*loaded).GetStyleCount(), 1u);
        ASSERT_EQ(scene.GetRoot().GetChildren().size(), 1);
        EXPECT_EQ(scene.GetRoot().GetChildren()[0]->GetName(), "Kept");
    }
}
