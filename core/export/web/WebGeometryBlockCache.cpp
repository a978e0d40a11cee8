/*
 * Finds the values stored for a block of source bytes again by content. A hash picks the bucket
 * and a full comparison decides, so a collision cannot return another block's values.
 */
#include "export/web/WebGeometryBlockCache.h"

#include <QHash>

const WebGeometryBlockCache::Values* WebGeometryBlockCache::Find(size_t elementCount, const QByteArray& source) const
{
    ++m_work.lookups;
    const auto bucket = m_entries.find(Key(elementCount, source));
    if (bucket == m_entries.end())
        return nullptr;
    for (const sEntry& entry : bucket->second) {
        ++m_work.entriesCompared;
        if (entry.elementCount != elementCount)
            continue;
        m_work.bytesCompared += source.size();
        if (entry.bytes == source)
            return &entry.values;
    }
    return nullptr;
}

// Does not look for an equal entry, so callers should add only after Find returned null.
void WebGeometryBlockCache::Add(size_t elementCount, const QByteArray& source, const Values& values)
{
    // A deep copy: the source may be raw data over an array that dies after this call.
    m_entries[Key(elementCount, source)].push_back({elementCount, QByteArray(source.constData(), source.size()),
                                                    values});
}

uint64_t WebGeometryBlockCache::Key(size_t elementCount, const QByteArray& source) const
{
    m_work.bytesHashed += source.size();
    const uint64_t contentHash = qHashBits(source.constData(), static_cast<size_t>(source.size()), 0x5EB0u);
    // With the count in the upper half, the same bytes taken as 3 or as 4 elements get different
    // keys.
    return (static_cast<uint64_t>(elementCount) << 32) ^ contentHash;
}
