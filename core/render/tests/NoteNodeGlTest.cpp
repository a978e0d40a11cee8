/*
 * Follows a NoteNode's picture through its life with render contexts: uploaded when a context is
 * set, painted again when it is taken away, and placed on the screen when drawn. The fixture
 * creates the note inside a TestDocument, and the last test destroys a context before the note
 * that used it.
 */
#include "GlTest.h"

#include "render/RenderContext.h"
#include "scene/Scene.h"
#include "scene/annotations/ImagePlacement.h"
#include "scene/callouts/NoteNode.h"

#include "TestDocument.h"

#include "IVec2Parameter.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <memory>

namespace {

class NoteNodeGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        ASSERT_TRUE(TestApplicationContext());
        GlTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be checked
        // here before the document is built.
        if (IsSkipped())
            return;
        m_document = std::make_unique<TestDocument>();
        Scene& scene = m_document->GetSceneImpl();
        m_note = qobject_cast<NoteNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Note"), SceneElementNoteNode,
                                                                         true));
        // As the scene finishes a note: the style handled once.
        m_note->OnParameterChanged(154);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the document goes while the GL fixture is still up. A test may
        // have reset it already, which makes this a no-op.
        m_document.reset();
        GlTest::TearDown();
    }

    bool IsTexture(GLuint name) { return Gl()->glIsTexture(name) == GL_TRUE; }

    std::unique_ptr<TestDocument> m_document;
    // Not owned here; it points at the node created in m_document's scene and must not be used
    // after that is reset.
    NoteNode* m_note = nullptr;
};

} // namespace

TEST_F(NoteNodeGl, AContextUploadsThePictureAndNoContextPaintsItAgain)
{
    m_note->SetRenderContext(Context(), false);
    const GLuint name = m_note->GetTexture().GetGLTexture();
    EXPECT_NE(name, 0u);
    EXPECT_TRUE(IsTexture(name));

    // Kept only to compare addresses: a different image of the same content size shows that the
    // note was painted again.
    const IImage* before = m_note->GetTexture().GetSourceImage().get();
    const glm::vec2 size = m_note->GetContentSize();
    m_note->SetRenderContext(nullptr, false);
    EXPECT_NE(m_note->GetTexture().GetSourceImage().get(), before);
    EXPECT_EQ(m_note->GetContentSize(), size);
}

TEST_F(NoteNodeGl, DrawingPlacesTheNoteInTheContextsViewportOnceItHasAGlTexture)
{
    Context()->SetViewportSize(800, 600);
    static_cast<INoteNode*>(m_note)->GetPositionParameter()->SetValueNoUndo(glm::vec2(10.0f, 80.0f));
    m_note->Draw(Context(), 1.5f);
    EXPECT_EQ(m_note->GetScreenMatrix(), glm::mat4(1.0f)) << "no GL texture yet";

    m_note->SetRenderContext(Context(), false);
    m_note->Draw(Context(), 1.5f);
    // PlaceNote gets the same viewport, scale, position and content size as the note, so the
    // matrices can be compared exactly.
    glm::mat4 expected(1.0f);
    ASSERT_TRUE(PlaceNote(glm::vec2(800.0f, 600.0f), 1.5f, glm::vec2(10.0f, 80.0f), m_note->GetContentSize(),
                          expected));
    EXPECT_EQ(m_note->GetScreenMatrix(), expected);

    // A viewport without width can't hold a placement: the update reports false and leaves the
    // last matrix in place.
    Context()->SetViewportSize(0, 600);
    EXPECT_FALSE(m_note->UpdateScreenRect(Context(), 1.5f));
    EXPECT_EQ(m_note->GetScreenMatrix(), expected) << "kept";
}

TEST_F(NoteNodeGl, ANoteOutlivingItsContextTouchesNothing)
{
    // A second RenderContext on the same GL context, so the texture name stays valid for queries
    // after this object is gone.
    auto gone = std::make_unique<RenderContext>(QOpenGLContext::currentContext());
    m_note->SetRenderContext(gone.get(), false);
    const GLuint name = m_note->GetTexture().GetGLTexture();
    ASSERT_NE(name, 0u);
    gone.reset();

    // Destroys the note after its context. If it had queued the name on the test's context,
    // DeletePending would delete the texture.
    m_document.reset();
    Context()->DeletePending();
    // Dropped, not queued anywhere: the test's context still holds it.
    EXPECT_TRUE(IsTexture(name));
    // Nothing else deletes this texture any more, so the test does.
    Gl()->glDeleteTextures(1, &name);
}
