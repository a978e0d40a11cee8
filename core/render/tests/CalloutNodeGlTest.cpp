/*
 * Checks on a live GL context how a callout uploads its label and leader, which programs it takes,
 * what its label looks like on screen and what becomes of its buffers afterwards. The fixture puts
 * one text callout into a fresh document, and a test hands it a render context; that call does the
 * uploading and the choice of programs, so the getters are read after it. Buffers are given back
 * through the context that holds them, which makes the order in which callout, document and
 * context are destroyed part of what is tested.
 */
#include "GlTest.h"

#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"
#include "scene/Scene.h"
#include "scene/callouts/CalloutNode.h"

#include "LogCapture.h"
#include "TestDocument.h"

#include "IEnumParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <memory>
#include <vector>

namespace {

class CalloutNodeGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        ASSERT_TRUE(TestApplicationContext());
        GlTest::SetUp();
        // A skip in the base SetUp returns from the base alone, so it has to be asked about here;
        // the document and callout are then not made and stay null.
        if (IsSkipped())
            return;
        m_document = std::make_unique<TestDocument>();
        m_callout = AddCallout();
    }

    void TearDown() override
    {
        // Before the base class's own tear-down, since a dying callout hands its buffers to a
        // render context. Harmless when the document is already gone or was not made.
        m_document.reset();
        GlTest::TearDown();
    }

    // A text callout with a leader: its label lies 200 pixels right of the anchor.
    CalloutNode* AddCallout()
    {
        Scene& scene = m_document->GetSceneImpl();
        auto* callout =
            static_cast<CalloutNode*>(scene.CreateNode(QStringLiteral("Callout"), SceneElementCalloutNode, true));
        scene.GetRoot().AddChild(callout, false);
        callout->GetCalloutTypeParameter()->SetValueNoUndo(CalloutTypeText);
        callout->GetTextParameter()->SetValueNoUndo(QStringLiteral("Hello"));
        callout->GetOffsetParameter()->SetValueNoUndo(glm::vec2(200.0f, 0.0f));
        callout->OnParameterChanged(ParameterIds::CalloutType);
        return callout;
    }

    // The CPU copies as the GPU lists hold them: x, y, z, u, v.
    static std::vector<float> Interleaved(const std::vector<sVertex>& positions, const std::vector<glm::vec2>& uvs)
    {
        // Five floats a vertex, so four label corners give 20 values and six leader vertices 30.
        // The uvs are indexed by position and must be at least as many.
        std::vector<float> values;
        for (size_t index = 0; index < positions.size(); ++index) {
            const glm::vec3& p = positions[index].position;
            values.insert(values.end(), {p.x, p.y, p.z, uvs[index].x, uvs[index].y});
        }
        return values;
    }

    // GL says yes only to a name that has been bound and not yet deleted; a name fresh from
    // glGenBuffers does not count.
    bool IsBuffer(GLuint name) { return Gl()->glIsBuffer(name) == GL_TRUE; }

    std::unique_ptr<TestDocument> m_document;
    // Not owned here: it goes with the document's scene, unless a test has removed and deleted it
    // first.
    CalloutNode* m_callout = nullptr;
};

} // namespace

TEST_F(CalloutNodeGl, UploadsItsCpuCopiesIntoBuffersItKeeps)
{
    m_callout->SetRenderContext(Context(), false);
    const GLuint label = m_callout->GetLabelBuffer();
    const GLuint leader = m_callout->GetLeaderBuffer();
    ASSERT_NE(label, 0u);
    ASSERT_NE(leader, 0u);
    // Four vertices of five 4-byte floats are 80 bytes; the leader's six are 120.
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, label), 80);
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, leader), 120);
    EXPECT_EQ(ReadBufferAs<float>(GL_ARRAY_BUFFER, label, 0, 20),
              Interleaved(m_callout->GetLabelPositions(), m_callout->GetLabelTexCoords()));
    EXPECT_EQ(ReadBufferAs<float>(GL_ARRAY_BUFFER, leader, 0, 30),
              Interleaved(m_callout->GetLeaderPositions(), m_callout->GetLeaderTexCoords()));
    EXPECT_NE(m_callout->GetLabelTexture().GetGLTexture(), 0u);
    EXPECT_NE(m_callout->GetLeaderTexture().GetGLTexture(), 0u);

    // A changed offset moves the leader, so the same buffer names must now hold new values;
    // comparing names alone would miss an upload that was skipped.
    m_callout->GetOffsetParameter()->SetValueNoUndo(glm::vec2(-150.0f, 90.0f));
    m_callout->SetRenderContext(Context(), false);
    EXPECT_EQ(m_callout->GetLabelBuffer(), label);
    EXPECT_EQ(m_callout->GetLeaderBuffer(), leader);
    EXPECT_EQ(ReadBufferAs<float>(GL_ARRAY_BUFFER, leader, 0, 30),
              Interleaved(m_callout->GetLeaderPositions(), m_callout->GetLeaderTexCoords()));
}

