/*
 * Opens a Ghostscript shared library by path with dlopen and fills the object's public function
 * pointers from its gsapi symbols. Load succeeds when six core entry points resolve, while the
 * control-path functions and setStdio may stay null. A failure is kept in m_problem and printed to
 * standard error.
 */
#include "platform/companion/GhostscriptLibrary.h"

#include <QFile>
#include <QString>

#include <cstdio>

#include <dlfcn.h>

namespace platform::companion {
namespace {

template <typename Function>
void Find(void* handle, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(::dlsym(handle, name));
}

}  // namespace

bool GhostscriptLibrary::Load(const QString& path)
{
    // A handle already open for this same path is reused without reopening.
    if (m_handle != nullptr && path == m_path)
        return true;
    // RTLD_NOW resolves every symbol at once, so a library with unmet dependencies fails here
    // rather than on a later call.
    m_handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        m_problem = QStringLiteral("zirir: cannot load %1: %2")
                        .arg(path, QString::fromLocal8Bit(::dlerror()));
        std::fprintf(stderr, "%s\n", qPrintable(m_problem));
        return false;
    }
    Find(m_handle, "gsapi_new_instance", &newInstance);
    Find(m_handle, "gsapi_delete_instance", &deleteInstance);
    Find(m_handle, "gsapi_set_arg_encoding", &setArgEncoding);
    Find(m_handle, "gsapi_init_with_args", &initWithArgs);
    Find(m_handle, "gsapi_run_string", &runString);
    Find(m_handle, "gsapi_add_control_path", &addControlPath);
    Find(m_handle, "gsapi_remove_control_path", &removeControlPath);
    Find(m_handle, "gsapi_set_stdio", &setStdio);
    Find(m_handle, "gsapi_exit", &exit);
    if (newInstance && deleteInstance && setArgEncoding && initWithArgs && runString && exit) {
        m_path = path;
        return true;
    }
    m_problem = QStringLiteral("zirir: %1 is not a Ghostscript library").arg(path);
    std::fprintf(stderr, "%s\n", qPrintable(m_problem));
    ::dlclose(m_handle);
    m_handle = nullptr;
    return false;
}

}  // namespace platform::companion
