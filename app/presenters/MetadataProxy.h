#pragma once

#include "ToolProxy.h"

#include <QVariantList>

#include <memory>
#include <vector>

class IMetadata;
class MetadataValue;

// The metadata window's presenter, "metadataPresenter": the name and value pairs of a node's or a snapshot's
// metadata as read when it was made, edited as text. Nothing reaches the element before accept(), which writes the
// whole map as one undo step. It does not follow later changes of the element. GUI thread.
class MetadataProxy : public ToolProxy
{
    Q_OBJECT
    Q_PROPERTY(QVariantList metadataModel READ GetMetadataModel WRITE SetMetadataModel NOTIFY metadataChanged)

public:
    // Reads the element's map, one pair per entry in key order with the value as text, and publishes itself on the
    // context. A null element gives an empty list and accept() writes nothing.
    MetadataProxy(IMetadata* metadata, QQmlContext* context);
    ~MetadataProxy() override;

    IMetadata* GetMetadata() const;

    // One MetadataValue object per pair, in list order.
    QVariantList GetMetadataModel() const;
    // A list that differs from the stored one replaces it for QML; accept() still writes the owned pairs.
    void SetMetadataModel(const QVariantList& model);

    // Appends the pair "name" = "value".
    Q_INVOKABLE void insert();
    // Removes the pair at the index when there is one; tells metadataChanged() in every case.
    Q_INVOKABLE void remove(int index);
    // Writes the pairs in their order as the element's whole map, values as text: of pairs with one name the last
    // wins. Every call writes, so accepting twice writes twice.
    Q_INVOKABLE void accept();

signals:
    void metadataChanged();

private:
    // Owned by its node or snapshot, which no pointer can watch (a snapshot is no QObject); the shell ends the run
    // before their document goes.
    IMetadata* m_pMetadata;
    std::vector<std::unique_ptr<MetadataValue>> m_values;
    QVariantList m_model;
};