TEST_F(CalloutNodeGl, DrawWithoutAProgramLeavesTheGlStateAlone)
{
    m_callout->SetRenderContext(Context(), false);
    // Switched off first, so that a Draw which went on without a program and turned culling on
    // would show. The callout has no program because the context was given no program cache.
    Gl()->glDisable(GL_CULL_FACE);
    m_callout->Draw(Gl());
    EXPECT_EQ(Gl()->glIsEnabled(GL_CULL_FACE), GL_FALSE);
}

TEST_F(CalloutNodeGl, ItsProgramsAreTheContextsCacheVariantsAndGoWithTheContext)
{
    // The variants need not compile for their pointers and masks to be checked.
    LogCapture log;
    m_callout->SetRenderContext(Context(), false);
    EXPECT_EQ(m_callout->GetLabelProgram(), nullptr) << "no cache";
    EXPECT_EQ(m_callout->GetLeaderProgram(), nullptr);

    // The programs of a context's cache; the cache cleared with that context, the next context's cache.
    const auto expectVariants = [this](RenderContext* context, MaterialProgramCache& cache) {
        // The first call picks the programs and the second must find the same ones: equal pointers
        // and a cache still of size 1 show that label and leader share one variant and that
        // nothing is built twice.
        m_callout->SetRenderContext(context, false);
        MaterialProgram* label = m_callout->GetLabelProgram();
        MaterialProgram* leader = m_callout->GetLeaderProgram();
        ASSERT_NE(label, nullptr);
        ASSERT_NE(leader, nullptr);
        // The sanitizer build reports a freed variant here.
        EXPECT_EQ(label->GetMask(), MakeSimpleProgramMask(true)) << "the text is a texture";
        EXPECT_EQ(leader->GetMask(), MakeSimpleProgramMask(true)) << "so is the leader line";
        EXPECT_EQ(cache.GetSize(), 1u);
        EXPECT_EQ(cache.GetProgram(context, label->GetMask()), label);
        m_callout->SetRenderContext(context, false);
        EXPECT_EQ(m_callout->GetLabelProgram(), label);
        EXPECT_EQ(cache.GetSize(), 1u);
    };
    {
        RenderContext old(QOpenGLContext::currentContext());
        const auto oldCache = std::make_shared<MaterialProgramCache>();
        old.SetMaterialProgramCache(oldCache);
        expectVariants(&old, *oldCache);
        // Clearing frees the variants while the callout still holds the pointers it took, so the
        // next call has to fetch from the new cache instead of looking into the old programs.
        oldCache->Clear();
    }
    const auto cache = std::make_shared<MaterialProgramCache>();
    Context()->SetMaterialProgramCache(cache);
    expectVariants(Context(), *cache);
}

