/*
 * Swaps a texture between two full snapshots of its settings for undo and redo. The constructor
 * takes the first snapshot, CaptureAfter the second once the texture has changed, and both undo
 * and redo go through Apply, which writes one snapshot back whole. Since QUndoStack::push calls
 * redo at once, CaptureAfter has to run before the push, or the push would put the old settings
 * back.
 */
#include "materials/textures/TextureLoadCommand.h"

#include "materials/textures/TextureImpl.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/parameters/SetParameterCommand.h"

// m_after copies m_before, which works because m_before is declared first in the class. Until
// CaptureAfter runs, undo and redo therefore apply the same settings.
TextureLoadCommand::TextureLoadCommand(TextureImpl* texture)
    : m_pTexture(texture), m_before(Capture(*texture)), m_after(m_before)
{
}

void TextureLoadCommand::CaptureAfter()
{
    m_after = Capture(*m_pTexture);
}

void TextureLoadCommand::undo()
{
    Apply(m_before);
}

void TextureLoadCommand::redo()
{
    Apply(m_after);
}

sTextureValues TextureLoadCommand::Capture(const TextureImpl& texture)
{
    // The getters of ITexture are not const; reading changes nothing.
    TextureImpl& source = const_cast<TextureImpl&>(texture);
    sTextureValues values;
    values.enabled = source.GetEnabledParameter()->GetValue();
    values.fileName = source.GetFileNameParameter()->GetValue();
    values.crop = glm::vec4(source.GetCropLeftParameter()->GetValue(), source.GetCropTopParameter()->GetValue(),
                            source.GetCropRightParameter()->GetValue(), source.GetCropBottomParameter()->GetValue());
    values.mapping = source.GetMappingParameter()->GetValue();
    values.repeat = source.GetRepeatParameter()->GetValue();
    values.offset = source.GetOffsetParameter()->GetValue();
    values.rotation = source.GetRotationParameter()->GetValue();
    values.invert = source.GetInvertParameter()->GetValue();
    values.wrapX = source.GetWrapXParameter()->GetValue();
    values.wrapY = source.GetWrapYParameter()->GetValue();
    values.brightness = source.GetBrightnessParameter()->GetValue();
    values.contrast = source.GetContrastParameter()->GetValue();
    values.gamma = source.GetGammaParameter()->GetValue();
    values.channel = source.GetChannelParameter()->GetValue();
    values.normalMap = source.GetNormalMapParameter()->GetValue();
    values.filtering = source.GetFilteringParameter()->GetValue();
    return values;
}

void TextureLoadCommand::Apply(const sTextureValues& values)
{
    // The guard lives to the end of the function, so the owner is notified while the lock is still
    // held.
    SceneLockGuard lock(SceneOfOwner(m_pTexture), SceneModificationImages);
    // The argument order differs from the field order of sTextureValues: the wraps come before the
    // mapping and the channel goes last. Several neighbours share a type, so a swapped pair would
    // still compile.
    m_pTexture->SetValues(values.enabled, values.fileName, values.crop, values.wrapX, values.wrapY, values.mapping,
                          values.repeat, values.offset, values.rotation, values.invert, values.brightness,
                          values.contrast, values.gamma, values.normalMap, values.filtering, values.channel);
    m_pTexture->NotifyOwner();
}
