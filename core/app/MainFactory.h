#pragma once

#include "IObjectsFactory.h"

// Makes class-key objects from the keys that RegisterClassKey (ClassKeys.h) put in Qt's meta-type registry.
// No state. See IObjectsFactory.h.
class MainFactory : public IObjectsFactory
{
public:
    MainFactory();
    ~MainFactory() override;

    // Qt's own types are refused like unknown keys: they are not QObjects, and callers cast the result as one.
    void* Create(const QString& typeKey) override;
};
