/*
 * Provides the base fixture for tests that build web descriptions from a scene. The fixture owns a
 * document, an image manager that records and forwards to the application's one, and a session
 * over both that is created on demand. A test sets up the scene, calls Session inside Locked to
 * run an export step, then reads the recorded sizes. By arming the image manager, it can also make
 * the export fail at a chosen picture.
 */
#pragma once

#include "export/web/WebExportSession.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneInternalModification.h"

#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IImage.h"
#include "IImageManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

// The application's image manager, recording the sizes of the pictures made and resized, and failing on a chosen
// call that makes a picture (CreateImage or CreateImageFromData, counted together from 1).
class RecordingImageManager : public IImageManager
{
public:
    // Keeps only a reference, so the wrapped manager must outlive this one.
    explicit RecordingImageManager(IImageManager& images) : m_images(images) {}

    struct sMade
    {
        int width;
        int height;
        bool fromData;
    };
    // Holds the requested sizes, noted before the call is forwarded, so a call that then fails is
    // counted too. Clearing the list restarts the count that failOnCall refers to.
    std::vector<sMade> made;
    // Resizes are kept apart: they neither count towards failOnCall nor appear in CountMade, and
    // their fromData is always false.
    std::vector<sMade> resized;
    // With 0 nothing fails, because the count is at least 1 when it is compared.
    int failOnCall = 0;
    // Expected to throw. If it returns, the picture is made as usual.
    std::function<void()> fail;

    int CountMade(int width, int height, bool fromData) const
    {
        int count = 0;
        // Each comparison adds 0 or 1. A picture made from data does not match a request for an
        // empty one of the same size.
        for (const sMade& picture : made)
            count += picture.width == width && picture.height == height && picture.fromData == fromData;
        return count;
    }

    void RegisterSaver(const QString& classKey, const sImageSaverInfo& info) override
    {
        m_images.RegisterSaver(classKey, info);
    }
    void RegisterLoader(const QString& classKey, const sImageLoaderInfo& info) override
    {
        m_images.RegisterLoader(classKey, info);
    }
    QList<sImageSaverInfo> GetSaverInfos() override { return m_images.GetSaverInfos(); }
    QList<sImageLoaderInfo> GetLoaderInfos() override { return m_images.GetLoaderInfos(); }
    std::shared_ptr<IImageSaver> CreateImageSaver(const QString& mimeType) override
    {
        return m_images.CreateImageSaver(mimeType);
    }
    std::shared_ptr<IImage> CreateImage(int width, int height, IImage::eFormat format, IImage::eDataType type) override
    {
        // Comes before the forwarding, so a failure thrown here leaves no picture behind.
        Made(width, height, false);
        return m_images.CreateImage(width, height, format, type);
    }
    std::shared_ptr<IImage> CreateImageFromData(int width, int height, const void* pixels, IImage::eFormat format,
                                                IImage::eDataType type) override
    {
        Made(width, height, true);
        return m_images.CreateImageFromData(width, height, pixels, format, type);
    }
    bool IsSupportedImageFile(const QString& path) override { return m_images.IsSupportedImageFile(path); }
    std::shared_ptr<IImage> LoadImageFromMemory(const QByteArray& data, bool placeholderOnError, int maxSide) override
    {
        return m_images.LoadImageFromMemory(data, placeholderOnError, maxSide);
    }
    std::shared_ptr<IImage> GetImage(const QString& path, bool placeholderOnError) override
    {
        return m_images.GetImage(path, placeholderOnError);
    }
    std::shared_ptr<IImage> GetImageOrThrow(const QString& path) override { return m_images.GetImageOrThrow(path); }
    QString GetImageDataUrl(const QString& path, int maxSize, int minSize) override
    {
        return m_images.GetImageDataUrl(path, maxSize, minSize);
    }
    void ConvertImage(IImage* destination, const IImage* source, eAlphaProcessing alpha) const override
    {
        m_images.ConvertImage(destination, source, alpha);
    }
    std::shared_ptr<IImage> ConvertImage(std::shared_ptr<IImage> image, IImage::eFormat format,
                                         IImage::eDataType type) override
    {
        return m_images.ConvertImage(std::move(image), format, type);
    }
    std::shared_ptr<IImage> ResizeImage(std::shared_ptr<IImage> source, int width, int height, IImage::eFormat format,
                                        IImage::eDataType type, eResizeFilter filter) override
    {
        // Pictures that the wrapped manager makes for itself while resizing do not pass through
        // this class and are not recorded.
        resized.push_back({width, height, false});
        return m_images.ResizeImage(std::move(source), width, height, format, type, filter);
    }
    QImage ConvertToQImage(std::shared_ptr<IImage> image) override
    {
        return m_images.ConvertToQImage(std::move(image));
    }
    std::shared_ptr<IImage> CreateImageFromQImage(const QImage& image, IImage::eFormat format,
                                                  IImage::eDataType type) override
    {
        return m_images.CreateImageFromQImage(image, format, type);
    }
    void ReloadAllImages() override { m_images.ReloadAllImages(); }

private:
    void Made(int width, int height, bool fromData)
    {
        made.push_back({width, height, fromData});
        // The current call is already in the list: with failOnCall 3, the third picture fails and
        // the fourth succeeds again.
        if (fail && int(made.size()) == failOnCall)
            fail();
    }

    IImageManager& m_images;
};

// A document, a session over it with the recording image manager, and the export's read-only hold while a test
// builds the description, as the driver takes it.
class WebSceneFixture : public ::testing::Test
{
protected:
    WebSceneFixture() : m_images(*TestApplicationContext()->GetImageManager()) {}

    Scene& GetScene() { return m_document.GetSceneImpl(); }

    // Made on first use, after the test has set the scene up.
    WebExportSession& Session()
    {
        // The session is kept for the whole test. Resetting m_pSession gives a new one on the next
        // call, and whatever was set on the old session, such as stageProgress, has to be set
        // again.
        if (!m_pSession)
            m_pSession =
                std::make_unique<WebExportSession>(GetScene(), m_images, sExportOptions(), sWebTextureSavers{});
        return *m_pSession;
    }

    // Runs the step inside the export's hold.
    template <typename Step>
    void Locked(Step step)
    {
        GetScene().LockScene(SceneModificationReadOnly);
        try {
            step();
        } catch (...) {
            // Releases the hold on the failure path as well, then passes the exception on so that
            // a test can expect it.
            GetScene().UnlockScene(SceneModificationReadOnly);
            throw;
        }
        GetScene().UnlockScene(SceneModificationReadOnly);
    }

    // A picture of one colour.
    std::shared_ptr<IImage> Picture(int width, int height, IImage::eDataType type = IImage::Byte)
    {
        // Uses the application's manager directly, so pictures that a test prepares do not show up
        // in the recorded lists or shift failOnCall.
        std::shared_ptr<IImage> picture =
            TestApplicationContext()->GetImageManager()->CreateImage(width, height, IImage::RGB, type);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture->SetPixel(x, y, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
        return picture;
    }

    // The order matters: the session is given the scene and the image manager, so it is declared
    // last and destroyed first.
    TestDocument m_document;
    RecordingImageManager m_images;
    std::unique_ptr<WebExportSession> m_pSession;
};
