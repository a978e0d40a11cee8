#pragma once

#include "ParamProxyMap.h"

#include <QObject>
#include <QVariantMap>

class ISnapshot;

// The parameter map of one snapshot for the snapshots panel: fourteen proxies and, while the snapshot has a
// picture, its preview under "preview" as a PNG data URL text (QML's Image shows a text, not the bytes). It lives
// until the next change of the list, which the panel's presenter rebuilds whole. GUI thread.
class SnapshotProxy : public QObject
{
public:
    // A null snapshot leaves every proxy unbound and the map without a preview.
    explicit SnapshotProxy(ISnapshot* snapshot);

    SnapshotProxy(const SnapshotProxy&) = delete;
    SnapshotProxy& operator=(const SnapshotProxy&) = delete;

    const QVariantMap& GetMap() const { return m_proxies.GetMap(); }
    const ParamProxyMap& GetProxies() const { return m_proxies; }

    // Reads the snapshot's picture again; a null picture leaves the preview as it was.
    void UpdatePreview();

private:
    ISnapshot* m_pSnapshot;
    ParamProxyMap m_proxies;
};
