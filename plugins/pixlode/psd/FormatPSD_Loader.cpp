#include "FormatPSD_Loader.h"

#include "Signatures.h"

#include "Exceptions.h"

bool FormatPSD_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPsd(data);
}

std::shared_ptr<IImage> FormatPSD_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}
