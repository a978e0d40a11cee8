#pragma once

#include "ParamProxy.h"

#include "IFileNameParameter.h"

// A path text; empty when detached.
class FileNameParamProxy : public TypedParamProxy<IFileNameParameter>
{
    Q_OBJECT

public:
    FileNameParamProxy(QString title, IFileNameParameter* parameter);

    // Asks for a file among the parameter's filters, starting at the current file, in the main window's open-file
    // dialog, and sets the chosen one. Nothing when detached, cancelled, without filters or when the chosen file's
    // suffix fits none of them.
    Q_INVOKABLE void openFileDialog();

protected:
    void UpdateValue() override;
    void ApplyValue(const QVariant& value) override;
};
