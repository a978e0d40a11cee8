#pragma once

#include <QMap>
#include <QString>

class ITexture;

// The texture's picture file as stored (short resource form); empty for a null texture.
QString GetTextureFileName(const ITexture* texture);
// When the texture's file is a key of renames, sets the mapped name through the undoable setter; nothing for a
// null texture or a file not listed. Scenes, layers and nodes call it for every texture when files are renamed.
void UpdateTextureFileName(const QMap<QString, QString>& renames, ITexture* texture);
