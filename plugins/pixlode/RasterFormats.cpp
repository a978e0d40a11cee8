#include "RasterFormats.h"

#include "Signatures.h"

#include "Exceptions.h"

bool FormatBMP_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsBmp(data);
}

std::shared_ptr<IImage> FormatBMP_Loader::Load(const QByteArray& data, IImageManager* manager)
{
    return DoLoad(FIF_BMP, BMP_DEFAULT, data, manager);
}

QByteArray FormatBMP_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatPNG_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPng(data);
}

std::shared_ptr<IImage> FormatPNG_Loader::Load(const QByteArray& data, IImageManager* manager)
{
    return DoLoad(FIF_PNG, PNG_DEFAULT, data, manager);
}

QByteArray FormatPNG_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatJPG_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsJpeg(data);
}

// CMYK arrives unconverted, for the press profile to convert.
std::shared_ptr<IImage> FormatJPG_Loader::Load(const QByteArray& data, IImageManager* manager)
{
    return DoLoad(FIF_JPEG, JPEG_ACCURATE | JPEG_CMYK, data, manager);
}

QByteArray FormatJPG_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatTIFF_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsTiff(data);
}

std::shared_ptr<IImage> FormatTIFF_Loader::Load(const QByteArray& data, IImageManager* manager)
{
    return DoLoad(FIF_TIFF, TIFF_CMYK, data, manager);
}

QByteArray FormatTIFF_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatHDR_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsHdr(data);
}

std::shared_ptr<IImage> FormatHDR_Loader::Load(const QByteArray& data, IImageManager* manager)
{
    return DoLoadFloat(FIF_HDR, data, manager);
}

QByteArray FormatHDR_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatEXR_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsExr(data);
}

std::shared_ptr<IImage> FormatEXR_Loader::Load(const QByteArray& data, IImageManager* manager)
{
    return DoLoadFloat(FIF_EXR, data, manager);
}

QByteArray FormatEXR_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}
