#pragma once
// Loads port monitor libraries (dlopen) and keeps them loaded for the life of the process: the
// table of functions a library gives stays valid as long as the loader does.
#include <QString>

#include <map>
#include <mutex>

extern "C" {
struct PvMonitorFunctions;
}

namespace platform::spooler {

class MonitorLoader {
public:
    // The functions of the library at `libraryPath`, loaded on first use; null (with a line in
    // the log) when it cannot be loaded or is not a port monitor.
    const PvMonitorFunctions* Load(const QString& libraryPath);

private:
    std::mutex m_lock;
    std::map<QString, const PvMonitorFunctions*> m_loaded;  // guarded by m_lock
};

}  // namespace platform::spooler
