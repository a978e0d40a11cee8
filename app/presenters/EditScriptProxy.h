#pragma once

#include "ToolProxy.h"

#include "IStringParameter.h"

#include <QPointer>

// Stand-in of the script window's presenter: "editScriptPresenter", over the scene's script text.
class EditScriptProxy : public ToolProxy
{
    Q_OBJECT

public:
    EditScriptProxy(IStringParameter* script, QQmlContext* context)
        : ToolProxy({QStringLiteral("editScriptPresenter")}), m_pScript(script)
    {
        Publish(context);
    }

    IStringParameter* GetScript() const { return m_pScript; }

private:
    QPointer<IStringParameter> m_pScript;
};
