/*
 * Moves a fixed set of context properties from one QML context to the next, clearing the old
 * context before filling the new one.
 */
#include "ContextPublication.h"

#include <QQmlContext>
#include <QtGlobal>

ContextPublication::ContextPublication(QStringList names) : m_names(std::move(names)) {}

void ContextPublication::SetContext(QQmlContext* context, const QVariantList& values)
{
    // Values passed for the context already in use are ignored, so this cannot refresh them. A
    // destroyed context reads as null here and is not written to.
    if (context == m_pContext)
        return;
    if (m_pContext) {
        for (const QString& name : m_names)
            m_pContext->setContextProperty(name, NullObject());
    }
    m_pContext = context;
    if (!context)
        return;
    Q_ASSERT(values.size() == m_names.size());
    for (int i = 0; i < m_names.size() && i < values.size(); ++i)
        context->setContextProperty(m_names[i], values[i]);
}

QQmlContext* ContextPublication::GetContext() const
{
    return m_pContext;
}

QVariant ContextPublication::NullObject()
{
    return QVariant::fromValue<QObject*>(nullptr);
}
