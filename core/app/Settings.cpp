/*
 * Every read and write goes through one QSettings object, and a write is also announced through
 * valueChanged.
 */
#include "app/Settings.h"

Settings::Settings() : m_settings(QStringLiteral("VeySoftware"), QStringLiteral("Mivo")) {}

Settings::~Settings() = default;

void Settings::SetValue(const QString& name, const QVariant& value)
{
    m_settings.setValue(name, value);
    emit valueChanged(name, value);
}

QVariant Settings::GetValue(const QString& name, const QVariant& defaultValue)
{
    return m_settings.value(name, defaultValue);
}

QStringList Settings::GetChildGroups(const QString& path)
{
    // Empty parts enter an empty group, which QSettings treats as staying where it is.
    const QStringList parts = path.split('/');
    for (const QString& part : parts)
        m_settings.beginGroup(part);
    const QStringList groups = m_settings.childGroups();
    // Each group entered must be left again, or later keys would resolve under it: "a/b" enters
    // two groups and leaves two.
    for (int entered = 0; entered < parts.size(); ++entered)
        m_settings.endGroup();
    return groups;
}
