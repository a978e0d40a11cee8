/*
 * Reads a texture's file name and replaces it from a rename map.
 */
#include "materials/textures/TextureFileNames.h"

#include "IFileNameParameter.h"
#include "ITexture.h"

QString GetTextureFileName(const ITexture* texture)
{
    // The getters of ITexture are not const; reading changes nothing.
    return texture ? const_cast<ITexture*>(texture)->GetFileNameParameter()->GetValue() : QString();
}

void UpdateTextureFileName(const QMap<QString, QString>& renames, ITexture* texture)
{
    if (!texture)
        return;
    // Matches the stored name exactly and follows one step: with a to b and b to c, a texture on a
    // becomes b.
    const auto renamed = renames.constFind(GetTextureFileName(texture));
    if (renamed != renames.constEnd())
        texture->GetFileNameParameter()->SetValue(*renamed);
}
