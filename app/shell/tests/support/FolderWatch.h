#pragma once

#include <QString>

#include <functional>
#include <ostream>
#include <vector>

// What happened to a name in a watched folder, as inotify reports it.
enum eFolderEventKind
{
    FolderEventCreated,
    FolderEventCloseWrite, // a file opened for writing was closed
    FolderEventMovedFrom,  // renamed away from the name
    FolderEventMovedTo,    // renamed onto the name, replacing any file there without deleting it
    FolderEventDeleted,
};

struct sFolderEvent
{
    QString name;
    eFolderEventKind kind = FolderEventCreated;

    bool operator==(const sFolderEvent& other) const { return name == other.name && kind == other.kind; }
};

void PrintTo(const sFolderEvent& event, std::ostream* stream);

// Records what happens to the names directly in one folder (Linux inotify), from construction on, in order, so a
// check can see how another process wrote a file: created, written, renamed, never deleted.
class FolderWatch
{
public:
    using Predicate = std::function<bool(const std::vector<sFolderEvent>& events)>;

    explicit FolderWatch(const QString& folder);
    ~FolderWatch();

    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the folder cannot be watched (it does not exist, or inotify is out of watches).
    bool IsValid() const { return m_iWatch >= 0; }
    // Records the events as they arrive until the predicate holds for all recorded so far, or timeoutMs pass;
    // whether it held. The predicate is tested on what was recorded before, too.
    bool WaitUntil(const Predicate& predicate, int timeoutMs);
    const std::vector<sFolderEvent>& Events() const { return m_events; }
    bool Saw(const QString& name, eFolderEventKind kind) const;

private:
    // Records what is queued now; false when reading failed.
    bool ReadQueued();

    int m_iDescriptor = -1;
    int m_iWatch = -1;
    std::vector<sFolderEvent> m_events;
};
