/*
 * Brings the picture formats up in two steps. Construction initialises FreeImage, creates the
 * QtPdf document and ties each class key to its loader or saver class; activation then walks one
 * static table and hands the same keys, with their MIME types and extensions, to the context's
 * image manager. The key text is all that links the two steps, so it must be spelled alike in the
 * table and in the constructor. Destruction lets the libraries go in the reverse order.
 */
#include "PixlodePlugin.h"

#include "RasterFormats.h"
#include "pdf/PdfLoaders.h"
#include "psd/FormatPSD_Loader.h"

#include "ClassKeys.h"
#include "IApplicationContext.h"
#include "IImageManager.h"

#include <FreeImage.h>
#include <QPdfDocument>

namespace {
// In the image manager's order, which is behaviour: loaders are tried in it, and the first saver of a MIME type wins.
struct sRegistration
{
    // The three texts are read with QString::fromLatin1 at activation, so they must stay within
    // Latin-1.
    const char* classKey;
    const char* mimeType;
    const char* description;
    QStringList extensions; // one for a saver
    bool isSaver;
    // Read for savers alone; a loader's row carries Byte merely to fill the field, even for HDR
    // and EXR.
    IImage::eDataType savedType;
};

const std::vector<sRegistration>& Registrations()
{
    // Built at the first call and kept, so the string lists are not constructed while the library
    // is being loaded, and a further activation reuses them.
    static const std::vector<sRegistration> registrations = {
        {"images.saving.bmp", "image/bmp", "BMP files", {"bmp"}, true, IImage::Byte},
        {"images.loading.bmp", "image/bmp", "BMP files", {"bmp"}, false, IImage::Byte},
        {"images.saving.png", "image/png", "PNG files", {"png"}, true, IImage::Byte},
        {"images.loading.png", "image/png", "PNG files", {"png"}, false, IImage::Byte},
        {"images.saving.jpg", "image/jpeg", "JPG files", {"jpg"}, true, IImage::Byte},
        {"images.loading.jpg", "image/jpeg", "JPG files", {"jpg", "jpeg"}, false, IImage::Byte},
        {"images.saving.tiff", "image/tiff", "TIFF files", {"tiff"}, true, IImage::Byte},
        {"images.loading.tiff", "image/tiff", "TIFF files", {"tif", "tiff"}, false, IImage::Byte},
        {"images.loading.pdf", "application/pdf", "PDF files", {"pdf"}, false, IImage::Byte},
        {"images.loading.ai", "application/illustrator", "Adobe Illustrator files", {"ai"}, false, IImage::Byte},
        {"images.loading.psd", "image/psd", "PSD files", {"psd"}, false, IImage::Byte},
        {"images.saving.hdr", "image/hdr", "HDR files", {"hdr"}, true, IImage::Float},
        {"images.loading.hdr", "image/hdr", "HDR files", {"hdr"}, false, IImage::Byte},
        {"images.saving.exr", "image/x-exr", "EXR files", {"exr"}, true, IImage::Float},
        {"images.loading.exr", "image/x-exr", "EXR files", {"exr"}, false, IImage::Byte},
    };
    return registrations;
}
} // namespace

PixlodePlugin::PixlodePlugin()
{
    // FreeImage counts its initialisations; TRUE keeps it to the formats built into the library.
    FreeImage_Initialise(TRUE);
    // The destructor does not run for an object whose constructor throws, so the FreeImage
    // initialisation counted above has to be given back here. The document needs no such care: as
    // a finished member it is destroyed during unwinding.
    try {
        m_pPdfLibrary = std::make_unique<QPdfDocument>();
        RegisterClassKey<FormatBMP_Loader>("images.loading.bmp");
        RegisterClassKey<FormatBMP_Saver>("images.saving.bmp");
        RegisterClassKey<FormatPNG_Loader>("images.loading.png");
        RegisterClassKey<FormatPNG_Saver>("images.saving.png");
        RegisterClassKey<FormatJPG_Loader>("images.loading.jpg");
        RegisterClassKey<FormatJPG_Saver>("images.saving.jpg");
        RegisterClassKey<FormatTIFF_Loader>("images.loading.tiff");
        RegisterClassKey<FormatTIFF_Saver>("images.saving.tiff");
        RegisterClassKey<FormatPDF_Loader>("images.loading.pdf");
        RegisterClassKey<FormatAI_Loader>("images.loading.ai");
        RegisterClassKey<FormatPSD_Loader>("images.loading.psd");
        RegisterClassKey<FormatHDR_Loader>("images.loading.hdr");
        RegisterClassKey<FormatHDR_Saver>("images.saving.hdr");
        RegisterClassKey<FormatEXR_Loader>("images.loading.exr");
        RegisterClassKey<FormatEXR_Saver>("images.saving.exr");
    } catch (...) {
        FreeImage_DeInitialise();
        throw;
    }
}

// The meta-type registrations stay: Qt has no way to take one back.
PixlodePlugin::~PixlodePlugin()
{
    // Members are destroyed only after the destructor's body, so without this reset the document
    // would still exist when FreeImage is shut down.
    m_pPdfLibrary.reset();
    FreeImage_DeInitialise();
}

void PixlodePlugin::ActivateInContext(IApplicationContext* context)
{
    IImageManager* manager = context->GetImageManager();
    for (const sRegistration& registration : Registrations()) {
        const QString classKey = QString::fromLatin1(registration.classKey);
        const QString mimeType = QString::fromLatin1(registration.mimeType);
        const QString description = QString::fromLatin1(registration.description);
        // A saver's row must list at least one extension, since first() on an empty list is not
        // allowed; a loader passes its whole list, such as jpg and jpeg.
        if (registration.isSaver)
            manager->RegisterSaver(classKey,
                                   {mimeType, description, registration.extensions.first(), registration.savedType});
        else
            manager->RegisterLoader(classKey, {mimeType, description, registration.extensions});
    }
}
