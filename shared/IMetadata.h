#pragma once

#include "SharedGlobal.h"

#include <QObject>
#include <QVariant>

// Free-form key-value metadata of a node or a snapshot. Nodes answer it through qt_metacast at the address
// of their metadata part, which is not the node's own address: reach it with qobject_cast, never a C cast.
class SHARED_EXPORT IMetadata
{
public:
    IMetadata();
    // The interface holds no data: copying leaves both sides as they were.
    IMetadata(const IMetadata& other);
    IMetadata& operator=(const IMetadata& other);

protected:
    // The owner of the node or snapshot deletes it, never a holder of this interface.
    virtual ~IMetadata();

public:
    // A copy of the map; empty when nothing was set.
    virtual QVariantMap GetMetadata() = 0;
    // Replaces the whole map. For a node this is one undo command "Set parameter 86" that merges with the
    // previous metadata edit of the same node (ParameterIds::NodeMetadata).
    virtual void SetMetadata(QVariantMap metadata) = 0;
};

Q_DECLARE_INTERFACE(IMetadata, "com.mivo3.IMetadata")
