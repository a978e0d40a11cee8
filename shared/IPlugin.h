#pragma once

#include "SharedGlobal.h"

#include <QObject>

class IApplicationContext;

// The root object of a plug-in file; a root object that does not answer the interface id is not used. The plug-in
// manager keeps the root objects until it is destroyed.
class SHARED_EXPORT IPlugin : public QObject
{
    Q_OBJECT

public:
    ~IPlugin() override;

    // Called once per plug-in on the GUI thread, in load order, after all plug-ins are loaded. The plug-in registers
    // its services through the context (the image plug-in its picture readers and writers with the image manager).
    virtual void ActivateInContext(IApplicationContext* context) = 0;

protected:
    // Only a plug-in's own root class is made.
    IPlugin();
};

Q_DECLARE_INTERFACE(IPlugin, "com.mivo3.IPlugin")
