/*
 * Loads each port monitor library once per path and caches the function table its entry point
 * returns, all under one mutex. Later calls for the same path get the cached pointer without
 * touching dlopen again. A failed load is not cached, so it is retried on the next call.
 */
#include "platform/spooler/MonitorLoader.h"

#include "platform/monitor/MonitorInterface.h"

#include <QFile>
#include <QLoggingCategory>

#include <dlfcn.h>

Q_DECLARE_LOGGING_CATEGORY(lcSpooler)

namespace platform::spooler {

const PvMonitorFunctions* MonitorLoader::Load(const QString& libraryPath)
{
    std::lock_guard guard(m_lock);
    const auto it = m_loaded.find(libraryPath);
    if (it != m_loaded.end())
        return it->second;
    void* library = ::dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        qCWarning(lcSpooler) << "cannot load monitor" << libraryPath << ::dlerror();
        return nullptr;
    }
    auto init = reinterpret_cast<PvInitializeMonitorFn>(::dlsym(library, PV_MONITOR_ENTRY_POINT));
    const PvMonitorFunctions* functions = init != nullptr ? init() : nullptr;
    // A size field smaller than this spooler's PvMonitorFunctions means the table lacks fields the
    // spooler reads, so the library is unloaded and rejected.
    if (functions == nullptr || functions->size < sizeof(PvMonitorFunctions)) {
        qCWarning(lcSpooler) << libraryPath << "is not a port monitor of this spooler";
        ::dlclose(library);
        return nullptr;
    }
    m_loaded.emplace(libraryPath, functions);
    return functions;
}

}  // namespace platform::spooler
