#include "CalloutStyleInfo.h"

#include "ICalloutStyle.h"
#include "ICalloutStyleManager.h"

#include <QMetaObject>

CalloutStyleInfo::CalloutStyleInfo(ICalloutStyleManager* styles) : m_pStyles(styles)
{
    if (styles) {
        connect(styles, &ICalloutStyleManager::listChanged, this, [this] {
            if (GetCurrentStyleIndex() < 0)
                m_pCurrentStyle = nullptr;
        });
        // The manager deletes its styles with itself.
        connect(styles, &QObject::destroyed, this, [this] { m_pCurrentStyle = nullptr; });
    }
}

void CalloutStyleInfo::SetContext(QQmlContext* context, QObject* root)
{
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_styles), QVariant::fromValue<QObject*>(this)});
    m_pRoot = root;
}

void CalloutStyleInfo::SetCurrentStyle(ICalloutStyle* style)
{
    if (style == m_pCurrentStyle)
        return;
    m_pCurrentStyle = style;
    if (!m_pRoot)
        return;
    QVariant ignored;
    QMetaObject::invokeMethod(m_pRoot, "setCalloutStyle", Q_RETURN_ARG(QVariant, ignored),
                              Q_ARG(QVariant, GetCurrentStyleIndex()));
}

ICalloutStyle* CalloutStyleInfo::GetCurrentStyle() const
{
    return m_pCurrentStyle;
}

int CalloutStyleInfo::GetCurrentStyleIndex() const
{
    if (!m_pCurrentStyle || !m_pStyles)
        return -1;
    const int count = static_cast<int>(m_pStyles->GetStyleCount());
    for (int i = 0; i < count; ++i) {
        if (m_pStyles->GetStyle(i) == m_pCurrentStyle)
            return i;
    }
    return -1;
}
