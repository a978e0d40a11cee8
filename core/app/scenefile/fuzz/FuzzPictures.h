#pragma once

#include <QString>

class IImageManager;

// The picture files the Core targets' seeds name: one in each format the picture plug-in writes, a PDF page, and an
// archive holding two of them. Each target writes them beside its input, so that a document's textures are decoded
// there as the program decodes them; the seeds name them relative to their document.
namespace FuzzPictures {

inline constexpr char Png[] = "pictures/wood.png";
inline constexpr char Jpeg[] = "pictures/sky.jpg";
inline constexpr char Tiff[] = "pictures/bump.tiff";
inline constexpr char Bmp[] = "pictures/logo.bmp";
inline constexpr char Hdr[] = "pictures/glow.hdr";
inline constexpr char Exr[] = "pictures/glow.exr";
inline constexpr char Pdf[] = "pictures/label.pdf";
// Entries of the archive: the JPEG stored, the PNG deflated.
inline constexpr char ArchivedJpeg[] = "pictures.zip[maps/rough.jpg]";
inline constexpr char ArchivedPng[] = "pictures.zip[maps/wood.png]";

// Writes every file into the folder with the plug-in's encoders; aborts when it cannot.
void Write(IImageManager& images, const QString& folder);

} // namespace FuzzPictures
