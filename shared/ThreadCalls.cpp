#include "ThreadCalls.h"

#include "Exceptions.h"
#include "Loggers.h"
#include "ThreadSanitizerMarks.h"

#include <QObject>
#include <QThread>

#include <exception>

namespace {

// The last member of a functor Qt keeps in its slot object: made last in each copy and taken over before each call
// and before its destruction, so whatever touches the copy inside the slot object is ordered after its making.
class Mark
{
public:
    Mark() = default;
    Mark(const Mark&) { MarkHandOver(this); }
    Mark& operator=(const Mark&) = delete;
    ~Mark() { MarkTakeOver(this); }
};

// What a blocking caller and the context's thread share; it lives on the caller's stack.
struct sBlockingCall
{
    const std::function<void()>& call;
    std::exception_ptr failure;
};

class BlockingCall
{
public:
    explicit BlockingCall(sBlockingCall* shared) : m_pShared(shared) {}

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
    sBlockingCall* m_pShared;
    Mark m_mark;
};

class PostedCall
{
public:
    explicit PostedCall(std::function<void()> call) : m_call(std::move(call)) {}

    void operator()() const
    {
        MarkTakeOver(&m_mark);
        try {
            m_call();
        } catch (...) {
            LogError() << QStringLiteral("A queued call failed: %1").arg(ExceptionText(std::current_exception()));
        }
        MarkHandOver(&m_mark);
    }

private:
    std::function<void()> m_call;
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
    QMetaObject::invokeMethod(context, BlockingCall(&shared), Qt::BlockingQueuedConnection);
    MarkTakeOver(&shared);
    if (shared.failure)
        std::rethrow_exception(shared.failure);
}

void PostToThreadOf(QObject* context, std::function<void()> call)
{
    QMetaObject::invokeMethod(context, PostedCall(std::move(call)), Qt::QueuedConnection);
}
