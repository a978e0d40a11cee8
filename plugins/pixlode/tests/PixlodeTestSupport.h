#pragma once

#include "materials/ImageManager.h"

#include "RecordingLog.h"
#include "TestObjectsFactory.h"

#include <QByteArray>
#include <memory>

class PixlodePlugin;

// A real image manager (no file watching) with the plug-in's loaders and savers registered, as the application
// has them after its plug-ins start. One plug-in root serves the whole test program.
class PixlodeTest : public ::testing::Test
{
protected:
    PixlodeTest();

    // The class key's object, made by the factory as the manager makes it.
    template <typename T>
    std::unique_ptr<T> Make(const QString& classKey)
    {
        return std::unique_ptr<T>(qobject_cast<T*>(static_cast<QObject*>(m_factory.Create(classKey))));
    }

    TestObjectsFactory m_factory;
    RecordingLog m_log;
    ImageManager m_manager{&m_factory, &m_log, false};
};

// Starts the plug-in root once per test program and activates it for the manager.
void RegisterPixlode(IImageManager* manager);

// Counts, while it lives, the raster loads that passed every check and went on to decode their pixels, and those
// that passed the checks of the header's bytes and went on to let FreeImage read the header.
class PixelDecodingCounter
{
public:
    PixelDecodingCounter();
    ~PixelDecodingCounter();
    PixelDecodingCounter(const PixelDecodingCounter&) = delete;
    PixelDecodingCounter& operator=(const PixelDecodingCounter&) = delete;

    int Count() const;
    int HeaderCount() const;
};
