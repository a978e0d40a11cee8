#pragma once

#include "ContextPublication.h"

#include "IStringParameter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QQmlContext;

// The script editor's presenter, "editScriptPresenter": the document's page script, and the snippets shipped as
// resources ":/snippets/<name>.js" that the window inserts into it. GUI thread.
class EditScriptProxy : public QObject
{
    Q_OBJECT
    // Read once by the window; a write is the parameter's own undoable edit.
    Q_PROPERTY(QString script READ GetScript WRITE SetScript)

public:
    EditScriptProxy(IStringParameter* script, QQmlContext* context);
    ~EditScriptProxy() override;

    EditScriptProxy(const EditScriptProxy&) = delete;
    EditScriptProxy& operator=(const EditScriptProxy&) = delete;

    IStringParameter* GetScriptParameter() const { return m_pScript; }
    // "" once the parameter is gone.
    QString GetScript() const;
    void SetScript(const QString& text);

    // The snippets' names, sorted case-sensitively.
    Q_INVOKABLE QStringList getSnippets() const;
    // The snippet's text; "" and one error line in the log for a name without a snippet.
    Q_INVOKABLE QString getSnippet(const QString& name) const;

private:
    QPointer<IStringParameter> m_pScript;
    ContextPublication m_publication;
};
