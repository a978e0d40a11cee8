#pragma once

#include <QPointer>
#include <QStringList>
#include <QVariantList>

class QQmlContext;

// The context properties of one presenter on the one QML context that shows them. The presenter owns it; its
// destruction touches no context, since the context may be gone by then.
class ContextPublication
{
public:
    explicit ContextPublication(QStringList names);

    // Nothing when the context is the one used now. Otherwise every name becomes a null object on the context used
    // before, and on a non-null context the values, one per name in the names' order.
    void SetContext(QQmlContext* context, const QVariantList& values);
    QQmlContext* GetContext() const;

    // The value QML reads as null.
    static QVariant NullObject();

private:
    const QStringList m_names;
    QPointer<QQmlContext> m_pContext;
};
