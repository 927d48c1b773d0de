#include "platform/companion/GhostscriptRunner.h"

#include "platform/companion/ArgumentFile.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace platform::companion {
namespace {

// Ghostscript's library interface, declared here so that only its shared library is needed.
using NewInstanceFn = int (*)(void**, void*);
using DeleteInstanceFn = void (*)(void*);
using SetArgEncodingFn = int (*)(void*, int);
using InitWithArgsFn = int (*)(void*, int, char**);
using ExitFn = int (*)(void*);
constexpr int kArgEncodingUtf8 = 1;
constexpr int kErrorQuit = -101;  // "quit" ends a successful run

// The partial output, for the signal handler (which may only unlink and leave).
char g_partial[4096] = {};

extern "C" void RemovePartialAndLeave(int signalNumber)
{
    if (g_partial[0] != '\0')
        ::unlink(g_partial);
    ::_exit(128 + signalNumber);
}

struct Library {
    void* handle = nullptr;
    NewInstanceFn newInstance = nullptr;
    DeleteInstanceFn deleteInstance = nullptr;
    SetArgEncodingFn setArgEncoding = nullptr;
    InitWithArgsFn initWithArgs = nullptr;
    ExitFn exit = nullptr;

    bool Load(const QString& path)
    {
        handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "zirir: cannot load %s: %s\n", qPrintable(path), ::dlerror());
            return false;
        }
        newInstance = reinterpret_cast<NewInstanceFn>(::dlsym(handle, "gsapi_new_instance"));
        deleteInstance = reinterpret_cast<DeleteInstanceFn>(::dlsym(handle, "gsapi_delete_instance"));
        setArgEncoding = reinterpret_cast<SetArgEncodingFn>(::dlsym(handle, "gsapi_set_arg_encoding"));
        initWithArgs = reinterpret_cast<InitWithArgsFn>(::dlsym(handle, "gsapi_init_with_args"));
        exit = reinterpret_cast<ExitFn>(::dlsym(handle, "gsapi_exit"));
        return newInstance && deleteInstance && setArgEncoding && initWithArgs && exit;
    }
};

int RunGhostscript(const Library& gs, const QStringList& arguments)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    void* instance = nullptr;
    int code = gs.newInstance(&instance, nullptr);
    if (code < 0)
        return code;
    code = gs.setArgEncoding(instance, kArgEncodingUtf8);
    if (code == 0)
        code = gs.initWithArgs(instance, static_cast<int>(arguments.size()), argv.data());
    if (code == kErrorQuit)
        code = 0;
    const int exitCode = gs.exit(instance);
    gs.deleteInstance(instance);
    return code != 0 ? code : exitCode;
}

}  // namespace

void GhostscriptRunner::InstallTerminationCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemovePartialAndLeave;
    ::sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

GhostscriptRunner::Result GhostscriptRunner::Run(ArgumentFile arguments)
{
    if (arguments.Arguments().isEmpty() || arguments.OutputFile().isEmpty())
        return NoArguments;
    Library gs;
    if (arguments.Library().isEmpty() || !gs.Load(arguments.Library()))
        return NoLibrary;

    const QString output = arguments.OutputFile();
    const QString partial = output + QStringLiteral(".part") + QString::number(::getpid());
    const QByteArray partialName = QFile::encodeName(partial);
    if (static_cast<size_t>(partialName.size()) >= sizeof(g_partial))
        return NoArguments;
    std::memcpy(g_partial, partialName.constData(), static_cast<size_t>(partialName.size()) + 1);
    arguments.SetOutputFile(partial);

    const int code = RunGhostscript(gs, arguments.Arguments());
    if (code == 0 && QFile::exists(partial)) {
        QFile::remove(output);
        if (::rename(partialName.constData(), QFile::encodeName(output).constData()) == 0) {
            g_partial[0] = '\0';
            return Done;
        }
    }
    std::fprintf(stderr, "zirir: Ghostscript failed with code %d\n", code);
    ::unlink(partialName.constData());
    g_partial[0] = '\0';
    return GhostscriptFailed;
}

}  // namespace platform::companion
