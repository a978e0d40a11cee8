#pragma once

#include "ToolProxy.h"

class IMetadata;

// Stand-in of the metadata window's presenter: "metadataPresenter", over a node's or a snapshot's metadata.
class MetadataProxy : public ToolProxy
{
    Q_OBJECT

public:
    MetadataProxy(IMetadata* metadata, QQmlContext* context)
        : ToolProxy({QStringLiteral("metadataPresenter")}), m_pMetadata(metadata)
    {
        Publish(context);
    }

    IMetadata* GetMetadata() const { return m_pMetadata; }

private:
    // Owned by its node or snapshot; the shell ends the run before their document goes.
    IMetadata* m_pMetadata;
};
