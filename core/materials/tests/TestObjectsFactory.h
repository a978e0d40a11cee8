#pragma once

#include "Exceptions.h"
#include "IObjectsFactory.h"

#include <QMetaType>
#include <QString>

// Makes objects from the class keys registered with RegisterClassKey, as the application's factory does.
class TestObjectsFactory : public IObjectsFactory
{
public:
    void* Create(const QString& typeKey) override
    {
        const int type = QMetaType::type(typeKey.toLower().toUtf8());
        if (type == QMetaType::UnknownType)
            throw FactoryException(typeKey);
        return QMetaType::create(type);
    }
};
