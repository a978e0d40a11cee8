/*
 * Carries a parameter's changes to the panel and the panel's edits back. Attach and onChanged both
 * refresh the cache through the kind's UpdateValue before emitting changed(), so whoever reacts to
 * the signal reads the new value.
 */
#include "ParamProxy.h"

#include "IParameter.h"

ParamProxy::ParamProxy(QString title) : m_sTitle(std::move(title)) {}

ParamProxy::~ParamProxy()
{
    if (m_pParameter)
        disconnect(m_pParameter, nullptr, this, nullptr);
}

const QString& ParamProxy::GetTitle() const
{
    return m_sTitle;
}

bool ParamProxy::IsEnabled() const
{
    return m_pParameter && m_pParameter->IsEnabled();
}

bool ParamProxy::IsVisible() const
{
    return m_pParameter && m_pParameter->IsVisible();
}

const QVariant& ParamProxy::GetValue() const
{
    return m_value;
}

void ParamProxy::SetValue(const QVariant& value)
{
    if (m_pParameter)
        ApplyValue(value);
}

void ParamProxy::Attach(IParameter* parameter)
{
    // Drops the changed() and destroyed() connections together, so attaching the same parameter
    // again does not double them.
    if (m_pParameter)
        disconnect(m_pParameter, nullptr, this, nullptr);
    // Stored before UpdateValue runs, because a kind reads its value through GetParameter().
    m_pParameter = parameter;
    UpdateValue();
    emit changed();
    if (parameter) {
        connect(parameter, &IParameter::changed, this, &ParamProxy::onChanged);
        // The QPointer is already null when destroyed() arrives, so the panel is shown the detached defaults.
        connect(parameter, &QObject::destroyed, this, &ParamProxy::onChanged);
    }
}

IParameter* ParamProxy::GetParameter() const
{
    return m_pParameter;
}

void ParamProxy::SetCachedValue(const QVariant& value)
{
    m_value = value;
}

void ParamProxy::onChanged()
{
    UpdateValue();
    emit changed();
}
