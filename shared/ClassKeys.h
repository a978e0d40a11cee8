#pragma once

#include <QByteArray>
#include <QMetaType>

#include <new>

// Registers T in Qt's process-wide meta-type registry under its class key ("models.loading.mivoScene",
// "images.saving.png"), lower-cased, so IObjectsFactory::Create can make one from the key in any library of
// the process. Class-key objects are never copied: asked for a copy, the constructor builds nothing.
// Returns the meta-type id (the existing one when the key is registered already).
template <typename T>
int RegisterClassKey(const char* classKey)
{
    return QMetaType::registerNormalizedType(
        QByteArray(classKey).toLower(), [](void* object) { static_cast<T*>(object)->~T(); },
        [](void* where, const void* copy) -> void* { return copy ? nullptr : new (where) T(); }, int(sizeof(T)),
        QMetaType::NeedsConstruction | QMetaType::NeedsDestruction, nullptr);
}
