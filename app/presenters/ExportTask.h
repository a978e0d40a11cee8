#pragma once

#include <atomic>
#include <mutex>

class ExportProxy;

// What the runs on the pool share with the presenter: the cancel flag, the count of running runs, and the
// presenter to report to while it lives.
struct sExportTask
{
    std::atomic<bool> canceled{false};
    std::atomic<int> running{0};
    // Cleared by the presenter's destructor; a report is queued only while it is set.
    std::mutex receiverMutex;
    ExportProxy* receiver = nullptr;
};
