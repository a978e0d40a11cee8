#pragma once

#include "IImageSaver.h"

#include <QByteArray>

#include <atomic>
#include <cstring>
#include <memory>

// Gives back fixed bytes, so a case sets the sizes the encoding choice compares; empty bytes stand for a failure.
class ScriptedSaver : public IImageSaver
{
public:
    explicit ScriptedSaver(QByteArray bytes) : m_aBytes(std::move(bytes)) {}
    QByteArray Save(std::shared_ptr<IImage>, IImageManager*, int quality) override
    {
        ++calls;
        lastQuality = quality;
        return m_aBytes;
    }

    std::atomic<int> calls{0};
    std::atomic<int> lastQuality{0};

private:
    QByteArray m_aBytes;
};

// Bytes of that size beginning with a recognisable tag.
inline QByteArray Encoded(const char* tag, int size)
{
    if (size == 0)
        return QByteArray();
    QByteArray bytes(size, 'x');
    bytes.replace(0, int(std::strlen(tag)), tag);
    return bytes.left(size);
}
