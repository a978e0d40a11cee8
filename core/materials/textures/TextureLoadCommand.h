#pragma once

#include <QString>
#include <QUndoCommand>

#include <glm/glm.hpp>

class TextureImpl;

// Every setting of a texture, as SetValues takes them.
struct sTextureValues
{
    bool enabled = true;
    QString fileName;
    glm::vec4 crop = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f); // left, top, right, bottom
    int mapping = 0;
    glm::vec2 repeat = glm::vec2(1.0f);
    glm::vec2 offset = glm::vec2(0.0f);
    float rotation = 0.0f;
    bool invert = false;
    int wrapX = 0;
    int wrapY = 0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float gamma = 1.0f;
    int channel = 0;
    bool normalMap = false;
    int filtering = 1;
};

// A texture read whole from a pasted document: redo applies the settings after the paste, undo those before, each
// under the document's image lock (none outside a document), then tells the texture's owner. No text, no merging.
// Built before the texture changes; the texture must outlive it (its owner clears the undo stack first).
class TextureLoadCommand : public QUndoCommand
{
public:
    // Records the texture's settings as those before.
    explicit TextureLoadCommand(TextureImpl* texture);
    // Records the texture's settings as those after.
    void CaptureAfter();

    void undo() override;
    void redo() override;

    static sTextureValues Capture(const TextureImpl& texture);

private:
    void Apply(const sTextureValues& values);

    TextureImpl* m_pTexture;
    sTextureValues m_before;
    sTextureValues m_after;
};
