#include "ThreadCalls.h"

#include "ThreadSanitizerMarks.h"

#include <QObject>
#include <QThread>

#include <exception>

namespace {

// What the caller and the context's thread share; it lives on the caller's stack.
struct sBlockingCall
{
    const std::function<void()>& call;
    std::exception_ptr failure;
};

// Copied into Qt's queued call, called on the context's thread and destroyed on whichever thread lets it go last.
// Its mark is made last in each copy and taken over before each call and before its destruction, so whatever
// touches the copy inside Qt's slot object is ordered after its making.
class MarkedCall
{
public:
    explicit MarkedCall(sBlockingCall* shared) : m_pShared(shared) {}

    void operator()() const
    {
        MarkTakeOver(&m_mark);
        try {
            m_pShared->call();
        } catch (...) {
            m_pShared->failure = std::current_exception();
        }
        MarkHandOver(m_pShared);
        MarkHandOver(&m_mark);
    }

private:
    class Mark
    {
    public:
        Mark() = default;
        Mark(const Mark&) { MarkHandOver(this); }
        Mark& operator=(const Mark&) = delete;
        ~Mark() { MarkTakeOver(this); }
    };

    sBlockingCall* m_pShared;
    Mark m_mark;
};

} // namespace

void CallOnThreadOf(QObject* context, const std::function<void()>& call)
{
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    sBlockingCall shared{call, nullptr};
    QMetaObject::invokeMethod(context, MarkedCall(&shared), Qt::BlockingQueuedConnection);
    MarkTakeOver(&shared);
    if (shared.failure)
        std::rethrow_exception(shared.failure);
}
