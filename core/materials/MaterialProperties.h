#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <glm/vec4.hpp>

class TextureColorParameterImpl;
class TextureScalarParameterImpl;

// How a model loader's property map (see IMaterialCreator.h) becomes one material layer: the slot maps of its
// texture-capable values. All values are set without undo; the material is being built and not yet shown.

// With "file": the colour becomes defaultColor and the texture takes the file with wraps "wrapS" / "wrapT"
// and the UV set named by "uvSet" in uvSets (0 for a name not listed, at most 3), every other setting at its
// standard value. Without: the colour from the "color" text, defaultColor when that does not read.
void ReadTextureColorFromProperties(TextureColorParameterImpl& parameter, const QVariantMap& slot,
                                    const QStringList& uvSets, const glm::vec4& defaultColor);
// With "file": the value becomes factor (the picture then scales it) and the texture takes the file with the
// standard settings, reading the channel "source" names ("r", "g", "b" or "a"; else red). Without: the value is
// "value" x factor.
void ReadTextureScalarFromProperties(TextureScalarParameterImpl& parameter, const QVariantMap& slot, float factor);
// "repeat" 0, "clamp" 1, "mirror" 2, compared exactly; 0 for any other text.
int WrapModeFromName(const QString& name);
