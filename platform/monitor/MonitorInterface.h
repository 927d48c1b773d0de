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
    // `parameters`: the job's parameters, as its printer had them when the job started.
    int (*StartDocPort)(PvMonitorPort* port, const char* printerName, uint32_t jobId,
                        const char* docName, const char* parameters);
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

// How the redirect port hands jobs to its command.
//
// Plain: the command gets the job's bytes on its standard input and ends when it is done; exit
// code 0 tells that the job went well. The job's parameters are in the environment variable
// PV_PARAMETERS_VARIABLE.
//
// Streamed: a command that can take many jobs says so when it starts: it writes the line
// PV_STREAM_OFFER to the descriptor named in the environment variable PV_ANSWER_VARIABLE. From
// then on the port monitor may keep it for the port's next jobs and send each job on its
// standard input as
//     PV_JOB_HEADER, a blank, the length n of the parameters, a line feed, the n bytes of the
//         parameters (UTF-8);
//     any number of PV_JOB_DATA, a blank, a length n, a line feed and n bytes of the job;
//     PV_JOB_END and a line feed.
// The command answers each job with one line on the answer descriptor: PV_JOB_DONE, or
// PV_JOB_FAILED, a blank and why; after a failure it ends. Closing its standard input asks it
// to end. A command that has offered still takes a plain job (its first bytes are not
// PV_JOB_HEADER).
#define PV_ANSWER_VARIABLE "PAGEVANE_ANSWER_FD"
#define PV_PARAMETERS_VARIABLE "PAGEVANE_JOB_PARAMETERS"
#define PV_STREAM_OFFER "STREAM"
#define PV_JOB_HEADER "PAGEVANE-JOB"
#define PV_JOB_DATA "DATA"
#define PV_JOB_END "END"
#define PV_JOB_DONE "DONE"
#define PV_JOB_FAILED "FAILED"

// The one symbol the spooler looks up.
typedef const PvMonitorFunctions* (*PvInitializeMonitorFn)(void);
#define PV_MONITOR_ENTRY_POINT "InitializePrintMonitor2"

}  // extern "C"
