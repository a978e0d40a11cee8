#pragma once

#include <QImage>
#include <QString>

#include <vector>

// The library's textures, drawn from constants and integer hashes alone: the same pixels on every run.
struct sProceduralTexture
{
    QString path;   // below "Library/Textures/", with its suffix ("png" or "jpg") naming the format
    QImage picture; // TextureSize x TextureSize, opaque
};

constexpr int TextureSize = 1024;
constexpr int TextureJpegQuality = 90;

// "Patterns/Checker.png", "Patterns/Stripes.png", "Noise/Value Noise.png", "Wood/Planks.jpg", "Stone/Tiles.jpg" and
// "Fabric/Weave.jpg".
std::vector<sProceduralTexture> MakeProceduralTextures();