TEST_F(CalloutNodeGl, ASimpleProgramDrawsTheLabelOverItsScreenRectangle)
{
    constexpr int Width = 256;
    constexpr int Height = 128;
    QOpenGLFramebufferObject target(Width, Height);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Width, Height);
    m_callout->GetOffsetParameter()->SetValueNoUndo(glm::vec2(0.0f));
    m_callout->SetTransform(glm::vec3(0.0f, 0.0f, -5.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    m_document->GetSceneImpl().GetRoot().UpdateWorldMatrices();
    m_callout->SetRenderContext(Context(), false);
    sRenderState view;
    view.projectionMatrix = glm::perspective(glm::radians(60.0f), float(Width) / Height, 0.1f, 100.0f);
    view.viewportSize = glm::vec2(Width, Height);
    ASSERT_TRUE(m_callout->UpdateScreenRect(view, view.projectionMatrix));
    const GLuint name = LinkSimpleProgram();
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    Gl()->glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    Gl()->glClear(GL_COLOR_BUFFER_BIT);

    // Bound before the attributes are set, because a vertex attribute pointer remembers the buffer
    // bound at that moment.
    Gl()->glBindBuffer(GL_ARRAY_BUFFER, m_callout->GetLabelBuffer());
    ASSERT_TRUE(program.BeginSimple(m_callout->GetScreenMatrix(), m_callout->GetLabelTexture().GetMaterialTexture(),
                                    glm::vec4(1.0f)));
    program.SetSimpleAttributes(20);
    Gl()->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    program.End();
    Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);

    GLint texture = -1;
    Gl()->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(texture, 0) << "End leaves no texture bound";
    // The rectangle in pixels, left and bottom on whole pixels.
    const sCalloutScreenRect& rect = m_callout->GetScreenRect();
    // From -1..1 to pixels: a centre of 0 with a half extent of 0.25 runs from 0.75 × 0.5 × 256 =
    // 96 to 1.25 × 0.5 × 256 = 160. Rounding takes up float error around the whole pixel.
    const int left = int(std::lround((rect.centre.x - rect.halfExtents.x + 1.0f) * 0.5f * Width));
    const int right = int(std::lround((rect.centre.x + rect.halfExtents.x + 1.0f) * 0.5f * Width));
    const int bottom = int(std::lround((rect.centre.y - rect.halfExtents.y + 1.0f) * 0.5f * Height));
    const int top = int(std::lround((rect.centre.y + rect.halfExtents.y + 1.0f) * 0.5f * Height));
    // Room for the probes below: at more than 20 pixels wide, left + 5 still lies to the left of
    // right - 6.
    ASSERT_GT(right - left, 20);
    ASSERT_GT(top - bottom, 10);
    const auto pixel = [this](int x, int y) {
        std::array<uint8_t, 4> value = {};
        Gl()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
        return value;
    };
    const std::array<uint8_t, 4> background = {0, 255, 0, 255};
    const int middleX = (left + right) / 2;
    const int middleY = (bottom + top) / 2;
    // Just outside each edge the clear colour stays; just inside, the plate (black at alpha 0.3) replaced it.
    EXPECT_EQ(pixel(left - 2, middleY), background);
    EXPECT_EQ(pixel(right + 1, middleY), background);
    EXPECT_EQ(pixel(middleX, bottom - 2), background);
    EXPECT_EQ(pixel(middleX, top + 1), background);
    for (const std::array<int, 2> inside : {std::array<int, 2>{left + 5, middleY}, {right - 6, middleY}}) {
        const std::array<uint8_t, 4> plate = pixel(inside[0], inside[1]);
        EXPECT_LE(plate[1], 10) << "x " << inside[0];
        // 0.3 × 255 = 76.5; the margin of 20 still tells the plate from the clear colour's alpha
        // of 255.
        EXPECT_NEAR(plate[3], 77, 20) << "x " << inside[0];
    }
    target.release();
}

TEST_F(CalloutNodeGl, DestroyingACalloutQueuesBothBuffers)
{
    m_callout->SetRenderContext(Context(), false);
    const GLuint label = m_callout->GetLabelBuffer();
    const GLuint leader = m_callout->GetLeaderBuffer();
    // Taken out of the tree first, so that the document does not later destroy the same node
    // again.
    m_document->GetSceneImpl().GetRoot().RemoveChild(m_callout, false);
    delete m_callout;
    EXPECT_TRUE(IsBuffer(label)) << "queued, not deleted off the GL thread";
    Context()->DeletePending();
    EXPECT_FALSE(IsBuffer(label));
    EXPECT_FALSE(IsBuffer(leader));
}

TEST_F(CalloutNodeGl, AnotherRenderersContextGetsBuffersOfItsOwn)
{
    // Both render contexts wrap the same GL context, so their buffer names share one name space
    // and can be compared and queried from either.
    auto other = std::make_unique<RenderContext>(QOpenGLContext::currentContext());
    m_callout->SetRenderContext(other.get(), false);
    const GLuint oldLabel = m_callout->GetLabelBuffer();
    const GLuint oldLeader = m_callout->GetLeaderBuffer();

    m_callout->SetRenderContext(Context(), false);
    EXPECT_NE(m_callout->GetLabelBuffer(), 0u);
    // The old buffers still exist, waiting in the other context's queue, so GL cannot have handed
    // their names out again.
    EXPECT_NE(m_callout->GetLabelBuffer(), oldLabel);
    EXPECT_NE(m_callout->GetLeaderBuffer(), oldLeader);
    other.reset();
    EXPECT_FALSE(IsBuffer(oldLabel)) << "queued on the other renderer's context";
    EXPECT_FALSE(IsBuffer(oldLeader));
}

TEST_F(CalloutNodeGl, ACalloutOutlivingItsContextTouchesNothing)
{
    auto gone = std::make_unique<RenderContext>(QOpenGLContext::currentContext());
    m_callout->SetRenderContext(gone.get(), false);
    const GLuint names[2] = {m_callout->GetLabelBuffer(), m_callout->GetLeaderBuffer()};
    // From here the callout holds names whose render context is gone; the drawing, detaching and
    // destruction below must each cope with that.
    gone.reset();

    m_callout->Draw(Gl());
    m_callout->SetRenderContext(nullptr, false);
    m_document.reset();
    // Empties the test's own queue, so names put there by mistake would be deleted and the check
    // below would fail.
    Context()->DeletePending();
    // Dropped, not queued anywhere: the test's context still holds them.
    EXPECT_TRUE(IsBuffer(names[0]));
    Gl()->glDeleteBuffers(2, names);
}
