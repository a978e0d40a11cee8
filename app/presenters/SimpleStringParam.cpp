/*
 * Holds one text in memory; SetValue stores the copy before it emits, so a listener already reads
 * the new text.
 */
#include "SimpleStringParam.h"

SimpleStringParam::SimpleStringParam(QString value) : m_sValue(std::move(value)) {}

SimpleStringParam::~SimpleStringParam() = default;

const QString& SimpleStringParam::GetValue() const
{
    return m_sValue;
}

void SimpleStringParam::SetValue(const QString& text)
{
    m_sValue = text;
    emit changed();
}

void SimpleStringParam::SetValueNoUndo(const QString& text)
{
    m_sValue = text;
}
