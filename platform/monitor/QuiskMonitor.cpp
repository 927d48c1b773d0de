// Entry points of the redirection port monitor library ("quisk64.so", also reachable as
// "quisk.so"): the table of functions the spooler calls for every job.
#include "platform/monitor/MonitorInterface.h"
#include "platform/monitor/RedirectPort.h"

#include <QString>

#include <algorithm>
#include <cstring>

using platform::monitor::RedirectPort;

extern "C" {

// The opaque handle the spooler holds between OpenPort and ClosePort; each owns its own
// RedirectPort, so ports share no job state.
struct PvMonitorPort {
    RedirectPort port;
    explicit PvMonitorPort(const QString& name) : port(name) {}
};

namespace {

PvMonitorPort* OpenPort(const char* portName)
{
    const QString name = QString::fromUtf8(portName);
    // Passing no settings only asks whether the port's key exists; a port without one gets a null
    // handle, which each entry point below accepts.
    if (!RedirectPort::ReadSettings(name, nullptr))
        return nullptr;
    return new PvMonitorPort(name);
}

int StartDocPort(PvMonitorPort* port, const char*, uint32_t, const char*, const char* parameters)
{
    return port != nullptr && port->port.StartDoc(QString::fromUtf8(parameters)) ? 1 : 0;
}

int WritePort(PvMonitorPort* port, const void* data, uint32_t size, uint32_t* written)
{
    const bool ok = port != nullptr && port->port.Write(static_cast<const char*>(data), size);
    // All or nothing: the whole size is reported on success, zero on failure.
    if (written != nullptr)
        *written = ok ? size : 0;
    return ok ? 1 : 0;
}

int EndDocPort(PvMonitorPort* port)
{
    return port != nullptr && port->port.EndDoc() ? 1 : 0;
}

void AbortPort(PvMonitorPort* port)
{
    if (port != nullptr)
        port->port.Abort();
}

void ClosePort(PvMonitorPort* port)
{
    // Deleting the handle runs RedirectPort's destructor, which ends the port's running command.
    delete port;
}

uint32_t GetPortError(PvMonitorPort* port, char* buffer, uint32_t size)
{
    const QByteArray text = port != nullptr ? port->port.ErrorText().toUtf8() : QByteArray();
    if (buffer != nullptr && size > 0) {
        // Example: size 4 and a six-byte text copy three bytes and a NUL and return 6, so a return
        // of size or more tells the caller the text was cut.
        const auto copied = std::min<qsizetype>(text.size(), qsizetype{size} - 1);
        std::memcpy(buffer, text.constData(), static_cast<size_t>(copied));
        buffer[copied] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

const PvMonitorFunctions kFunctions = {
    sizeof(PvMonitorFunctions),
    OpenPort,
    StartDocPort,
    WritePort,
    EndDocPort,
    AbortPort,
    ClosePort,
    GetPortError,
};

}  // namespace

__attribute__((visibility("default"))) const PvMonitorFunctions* InitializePrintMonitor2(void)
{
    return &kFunctions;
}

}  // extern "C"
