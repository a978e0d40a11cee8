#pragma once

#include "ContextPublication.h"

#include <QObject>

class QQmlContext;

// Stand-in base of a tool window's presenter that publishes itself on the root context while it lives, followed
// by empty companions where the window reads more names. Its destructor sets every name to null on that context.
class ToolProxy : public QObject
{
    Q_OBJECT

public:
    ~ToolProxy() override;

    // The context it publishes on; null once that context is gone.
    QQmlContext* GetContext() const;

protected:
    // The first name is the presenter's own, the others its companions'.
    explicit ToolProxy(QStringList names);

    // Called last by the derived constructor, so that QML meets a complete object. One companion value per
    // name after the first.
    void Publish(QQmlContext* context, const QVariantList& companions = {});

private:
    ContextPublication m_publication;
};
