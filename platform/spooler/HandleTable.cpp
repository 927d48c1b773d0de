/*
 * Keeps the spooler's open handles in one mutex-guarded map from handle number to its entry and an
 * optional job. Open hands out increasing numbers starting at 1. A job lives from StartJob until
 * TakeJob, and Close discards any job still attached along with the handle.
 */
#include "platform/spooler/HandleTable.h"

namespace platform::spooler {

PrinterHandle HandleTable::Open(Entry entry)
{
    std::lock_guard guard(m_lock);
    // Post-increment, so the first Open returns 1 and the next returns 2; a closed number is not
    // handed out again.
    const PrinterHandle id = m_next++;
    m_handles.emplace(id, Opened{std::move(entry), std::nullopt});
    return id;
}

bool HandleTable::Close(PrinterHandle handle)
{
    std::lock_guard guard(m_lock);
    // erase returns how many elements it removed, so an unknown or already closed handle gives
    // false.
    return m_handles.erase(handle) == 1;
}

std::optional<HandleTable::Entry> HandleTable::Find(PrinterHandle handle) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_handles.find(handle);
    if (it == m_handles.end())
        return std::nullopt;
    return it->second.entry;
}

bool HandleTable::StartJob(PrinterHandle handle, SpooledJob job)
{
    std::lock_guard guard(m_lock);
    const auto it = m_handles.find(handle);
    // A configuration channel cannot spool, and a second start on the same handle is refused
    // rather than replacing the job already there.
    if (it == m_handles.end() || it->second.entry.xcv || it->second.job)
        return false;
    it->second.job = std::move(job);
    return true;
}

bool HandleTable::AppendToJob(PrinterHandle handle, const char* data, qsizetype size)
{
    std::lock_guard guard(m_lock);
    const auto it = m_handles.find(handle);
    if (it == m_handles.end() || !it->second.job)
        return false;
    it->second.job->data.append(data, size);
    return true;
}

bool HandleTable::SetJobParameters(PrinterHandle handle, const QString& parameters)
{
    std::lock_guard guard(m_lock);
    const auto it = m_handles.find(handle);
    if (it == m_handles.end() || !it->second.job)
        return false;
    it->second.job->parameters = parameters;
    return true;
}

bool HandleTable::TakeJob(PrinterHandle handle, SpooledJob* job)
{
    std::lock_guard guard(m_lock);
    const auto it = m_handles.find(handle);
    if (it == m_handles.end() || !it->second.job)
        return false;
    // A null destination still ends the job; its data is simply discarded.
    if (job != nullptr)
        *job = std::move(*it->second.job);
    it->second.job.reset();
    return true;
}

}  // namespace platform::spooler
