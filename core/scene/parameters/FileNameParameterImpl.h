#pragma once

#include "scene/parameters/ParameterImplBase.h"

#include "IFileNameParameter.h"

class QDomDocument;
class QDomNode;
struct sModelLoadingContext;
struct sModelSavingContext;

// See IFileNameParameter.h. Paths are kept in the application's short resource form: a file inside the
// resources folder as "mivo:///..." and any other as the full path the application context gives. They are made
// relative only when a document is written, and resolved again when it is read. Without a running application
// context paths are kept as given.
class FileNameParameterImpl : public ParameterImplBase<IFileNameParameter>
{
    Q_OBJECT

public:
    FileNameParameterImpl(const QVector<sFileFilter>& filters, int id, IParameterOwner* owner);

    QVector<sFileFilter> GetFileFilters() const override;
    const QString& GetValue() const override;
    // The comparison with the current path is case-sensitive.
    void SetValue(const QString& path) override;

    // Implementation only API.
    void SetValueNoUndo(const QString& path);
    // How a saved document refers to the path: empty for an empty path; the new name when the saver collects
    // the file beside the document; an internal resource with native separators; any other path relative to
    // the saved document's folder.
    QString GetPathToSave(const sModelSavingContext& context) const;
    // The element's text, then the path resolved against the folder of the file being read, whether or not
    // the element exists. Assigns without changed(); true when the element exists.
    bool ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context);
    // No element at all when GetPathToSave gives an empty text.
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name, const sModelSavingContext& context) const;

private:
    QVector<sFileFilter> m_filters;
    QString m_sPath;
};
