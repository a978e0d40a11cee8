#pragma once

#include "materials/ImageManager.h"

#include "ILog.h"
#include "IObjectsFactory.h"

// The image manager of the picture benchmarks: real, with a silent log, not watching files and making no decoders or
// encoders (nothing here loads or saves through it by class key). Made on first use, for the whole program.
inline ImageManager& BenchImageManager()
{
    class SilentLog : public ILog
    {
    public:
        void WriteInformation(const QString&) override {}
        void WriteWarning(const QString&) override {}
        void WriteError(const QString&) override {}
    };
    class NoObjectsFactory : public IObjectsFactory
    {
    public:
        void* Create(const QString&) override { return nullptr; }
    };
    static SilentLog log;
    static NoObjectsFactory factory;
    static ImageManager manager(&factory, &log, false);
    return manager;
}
