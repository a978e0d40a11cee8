/*
 * Edits an element's metadata on a private copy. The constructor turns the map into MetadataValue
 * pairs, QML changes those, and accept() builds a new map from them. m_values owns the pairs,
 * while m_model holds plain pointers to them for QML, so insert() and remove() must update both
 * before they signal.
 */
#include "MetadataProxy.h"

#include "MetadataValue.h"
#include "PresenterGuard.h"

#include "IMetadata.h"
#include "Loggers.h"

#include <QDebug>

namespace {

// The map as Qt's debug output writes it.
QString DebugText(const QVariantMap& map)
{
    QString text;
    QDebug(&text).nospace() << map;
    return text;
}

} // namespace

MetadataProxy::MetadataProxy(IMetadata* metadata, QQmlContext* context)
    : ToolProxy({QStringLiteral("metadataPresenter")}), m_pMetadata(metadata)
{
    const QVariantMap map = metadata ? metadata->GetMetadata() : QVariantMap();
    LogInformation() << "getMetadata" << DebugText(map);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        m_values.push_back(std::make_unique<MetadataValue>(it.key(), it.value().toString()));
        m_model.append(QVariant::fromValue<QObject*>(m_values.back().get()));
    }
    // Published last, so that QML finds the list already filled.
    Publish(context);
}

// QML lets go of the pairs before they go with the members.
MetadataProxy::~MetadataProxy()
{
    Publish(nullptr);
}

IMetadata* MetadataProxy::GetMetadata() const
{
    return m_pMetadata;
}

QVariantList MetadataProxy::GetMetadataModel() const
{
    return m_model;
}

void MetadataProxy::SetMetadataModel(const QVariantList& model)
{
    if (model == m_model)
        return;
    m_model = model;
    emit metadataChanged();
}

void MetadataProxy::insert()
{
    RunGuarded([this] {
        m_values.push_back(std::make_unique<MetadataValue>(QStringLiteral("name"), QStringLiteral("value")));
        m_model.append(QVariant::fromValue<QObject*>(m_values.back().get()));
        emit metadataChanged();
    });
}

void MetadataProxy::remove(int index)
{
    RunGuarded([this, index] {
        if (index >= 0 && static_cast<size_t>(index) < m_values.size()) {
            // Taken before release() empties the slot. The entry is then removed from m_model by
            // its pointer, not by index, since SetMetadataModel() may have given that list another
            // order.
            const QVariant removed = QVariant::fromValue<QObject*>(m_values[static_cast<size_t>(index)].get());
            m_model.removeAll(removed);
            // QML drops the pair's delegate on the signal, so the pair goes on the next turn, or with the presenter.
            MetadataValue* value = m_values[static_cast<size_t>(index)].release();
            m_values.erase(m_values.begin() + index);
            // After release() no unique_ptr owns the pair; the parent deletes it if the presenter
            // goes before the deferred deletion runs.
            value->setParent(this);
            emit metadataChanged();
            value->deleteLater();
            return;
        }
        emit metadataChanged();
    });
}

void MetadataProxy::accept()
{
    RunGuarded([this] {
        QVariantMap map;
        // Reads the owned pairs, not m_model. Pairs a=1 and a=2 leave a=2, as insert() replaces an
        // existing key.
        for (const std::unique_ptr<MetadataValue>& value : m_values)
            map.insert(value->GetName(), value->GetValue());
        LogInformation() << "setMetadata" << DebugText(map);
        if (m_pMetadata)
            m_pMetadata->SetMetadata(map);
    });
}
