/*
 * Gives the script editor window its script text and a set of ready-made snippets read from the
 * resources. The presenter publishes itself on the context for as long as it lives.
 */
#include "EditScriptProxy.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "Loggers.h"

#include <QDir>

#include <algorithm>

namespace {

const QString SnippetFolder = QStringLiteral(":/snippets/");

} // namespace

EditScriptProxy::EditScriptProxy(IStringParameter* script, QQmlContext* context)
    : m_pScript(script), m_publication({QStringLiteral("editScriptPresenter")})
{
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(this)});
}

EditScriptProxy::~EditScriptProxy()
{
    // The publication's own destructor leaves the context alone, so the name is set to null here,
    // before QML could reach a destroyed presenter.
    m_publication.SetContext(nullptr, {});
}

QString EditScriptProxy::GetScript() const
{
    return m_pScript ? m_pScript->GetValue() : QString();
}

void EditScriptProxy::SetScript(const QString& text)
{
    if (m_pScript)
        m_pScript->SetValue(text);
}

QStringList EditScriptProxy::getSnippets() const
{
    QStringList names;
    // The name is the text before the first dot, and getSnippet appends ".js" to it again, so
    // snippet files need names without further dots.
    for (const QString& file : QDir(SnippetFolder, QStringLiteral("*.js")).entryList())
        names.append(file.section(QLatin1Char('.'), 0, 0));
    // QDir's default order ignores case; this one puts "Zoom" before "apply".
    std::sort(names.begin(), names.end());
    return names;
}

QString EditScriptProxy::getSnippet(const QString& name) const
{
    const QString path = SnippetFolder + name + QStringLiteral(".js");
    try {
        return QString::fromUtf8(ReadAllFile(path));
    } catch (const Exception& error) {
        LogError() << QStringLiteral("Error loading '%1':\n%2").arg(path, error.GetErrorText());
    }
    return QString();
}
