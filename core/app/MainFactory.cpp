/*
 * Turns a type key into a new object through Qt's meta-type registry; a key it can't create from
 * throws FactoryException.
 */
#include "app/MainFactory.h"

#include "Exceptions.h"

#include <QMetaType>

MainFactory::MainFactory() = default;

MainFactory::~MainFactory() = default;

void* MainFactory::Create(const QString& typeKey)
{
    const int type = QMetaType::type(typeKey.toLower().toUtf8());
    if (type >= QMetaType::User) {
        if (void* object = QMetaType::create(type))
            return object;
    }
    throw FactoryException(typeKey);
}
