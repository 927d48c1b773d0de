#pragma once
// The C interface between the spooler and a port monitor library. The spooler loads the library
// named when the monitor was added (dlopen), asks it for its table of functions and sends every
// job through it: OpenPort, StartDocPort, WritePort (any number of times), EndDocPort, ClosePort.
// AbortPort may be called from any other thread while a job runs on the port; it ends the job.
// GetPortError tells, after a failed job, what its consumer said about the failure.
// Texts are UTF-8. Functions returning int give 1 for success and 0 for failure.
#include <cstdint>

extern "C" {

struct PvMonitorPort;

struct PvMonitorFunctions {
    uint32_t size;  // sizeof(PvMonitorFunctions) of the library
    // A port of this monitor, or null when the port has no settings.
    PvMonitorPort* (*OpenPort)(const char* portName);
    int (*StartDocPort)(PvMonitorPort* port, const char* printerName, uint32_t jobId,
                        const char* docName);
    int (*WritePort)(PvMonitorPort* port, const void* data, uint32_t size, uint32_t* written);
    // Hands the job to its consumer and waits for it to finish.
    int (*EndDocPort)(PvMonitorPort* port);
    void (*AbortPort)(PvMonitorPort* port);
    void (*ClosePort)(PvMonitorPort* port);
    // Why the port's last job failed, in its consumer's words (UTF-8; empty when it said
    // nothing): copies at most size - 1 bytes and a terminating NUL into buffer, and returns the
    // length of the whole text.
    uint32_t (*GetPortError)(PvMonitorPort* port, char* buffer, uint32_t size);
};

// A command that can be started before its job has arrived says so: the port monitor names a
// descriptor in this environment variable, and the command writes PV_STANDBY_OFFER to it when it
// starts. Such a command waits for the first byte of its job before it does anything the job
// depends on; the monitor may then keep one started for the port's next job.
#define PV_STANDBY_VARIABLE "PAGEVANE_STANDBY_FD"
#define PV_STANDBY_OFFER "1"

// The one symbol the spooler looks up.
typedef const PvMonitorFunctions* (*PvInitializeMonitorFn)(void);
#define PV_MONITOR_ENTRY_POINT "InitializePrintMonitor2"

}  // extern "C"
