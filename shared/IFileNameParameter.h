#pragma once

#include "IParameter.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One entry of a file-name parameter's filter list, for example "JPG files" with "jpg".
struct sFileFilter
{
    QString description;
    QStringList extensions; // without the dot
};

// A file path, stored in the short resource form. There is no no-undo setter.
class IFileNameParameter : public IParameter
{
public:
    // A copy of the filter list fixed when the parameter was made.
    virtual QVector<sFileFilter> GetFileFilters() const = 0;
    virtual const QString& GetValue() const = 0;
    // Normalises the path through the application context (full, then short resource path), then follows
    // IParameter's contract.
    virtual void SetValue(const QString& path) = 0;
};
