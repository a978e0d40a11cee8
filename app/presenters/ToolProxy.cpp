/*
 * Publishes a presenter with its companions and withdraws the names when it is destroyed.
 */
#include "ToolProxy.h"

ToolProxy::ToolProxy(QStringList names) : m_publication(std::move(names)) {}

ToolProxy::~ToolProxy()
{
    m_publication.SetContext(nullptr, {});
}

QQmlContext* ToolProxy::GetContext() const
{
    return m_publication.GetContext();
}

void ToolProxy::Publish(QQmlContext* context, const QVariantList& companions)
{
    // This object goes first because values match the names by position.
    m_publication.SetContext(context, QVariantList{QVariant::fromValue<QObject*>(this)} + companions);
}
