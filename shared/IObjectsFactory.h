#pragma once

#include <QString>

// Makes objects from class keys ("models.loading.mivoScene", "images.loading.png") through Qt's meta-type registry;
// owned by the application. Keys are registered and looked up lower-cased, so case does not matter. Any thread.
class IObjectsFactory
{
public:
    virtual ~IObjectsFactory() = default;

    // A new object of the class registered under the key. Every such class has QObject as its first base, so the
    // result is the object's QObject: the caller casts it to the interface it needs (qobject_cast through the
    // interface's meta-object or id) and owns it.
    // A key that is not registered throws FactoryException with the key as passed.
    virtual void* Create(const QString& typeKey) = 0;
};
