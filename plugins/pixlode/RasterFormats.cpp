#include "RasterFormats.h"

#include "Signatures.h"

#include "Exceptions.h"

bool FormatBMP_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsBmp(data);
}

std::shared_ptr<IImage> FormatBMP_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

QByteArray FormatBMP_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatPNG_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPng(data);
}

std::shared_ptr<IImage> FormatPNG_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

QByteArray FormatPNG_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatJPG_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsJpeg(data);
}

std::shared_ptr<IImage> FormatJPG_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

QByteArray FormatJPG_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatTIFF_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsTiff(data);
}

std::shared_ptr<IImage> FormatTIFF_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

QByteArray FormatTIFF_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatHDR_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsHdr(data);
}

std::shared_ptr<IImage> FormatHDR_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

QByteArray FormatHDR_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

bool FormatEXR_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsExr(data);
}

std::shared_ptr<IImage> FormatEXR_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}

QByteArray FormatEXR_Saver::Save(std::shared_ptr<IImage>, IImageManager*, int)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}
