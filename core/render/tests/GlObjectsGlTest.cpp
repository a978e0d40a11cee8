/*
 * Checks when the GL names held by GlBuffer and GlTexture are deleted: at once, from the queue of
 * the render context they were made under, or not at all once that context is gone. Several render
 * contexts are laid over the one current GL context, so a name can be looked up whichever of them
 * made it and only the queues differ. Asking before and after DeletePending tells a queued name
 * from a deleted one.
 */
#include "GlTest.h"

#include "render/AdoptedRenderContext.h"
#include "render/GlBuffer.h"
#include "render/GlTexture.h"
#include "render/RenderContext.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <memory>
#include <vector>

namespace {

class GlObjectsGl : public GlTest
{
protected:
    // False too for a name that was generated but never bound, so a buffer has to be written
    // before it is asked for.
    bool IsBuffer(GLuint name) const { return Gl()->glIsBuffer(name) == GL_TRUE; }
    bool IsTexture(GLuint name) const { return Gl()->glIsTexture(name) == GL_TRUE; }

    // A name is a texture once bound.
    void CreateTexture(GlTexture& texture, RenderContext* context) const
    {
        texture.Create(context);
        Gl()->glBindTexture(GL_TEXTURE_2D, texture.GetName());
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
    }

    // Has a queue of its own but shares the fixture's GL context, so nothing has to be made
    // current to switch between them.
    static std::unique_ptr<RenderContext> OtherContext()
    {
        return std::make_unique<RenderContext>(QOpenGLContext::currentContext());
    }
};

} // namespace

TEST_F(GlObjectsGl, ABufferIsSizedByItsFirstWriteAndKeepsItsName)
{
    GlBuffer buffer;
    const std::vector<float> first = {1, 2, 3, 4};
    buffer.WriteVertices(Context(), first.data(), first.size() * sizeof(float));
    const GLuint name = buffer.GetName();
    ASSERT_TRUE(IsBuffer(name));
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, name), 16);

    const std::vector<float> second = {5, 6};
    // Writes 8 bytes into a store of 16: the first two floats change, and 3 and 4 remain from the
    // first write. A new allocation would show a size of 8.
    buffer.WriteVertices(Context(), second.data(), second.size() * sizeof(float));
    EXPECT_EQ(buffer.GetName(), name);
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, name), 16);
    EXPECT_EQ(ReadBufferAs<float>(GL_ARRAY_BUFFER, name, 0, 4), (std::vector<float>{5, 6, 3, 4}));
    GLint bound = -1;
    Gl()->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// Released names, by a call or by the destructor, wait on the queue of the context they were made under.
TEST_F(GlObjectsGl, ReleasedNamesGoToTheQueueTheyWereMadeUnder)
{
    const std::unique_ptr<RenderContext> maker = OtherContext();
    GLuint buffer = 0;
    GLuint texture = 0;
    {
        // The buffer is given up by its destructor at the end of this block and the texture by
        // Release, so both ways are covered. The names are copied out before.
        GlBuffer vertices;
        const float value = 1.0f;
        vertices.WriteVertices(maker.get(), &value, sizeof(value));
        buffer = vertices.GetName();
        GlTexture picture;
        CreateTexture(picture, maker.get());
        texture = picture.GetName();
        picture.Release();
        EXPECT_EQ(picture.GetName(), 0u);
    }
    // Running the fixture's queue must leave both names alone, as they wait on the maker's.
    Context()->DeletePending();
    EXPECT_TRUE(IsBuffer(buffer));
    EXPECT_TRUE(IsTexture(texture));
    maker->DeletePending();
    EXPECT_FALSE(IsBuffer(buffer));
    EXPECT_FALSE(IsTexture(texture));
}

TEST_F(GlObjectsGl, NamesOutlivingTheirContextAreDropped)
{
    std::unique_ptr<RenderContext> gone = OtherContext();
    auto buffer = std::make_unique<GlBuffer>();
    const float value = 1.0f;
    buffer->WriteVertices(gone.get(), &value, sizeof(value));
    GlTexture texture;
    CreateTexture(texture, gone.get());
    const GLuint names[2] = {buffer->GetName(), texture.GetName()};
    // Only the render context dies. The GL context stays current, so the names remain valid and
    // can still be looked up.
    gone.reset();

    // The address sanitizer build checks that nothing is queued on the dead queue.
    buffer.reset();
    texture.Release();
    Context()->DeletePending();
    EXPECT_TRUE(IsBuffer(names[0]));
    EXPECT_TRUE(IsTexture(names[1]));
    // Nothing holds these names any more, so the test deletes them itself.
    Gl()->glDeleteBuffers(1, &names[0]);
    Gl()->glDeleteTextures(1, &names[1]);
}

TEST_F(GlObjectsGl, ATextureDeletedOnTheGlThreadIsGoneAtOnce)
{
    GlTexture texture;
    CreateTexture(texture, Context());
    const GLuint first = texture.GetName();
    CreateTexture(texture, Context());
    EXPECT_TRUE(IsTexture(first)) << "a new name queues the old one";
    const GLuint second = texture.GetName();
    // Delete goes straight to GL, so the second name is gone before any queue is run, while the
    // first waits for DeletePending.
    texture.Delete(Context());
    EXPECT_EQ(texture.GetName(), 0u);
    EXPECT_FALSE(IsTexture(second));
    Context()->DeletePending();
    EXPECT_FALSE(IsTexture(first));
}

TEST_F(GlObjectsGl, AdoptingTellsWhenTheContextChanges)
{
    AdoptedRenderContext adopted;
    EXPECT_TRUE(adopted.IsGone());
    // True tells that the context differs from the one adopted last; adopting the same one again
    // gives false.
    EXPECT_TRUE(adopted.Adopt(Context()));
    EXPECT_FALSE(adopted.Adopt(Context()));
    EXPECT_FALSE(adopted.IsGone());

    std::unique_ptr<RenderContext> other = OtherContext();
    EXPECT_TRUE(adopted.Adopt(other.get()));
    EXPECT_FALSE(adopted.Adopt(other.get()));
    other.reset();
    EXPECT_TRUE(adopted.IsGone());
    // Counts as a change although this context was adopted earlier, because another one came in
    // between.
    EXPECT_TRUE(adopted.Adopt(Context()));
}
