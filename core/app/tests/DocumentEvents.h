#pragma once

#include "scene/Scene.h"

#include "ICoreInstance.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Records in one list, in the order they happen and from any thread, a document's progress and result signals,
// its scene's lock signals and every Qt message, in place of the application's message handler, so that a test
// sees how signals and log lines interleave. Signals read "beginProgress Loading file", "updateProgress 0.25",
// "sceneLoadingError " ...; locks "sceneLock 9 1"; messages "INFO text", "WARNING text", "ERROR text". One at a
// time.
class DocumentEvents
{
public:
    // Without a context object the lambdas run on the emitting thread, as the worker emits.
    DocumentEvents(ICoreInstance* instance, Scene* scene)
    {
        m_previous = qInstallMessageHandler(&DocumentEvents::RecordMessage);
        m_connections = {
            QObject::connect(instance, &ICoreInstance::beginProgress,
                             [](const QString& text) { Append("beginProgress " + text); }),
            QObject::connect(instance, &ICoreInstance::updateProgress,
                             [](float value) { Append("updateProgress " + QString::number(double(value), 'g', 4)); }),
            QObject::connect(instance, &ICoreInstance::endProgress, [] { Append("endProgress"); }),
            QObject::connect(instance, &ICoreInstance::sceneLoadingDone, [] { Append("sceneLoadingDone"); }),
            QObject::connect(instance, &ICoreInstance::sceneSavingDone, [] { Append("sceneSavingDone"); }),
            QObject::connect(instance, &ICoreInstance::sceneLoadingError,
                             [](const QString& text) { Append("sceneLoadingError " + text); }),
            QObject::connect(instance, &ICoreInstance::sceneSavingError,
                             [](const QString& text) { Append("sceneSavingError " + text); }),
            QObject::connect(scene, &Scene::sceneLock,
                             [](eSceneInternalModification kind, int count) {
                                 Append(QString("sceneLock %1 %2").arg(int(kind)).arg(count));
                             }),
        };
    }
    ~DocumentEvents()
    {
        for (const QMetaObject::Connection& connection : qAsConst(m_connections))
            QObject::disconnect(connection);
        qInstallMessageHandler(m_previous);
        std::lock_guard<std::mutex> lock(Mutex());
        Entries().clear();
    }
    DocumentEvents(const DocumentEvents&) = delete;
    DocumentEvents& operator=(const DocumentEvents&) = delete;

    // A marker of the test's own, such as the return of a call.
    void Mark(const QString& text) { Append(text); }
    QStringList All() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Entries();
    }
    // The signals of the document only.
    QStringList Signals() const
    {
        QStringList result;
        for (const QString& entry : All()) {
            if (!entry.startsWith("INFO ") && !entry.startsWith("WARNING ") && !entry.startsWith("ERROR ") &&
                !entry.startsWith("sceneLock "))
                result.append(entry);
        }
        return result;
    }
    QStringList Messages() const { return All().filter(QRegularExpression("^(INFO|WARNING|ERROR) ")); }

private:
    static void Append(const QString& entry)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Entries().append(entry);
    }
    static void RecordMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        const char* level = type == QtCriticalMsg || type == QtFatalMsg ? "ERROR "
                            : type == QtWarningMsg                      ? "WARNING "
                                                                        : "INFO ";
        Append(QString::fromLatin1(level) + text);
    }
    // A standard mutex rather than QMutex, whose locking ThreadSanitizer cannot see.
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList& Entries()
    {
        static QStringList entries;
        return entries;
    }

    QtMessageHandler m_previous;
    QList<QMetaObject::Connection> m_connections;
};
