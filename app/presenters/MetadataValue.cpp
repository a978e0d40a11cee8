/*
 * Stores one pair's texts; both setters share the signal changed() and compare first, so QML
 * writing back the text it has just read does not signal again.
 */
#include "MetadataValue.h"

MetadataValue::MetadataValue(QString name, QString value) : m_sName(std::move(name)), m_sValue(std::move(value)) {}

const QString& MetadataValue::GetName() const
{
    return m_sName;
}

const QString& MetadataValue::GetValue() const
{
    return m_sValue;
}

void MetadataValue::SetName(const QString& name)
{
    if (name == m_sName)
        return;
    m_sName = name;
    emit changed();
}

void MetadataValue::SetValue(const QString& value)
{
    if (value == m_sValue)
        return;
    m_sValue = value;
    emit changed();
}
