/*
 * Gives texture tests a shared image manager with the test codecs, and makes small one-colour
 * pictures in memory or on disk.
 */
#include "TextureTestSupport.h"

#include "TestDocument.h"
#include "TestImageCodecs.h"

#include "IApplicationContext.h"
#include "IImageManager.h"

#include <QImage>

IImageManager* TestImageManager()
{
    // Set on the first call and kept for the whole program, which stops the codecs being
    // registered twice. A null result is kept as well, so the application context must exist
    // before the first call.
    static IImageManager* const images = []() -> IImageManager* {
        IApplicationContext* context = TestApplicationContext();
        IImageManager* manager = context ? context->GetImageManager() : nullptr;
        if (manager)
            RegisterTestImageCodecs(*manager);
        return manager;
    }();
    return images;
}

// Needs a working TestImageManager, since its result is used without a null check.
std::shared_ptr<IImage> FilledPicture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                      const glm::vec4& colour)
{
    std::shared_ptr<IImage> picture = TestImageManager()->CreateImage(width, height, format, type);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y, colour);
    }
    return picture;
}

QString WritePng(const QString& path, int width, int height)
{
    // Has no alpha channel, so the file is opaque.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    image.save(path, "PNG");
    return path;
}
