/*
 * Checks what a scene file keeps of a background colour's picture settings, and when a reader
 * applies them. Each test saves a document or builds a file by hand, loads it into a new instance
 * and compares the parameters one by one. The version test rewrites one word of a saved file, so
 * that the same settings pass through the reader under two version numbers. The hand-built file
 * puts a texture slot under a colour that has no texture.
 */
#include "SceneFileFixture.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IIntegerParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

TEST_F(SceneFileTest, ABackgroundPictureKeepsItsSettingsThroughAFile)
{
    ITexture* background = m_pInstance->GetSceneImpl().GetBackgroundColorParameter()->GetTexture();
    ASSERT_TRUE(background);
    // The crop vector starts with the left edge and ends with the bottom one: 0.1 and 0.8 are
    // checked under those names below.
    background->SetValues(true, Path("sky.png"), glm::vec4(0.1f, 0.2f, 0.9f, 0.8f), 2, 2, 1, glm::vec2(2.0f),
                          glm::vec2(0.25f, 0.5f), 30.0f, true, 0.2f, -0.3f, 2.2f, false, 0, 0);
    // These bytes are the reference for the last check, where a value dropped by the loader would
    // show when the copy is saved.
    const QByteArray first = SavedBytes(*m_pInstance, "picture.mivoScene");

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "picture.mivoScene"));
    ITexture* copy = loaded->GetSceneImpl().GetBackgroundColorParameter()->GetTexture();
    EXPECT_EQ(QDir::toNativeSeparators(copy->GetFileNameParameter()->GetValue()), Path("sky.png"));
    EXPECT_EQ(copy->GetRepeatParameter()->GetValue(), glm::vec2(2.0f));
    EXPECT_EQ(copy->GetOffsetParameter()->GetValue(), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(copy->GetRotationParameter()->GetValue(), 30.0f);
    EXPECT_EQ(copy->GetCropLeftParameter()->GetValue(), 0.1f);
    EXPECT_EQ(copy->GetCropBottomParameter()->GetValue(), 0.8f);
    EXPECT_EQ(copy->GetWrapXParameter()->GetValue(), 2);
    EXPECT_EQ(copy->GetWrapYParameter()->GetValue(), 2);
    EXPECT_EQ(copy->GetBrightnessParameter()->GetValue(), 0.2f);
    EXPECT_EQ(copy->GetContrastParameter()->GetValue(), -0.3f);
    EXPECT_EQ(copy->GetGammaParameter()->GetValue(), 2.2f);
    EXPECT_TRUE(copy->GetInvertParameter()->GetValue());
    EXPECT_EQ(copy->GetFilteringParameter()->GetValue(), 0);
    // Not stored: the UV set stays the document's.
    EXPECT_EQ(copy->GetMappingParameter()->GetValue(), 0);
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

TEST_F(SceneFileTest, SlotFilteringCountsOnlyFromItsVersionAndPlainColoursSkipSlots)
{
    m_pInstance->GetSceneImpl().GetBackgroundColorParameter()->GetTexture()->GetFilteringParameter()->SetValueNoUndo(0);
    const QByteArray file = SavedBytes(*m_pInstance, "filtering.mivoScene");
    for (const quint16 version : {quint16(0x0104), quint16(0x0105)}) {
        SCOPED_TRACE(version);
        QByteArray patched = file;
        // Byte 28 is the version word: 16 bytes of signature, then the 12-byte header of the root
        // chunk.
        qToLittleEndian(version, patched.data() + 28);
        WriteFile(Path("patched.mivoScene"), patched);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        ASSERT_TRUE(Load(*loaded, "patched.mivoScene"));
        ITexture* background = loaded->GetSceneImpl().GetBackgroundColorParameter()->GetTexture();
        // The stored 0 takes effect from 0x0105 on; the 0x0104 copy of the same bytes reads as 1.
        EXPECT_EQ(background->GetFilteringParameter()->GetValue(), version < 0x0105 ? 1 : 0);
    }

    // The gradient colour has no texture: a slot inside its chunk is read and left alone.
    WriteFile(Path("slot.mivoScene"), RawFile([](SceneChunkWriter& out) {
                  out.BeginChunk(0xFF000100);
                  out.WriteUint32(0);
                  out.EndChunkData();
                  out.BeginChunk(0xFF000116);
                  out.WriteColor(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
                  out.EndChunkData();
                  out.BeginChunk(0xFF000701);
                  out.WriteUint16(3);
                  out.EndChunkData();
                  out.WriteStringChunk(0xFF000702, "ignored.png");
                  // Three closings follow, innermost first: the slot, the colour and the settings.
                  // The string chunk before them is complete on its own.
                  out.EndChunk();
                  out.EndChunk();
                  out.EndChunk();
                  RawNode(out, 0xFF000401, "Root");
              }));
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "slot.mivoScene"));
    Scene& scene = loaded->GetSceneImpl();
    EXPECT_EQ(scene.GetBackgroundColor2Parameter()->GetValue(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // A slot applied to the wrong colour would show here as a file name.
    EXPECT_TRUE(scene.GetBackgroundColorParameter()->GetTexture()->GetFileNameParameter()->GetValue().isEmpty());
}
