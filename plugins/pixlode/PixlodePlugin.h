#pragma once

#include "IPlugin.h"

#include <memory>

class QPdfDocument;

// The root object of the picture formats plug-in: it owns the lifetime of the decoding libraries and registers the
// fifteen loader and saver classes with the object factory (at construction) and the image manager (at activation).
class PixlodePlugin : public IPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.mivo3.Pixlode" FILE "Pixlode.json")
    Q_INTERFACES(IPlugin)

public:
    PixlodePlugin();
    ~PixlodePlugin() override;

    void ActivateInContext(IApplicationContext* context) override;

private:
    // QtPdf keeps its library initialised while a document exists, so one empty document spans the plug-in's life.
    std::unique_ptr<QPdfDocument> m_pPdfLibrary;
};
