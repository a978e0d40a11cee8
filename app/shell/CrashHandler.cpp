#include "CrashHandler.h"

#include "AlternateSignalStack.h"
#include "Exceptions.h"
#include "UserTempFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Everything the handler touches is prepared at install time in fixed buffers: after a crash the heap, locks and
// Qt can no longer be trusted, and only async-signal-safe calls are made.
constexpr size_t PathBytes = 4096;
constexpr size_t ExceptionTextBytes = 1024;
constexpr int BacktraceDepth = 64;
const int HandledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

QString g_folder;
char g_folderPath[PathBytes];
char g_dumpPath[PathBytes];
char g_restartArgument[PathBytes];
char g_executable[PathBytes];
char g_exceptionText[ExceptionTextBytes];
// The thread writing the record, 0 before any crash. Lock-free, hence usable in the handler.
std::atomic<pid_t> g_crashingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
// How long a second crashing thread waits for the first one's record before it ends the process itself.
constexpr int SecondCrashWaitSteps = 100;
constexpr long SecondCrashWaitStepNs = 100 * 1000 * 1000;

bool CopyText(char* target, size_t targetBytes, const QByteArray& text)
{
    if (size_t(text.size()) >= targetBytes)
        return false;
    std::memcpy(target, text.constData(), size_t(text.size()) + 1);
    return true;
}

const char* SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void WriteText(int descriptor, const char* text)
{
    size_t remaining = std::strlen(text);
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, text, remaining);
        if (written <= 0)
            return;
        text += written;
        remaining -= size_t(written);
    }
}

// snprintf is not async-signal-safe.
void WriteNumber(int descriptor, unsigned long long value, unsigned base)
{
    char digits[32];
    size_t position = sizeof(digits) - 1;
    digits[position] = '\0';
    do {
        digits[--position] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && position > 0);
    WriteText(descriptor, digits + position);
}

// Every missing folder of the path, as mkdir -p would; the folder may have been removed since the install.
void MakeFolder()
{
    char partial[PathBytes];
    std::memcpy(partial, g_folderPath, sizeof(partial));
    for (size_t index = 1; partial[index] != '\0'; ++index) {
        if (partial[index] != '/')
            continue;
        partial[index] = '\0';
        ::mkdir(partial, 0700);
        partial[index] = '/';
    }
    ::mkdir(partial, 0700);
}

void WriteRecord(int signalNumber, const siginfo_t* information)
{
    const int descriptor = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    WriteText(descriptor, "Signal: ");
    WriteText(descriptor, SignalName(signalNumber));
    WriteText(descriptor, " (");
    WriteNumber(descriptor, unsigned(signalNumber), 10);
    WriteText(descriptor, ")\nAddress: 0x");
    WriteNumber(descriptor, reinterpret_cast<unsigned long long>(information ? information->si_addr : nullptr), 16);
    WriteText(descriptor, "\nThread: ");
    WriteNumber(descriptor, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
    if (g_exceptionText[0] != '\0') {
        WriteText(descriptor, "\nException: ");
        WriteText(descriptor, g_exceptionText);
    }
    WriteText(descriptor, "\nBacktrace:\n");
    void* frames[BacktraceDepth];
    const int frameCount = ::backtrace(frames, BacktraceDepth);
    ::backtrace_symbols_fd(frames, frameCount, descriptor);
    ::close(descriptor);
}

void RestartInCrashReportMode()
{
    // _Fork runs no fork handlers, which could take locks the crashed thread holds.
    const pid_t child = ::_Fork();
    if (child != 0)
        return;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* const arguments[] = {g_executable, g_restartArgument, nullptr};
    ::execv(g_executable, arguments);
    ::_exit(127);
}

void DieBySignal(int signalNumber)
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    // Delivered once the handler returns, if the faulting instruction does not fault again first.
    raise(signalNumber);
}

void HandleCrash(int signalNumber, siginfo_t* information, void*)
{
    const pid_t self = pid_t(::syscall(SYS_gettid));
    pid_t first = 0;
    if (!g_crashingThread.compare_exchange_strong(first, self)) {
        // A crash inside this handler only ends the process. One on another thread lets the first finish its record
        // and restart: the first one's end kills the process, this thread included.
        if (first != self) {
            for (int step = 0; step < SecondCrashWaitSteps; ++step) {
                const timespec wait = {0, SecondCrashWaitStepNs};
                ::nanosleep(&wait, nullptr);
            }
        }
        DieBySignal(signalNumber);
        return;
    }
    MakeFolder();
    WriteRecord(signalNumber, information);
    RestartInCrashReportMode();
    DieBySignal(signalNumber);
}

// Keeps the exception's text for the record; the abort that follows is what the handler sees.
[[noreturn]] void NoteUncaughtException()
{
    QByteArray text = "unknown exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            text = error.what();
        } catch (const Exception& error) {
            text = error.GetErrorText().toUtf8();
        } catch (...) {
        }
    }
    const size_t size = std::min(size_t(text.size()), ExceptionTextBytes - 1);
    std::memcpy(g_exceptionText, text.constData(), size);
    g_exceptionText[size] = '\0';
    std::abort();
}

QString ResolveFolder(const QString& folderName)
{
    if (folderName == QLatin1String("mivo"))
        return UserTempFolder();
    if (QDir::isRelativePath(folderName))
        return QDir::toNativeSeparators(QDir::temp().absoluteFilePath(folderName));
    return QDir::toNativeSeparators(folderName);
}

} // namespace

bool InstallCrashHandler(const QString& folderName)
{
    if (!g_folder.isEmpty())
        return false;
    const QString folder = ResolveFolder(folderName);
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (folder.isEmpty() || executable.isEmpty())
        return false;
    const QString dumpPath =
        folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".dmp");
    if (!CopyText(g_folderPath, PathBytes, QFile::encodeName(folder)) ||
        !CopyText(g_dumpPath, PathBytes, QFile::encodeName(dumpPath)) ||
        !CopyText(g_restartArgument, PathBytes, "--crashdump=" + QFile::encodeName(dumpPath)) ||
        !CopyText(g_executable, PathBytes, QFile::encodeName(executable)))
        return false;

    // The first backtrace() loads the unwinder, which would allocate inside the handler.
    void* frames[1];
    ::backtrace(frames, 1);

    // Other threads of ours get theirs before they run our code (PoolTasks.h).
    EnsureAlternateSignalStack();

    struct sigaction action = {};
    action.sa_sigaction = HandleCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : HandledSignals)
        sigaction(signalNumber, &action, nullptr);
    std::set_terminate(NoteUncaughtException);

    g_folder = folder;
    return true;
}

QString CrashDumpFolder()
{
    return g_folder;
}
