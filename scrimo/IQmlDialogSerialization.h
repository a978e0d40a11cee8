#pragma once

#include "ScrimoGlobal.h"

#include <QObject>
#include <QString>
#include <QVariant>

// What a QmlDialog's presenter implements to keep the dialog's geometry (the root's "serializeTo" names the key).
// The presenter lists it in Q_INTERFACES, so that qt_metacast finds it by its id. GUI thread.
class SCRIMO_EXPORT IQmlDialogSerialization
{
public:
    virtual ~IQmlDialogSerialization();

    // The value stored under the key, or the default.
    virtual QVariant LoadValue(const QString& key, const QVariant& defaultValue) = 0;
    virtual void SaveValue(const QString& key, const QVariant& value) = 0;
    // Told once after each restore, whether or not a geometry was applied.
    virtual void RestoreDone() = 0;
};

#define IQmlDialogSerialization_iid "com.mivo3.scrimo.IQmlDialogSerialization"
Q_DECLARE_INTERFACE(IQmlDialogSerialization, IQmlDialogSerialization_iid)
