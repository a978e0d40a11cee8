#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

class IMaterial;
class IMaterialManager;

// A material a drop names, read in one call and created in another, so that the caller can open its undo macro
// between the two and a failed read leaves nothing to undo. GUI thread.
struct sDroppedMaterial
{
    enum eSource
    {
        NoMaterial,
        Link,     // key: a material name or GUID of the document's list
        Measured, // key: a measured index-of-refraction table's file name
        File,     // bytes: a material file's content
    };
    eSource source = NoMaterial;
    QString key;
    QByteArray bytes;

    // Nothing to create: no source, an empty link or empty bytes.
    bool IsEmpty() const;
};

// Larger files are refused before they are read; the material reader would refuse them after.
constexpr qint64 MaxDroppedMaterialBytes = 64 * 1024 * 1024;

// The prefix the materials panel drags its materials with, followed by the material's name.
extern const QString MaterialLinkPrefix;

// What a dropped URL names: a local file for "file://" (case-sensitive), anything else unchanged.
QString DroppedFileName(const QString& url);

// A link is taken as text without any file access; a measured table is named, not read. Any other file is read
// whole, unless it is larger than MaxDroppedMaterialBytes: then the error "Material file too large: %1" is logged
// and nothing is named; so is a file whose first element is not "material", with the error "Not a material file:
// %1". Read failures throw ReadAllFile's FileException.
sDroppedMaterial ReadDroppedMaterial(IMaterialManager& manager, const QString& url);

// Looks up the link, or adds the measured or read material at index, else at the end of the list (one undo command;
// the manager moves an index 0 to 1). Null when the drop is empty or the link names no material.
IMaterial* CreateDroppedMaterial(IMaterialManager& manager, const sDroppedMaterial& material,
                                 std::optional<size_t> index = std::nullopt);
