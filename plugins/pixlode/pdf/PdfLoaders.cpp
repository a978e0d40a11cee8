#include "PdfLoaders.h"

#include "Signatures.h"

#include "Exceptions.h"

bool BasePDFAI_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPdf(data);
}

std::shared_ptr<IImage> BasePDFAI_Loader::Load(const QByteArray&, IImageManager*)
{
    throw ImageFormatException(QStringLiteral("Not available yet"));
}
