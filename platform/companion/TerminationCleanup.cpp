#include "platform/companion/TerminationCleanup.h"

#include <QFile>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform::companion {
namespace {

// What the handler may touch: plain memory and descriptors. Process-wide, as a signal's
// disposition is.
char g_files[TerminationCleanup::kSlots][4096] = {};
volatile sig_atomic_t g_converting = 0;
volatile sig_atomic_t g_terminatedBy = 0;
int g_wake[2] = {-1, -1};

[[noreturn]] void RemoveFilesAndEnd(int signalNumber)
{
    for (const char* file : g_files) {
        if (file[0] != '\0')
            ::unlink(file);
    }
    ::_exit(128 + signalNumber);
}

extern "C" void OnTermination(int signalNumber)
{
    if (g_converting != 0)
        RemoveFilesAndEnd(signalNumber);
    g_terminatedBy = signalNumber;
    if (g_wake[1] >= 0) {
        const ssize_t ignored = ::write(g_wake[1], "x", 1);
        (void)ignored;
    }
}

}  // namespace

void TerminationCleanup::Install()
{
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnTermination;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

int TerminationCleanup::TerminatedBy()
{
    return g_terminatedBy;
}

int TerminationCleanup::WakeDescriptor()
{
    return g_wake[0];
}

// The path is written while the handler cannot run for it: the slot is emptied first, and a
// path that does not fit is not kept.
void TerminationCleanup::Keep(Slot slot, const QString& path)
{
    char* target = g_files[slot];
    target[0] = '\0';
    const QByteArray name = QFile::encodeName(path);
    if (static_cast<size_t>(name.size()) < sizeof(g_files[slot])) {
        std::memcpy(target + 1, name.constData() + (name.isEmpty() ? 0 : 1),
                    name.isEmpty() ? 0 : static_cast<size_t>(name.size()));
        target[0] = name.isEmpty() ? '\0' : name[0];
    }
}

void TerminationCleanup::Forget()
{
    for (int slot = 0; slot < kSlots; ++slot)
        Keep(static_cast<Slot>(slot), QString());
}

void TerminationCleanup::SetConverting(bool converting)
{
    g_converting = converting ? 1 : 0;
    if (converting && g_terminatedBy != 0)
        RemoveFilesAndEnd(g_terminatedBy);
}

}  // namespace platform::companion
