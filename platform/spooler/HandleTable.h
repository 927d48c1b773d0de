#pragma once
// The spooler's open handles: printers and configuration channels of monitors, each with the
// access it was opened with and the job being spooled on it (StartDocPrinter to
// EndDocPrinter). Thread-safe.
#include "platform/spooler/Spooler.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace platform::spooler {

// A job handed to the spooler, on its way to its printer's port.
struct SpooledJob {
    quint32 id = 0;
    QString printer;
    QString docName;
    QString parameters;  // the printer's job parameters when the job started
    QByteArray data;
};

class HandleTable {
public:
    struct Entry {
        bool xcv = false;  // a monitor's configuration channel
        QString name;      // the printer's name, or the monitor's for a channel
        quint32 access = 0;
    };

    PrinterHandle Open(Entry entry);
    bool Close(PrinterHandle handle);
    // A copy of the handle's entry; none for an unknown handle.
    std::optional<Entry> Find(PrinterHandle handle) const;

    // The job spooled on a printer handle. StartJob: false when the handle is unknown, a channel
    // or has a job already. AppendToJob and TakeJob: false without a job; TakeJob ends it.
    bool StartJob(PrinterHandle handle, SpooledJob job);
    bool AppendToJob(PrinterHandle handle, const char* data, qsizetype size);
    bool TakeJob(PrinterHandle handle, SpooledJob* job);
    // Gives the job spooled on `handle` other parameters; false without a job.
    bool SetJobParameters(PrinterHandle handle, const QString& parameters);

private:
    struct Opened {
        Entry entry;
        std::optional<SpooledJob> job;
    };

    mutable std::mutex m_lock;
    std::map<PrinterHandle, Opened> m_handles;  // guarded by m_lock
    PrinterHandle m_next = 1;                   // guarded by m_lock
};

}  // namespace platform::spooler
