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
    m_handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        std::fprintf(stderr, "zirir: cannot load %s: %s\n", qPrintable(path), ::dlerror());
        return false;
    }
    Find(m_handle, "gsapi_new_instance", &newInstance);
    Find(m_handle, "gsapi_delete_instance", &deleteInstance);
    Find(m_handle, "gsapi_set_arg_encoding", &setArgEncoding);
    Find(m_handle, "gsapi_init_with_args", &initWithArgs);
    Find(m_handle, "gsapi_run_string", &runString);
    Find(m_handle, "gsapi_add_control_path", &addControlPath);
    Find(m_handle, "gsapi_exit", &exit);
    if (newInstance && deleteInstance && setArgEncoding && initWithArgs && runString && exit)
        return true;
    std::fprintf(stderr, "zirir: %s is not a Ghostscript library\n", qPrintable(path));
    return false;
}

}  // namespace platform::companion
