/*
 * Collects the changes to names in one folder through inotify, in the order the kernel reports
 * them. The constructor opens a non-blocking descriptor and adds the watch; WaitUntil() then
 * alternates between emptying the queue with ReadQueued() and sleeping in poll(). Events enter the
 * list only during that call, so Saw() knows nothing newer than the last wait.
 */
#include "FolderWatch.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t WatchedEvents = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;

const char* KindName(eFolderEventKind kind)
{
    switch (kind) {
    case FolderEventCreated:
        return "created";
    case FolderEventCloseWrite:
        return "close-write";
    case FolderEventMovedFrom:
        return "moved-from";
    case FolderEventMovedTo:
        return "moved-to";
    case FolderEventDeleted:
        return "deleted";
    }
    return "?";
}

} // namespace

void PrintTo(const sFolderEvent& event, std::ostream* stream)
{
    *stream << '"' << event.name.toStdString() << "\" " << KindName(event.kind);
}

FolderWatch::FolderWatch(const QString& folder) : m_iDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // If either call fails, m_iWatch stays negative and IsValid() reports it. IN_ONLYDIR refuses a
    // path that is not a folder.
    if (m_iDescriptor >= 0)
        m_iWatch =
            ::inotify_add_watch(m_iDescriptor, QFile::encodeName(folder).constData(), WatchedEvents | IN_ONLYDIR);
}

FolderWatch::~FolderWatch()
{
    // Closing the descriptor also removes its watch.
    if (m_iDescriptor >= 0)
        ::close(m_iDescriptor);
}

bool FolderWatch::WaitUntil(const Predicate& predicate, int timeoutMs)
{
    if (!IsValid())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading comes before the deadline check, so even a timeout of 0 takes in what is already
        // queued.
        if (!ReadQueued())
            return false;
        if (predicate(m_events))
            return true;
        if (deadline.hasExpired())
            return false;
        // A signal that interrupts the sleep only starts another round with the time that is left.
        pollfd descriptor = {m_iDescriptor, POLLIN, 0};
        if (::poll(&descriptor, 1, int(deadline.remainingTime())) < 0 && errno != EINTR)
            return false;
    }
}

bool FolderWatch::Saw(const QString& name, eFolderEventKind kind) const
{
    for (const sFolderEvent& event : m_events) {
        if (event.name == name && event.kind == kind)
            return true;
    }
    return false;
}

bool FolderWatch::ReadQueued()
{
    // Large enough for several events with names up to NAME_MAX; the kernel never splits one.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t length = ::read(m_iDescriptor, buffer, sizeof(buffer));
        // On the non-blocking descriptor EAGAIN means the queue is empty, which is the normal way
        // out.
        if (length <= 0)
            return length == 0 || errno == EAGAIN || errno == EINTR;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The length includes the name's padding: a 16-byte header with len 16 moves on by 32.
            // It must advance before the continue below, or the loop would never end.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // Events without a name concern the folder itself or a queue overflow, not an entry.
            if (event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            if (event->mask & IN_CREATE)
                m_events.push_back({name, FolderEventCreated});
            else if (event->mask & IN_CLOSE_WRITE)
                m_events.push_back({name, FolderEventCloseWrite});
            else if (event->mask & IN_MOVED_FROM)
                m_events.push_back({name, FolderEventMovedFrom});
            else if (event->mask & IN_MOVED_TO)
                m_events.push_back({name, FolderEventMovedTo});
            else if (event->mask & IN_DELETE)
                m_events.push_back({name, FolderEventDeleted});
        }
    }
}
