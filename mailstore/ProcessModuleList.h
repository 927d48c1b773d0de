#pragma once
// The running processes, one CModuleDetails each, in ascending process-id order, read from
// /proc when the list is made: at most 1000 processes are looked at, and a process whose
// executable cannot be read (another user's, a kernel thread) is left out.
#include "mailstore/CModuleDetails.h"

#include <QString>

#include <memory>
#include <vector>

namespace mailstore {

class ProcessModuleList {
public:
    // Reads `procRoot` ("/proc" normally; tests may point elsewhere).
    explicit ProcessModuleList(const QString& procRoot = QStringLiteral("/proc"));
    const std::vector<std::unique_ptr<CModuleDetails>>& Entries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    std::vector<std::unique_ptr<CModuleDetails>> m_entries;
};

}  // namespace mailstore
