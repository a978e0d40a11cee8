#pragma once

#include "SceneFileTestBytes.h"

#include "app/scenefile/chunks/AnimationChunks.h"
#include "app/scenefile/chunks/CameraChunks.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/SceneSettingsChunks.h"

#include <QBuffer>
#include <QVariantMap>

#include <cstring>
#include <functional>

class Node;
class Scene;

// Chunk-level reading and writing for the scene-level and animation families, the way the loader and the
// saver drive them, without their file frame.

inline QByteArray FloatBytes(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return Uint32Bytes(bits);
}

inline QByteArray StringBytes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return Uint16Bytes(quint16(utf8.size())) + utf8;
}

// The bytes a writing step gives, built in a buffer as the saver builds a file. The clipboard form when
// fileSave is false.
inline QByteArray WriteChunks(const std::function<void(sSceneWriting&)>& write, bool fileSave = true)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter writer(&buffer);
    sSceneWriting writing(writer);
    writing.fileSave = fileSave;
    write(writing);
    return buffer.data();
}

// One pass over chunk bytes: the check pass when no scene is given, else the reading into the scene.
class SceneChunkPass
{
public:
    SceneChunkPass(const QByteArray& bytes, Scene* scene, quint16 version = SceneFile::CurrentVersion)
        : m_reader(bytes), m_reading(m_reader)
    {
        m_reading.apply = scene != nullptr;
        m_reading.scene = scene;
        m_reading.version = version;
    }

    sSceneReading& Reading() { return m_reading; }
    // Of the last metadata chunk read.
    const QVariantMap& Metadata() const { return m_metadata; }

    // Reads every top-level chunk: opens it, hands it to its family's reader and closes it; others are
    // skipped. Track chunks at the top go to trackNode. The error text, or empty when the bytes were read.
    QString Run(Node* trackNode = nullptr)
    {
        try {
            while (m_reader.IsInsideChunk()) {
                switch (m_reader.OpenChunk()) {
                case SceneChunk::SceneName:
                    ReadSceneName(m_reading);
                    break;
                case SceneChunk::Settings:
                    ReadSettings(m_reading);
                    break;
                case SceneChunk::Metadata:
                    m_metadata = ReadMetadata(m_reading);
                    break;
                case SceneChunk::LegacyMetadata:
                    m_metadata = ReadLegacyMetadata(m_reading);
                    break;
                case SceneChunk::Camera:
                    ReadCamera(m_reading);
                    break;
                case SceneChunk::Animations:
                    ReadAnimations(m_reading);
                    break;
                case SceneChunk::AnimationTracks:
                    ReadNodeTracks(m_reading, trackNode);
                    break;
                default:
                    break;
                }
                m_reader.CloseChunk();
            }
        } catch (const SceneLoaderException& error) {
            return error.GetErrorText();
        }
        return {};
    }

private:
    SceneChunkReader m_reader;
    sSceneReading m_reading;
    QVariantMap m_metadata;
};

// The error texts of both passes over the same bytes: the check pass first, then the reading into the scene.
// The node, when given, takes the top-level tracks in both passes: the check pass must leave it alone.
struct sBothPasses
{
    QString check;
    QString apply;
};

inline sBothPasses ReadBothPasses(const QByteArray& bytes, Scene& scene, Node* trackNode = nullptr,
                                  quint16 version = SceneFile::CurrentVersion)
{
    sBothPasses result;
    result.check = SceneChunkPass(bytes, nullptr, version).Run(trackNode);
    result.apply = SceneChunkPass(bytes, &scene, version).Run(trackNode);
    return result;
}
