#pragma once
// The spooler's objects as the registry stand-in keeps them (the keys are listed in Spooler.h):
// port monitors, their ports, printer drivers, printers and the user's default printer. Beside
// them, what a printer holds only while the process runs: the parameters its next jobs take to
// their port.
//
// Every call returns 0 or one of the spooler's error numbers (Spooler.h). Thread-safe: every
// read-modify-write of the objects holds the store's lock.
#include "platform/spooler/Spooler.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>

namespace platform::spooler {

class PrinterStore {
public:
    static QString MonitorKey(const QString& monitor);
    static QString PortKey(const QString& monitor, const QString& port);
    static QString PrinterKey(const QString& printer);
    static QString DriverKey(const QString& environment, const QString& driver);
    // The driver folder's name for a print environment ("x64", "w32x86"), "" for an unknown one.
    static QString EnvironmentFolder(const QString& environment);

    // Monitors. `loads` tells whether a monitor library can be loaded.
    QStringList Monitors() const;
    bool MonitorExists(const QString& name) const;
    long AddMonitor(const MonitorInfo2& info, const std::function<bool(const QString&)>& loads);
    long DeleteMonitor(const QString& name);

    // Ports. AddPort answers its status as the configuration channel does: 0, or
    // ERROR_ALREADY_EXISTS for a port that exists.
    quint32 AddPort(const QString& monitor, const QString& port);
    long DeletePort(const QString& port);

    // Drivers; the driver's files must be in `folder`.
    long AddPrinterDriver(const DriverInfo3& info, const QString& folder);
    long DeletePrinterDriver(const QString& environment, const QString& name);

    // Printers.
    bool PrinterExists(const QString& printer) const;
    // ERROR_SUCCESS, ERROR_ACCESS_DENIED (the printer's key, or `access` refused to this user)
    // or ERROR_INVALID_PRINTER_NAME.
    long CheckAccess(const QString& printer, quint32 access) const;
    long AddPrinter(const PrinterInfo2& info);
    long DeletePrinter(const QString& printer);
    long GetPrinter(const QString& printer, PrinterInfo2* info) const;
    long SetPrinter(const QString& printer, const PrinterInfo2& info);
    long SetDeniedAccess(const QString& printer, quint32 deniedAccess);
    bool IsDirect(const QString& printer) const;
    // The port of the printer and the library of the monitor that serves it.
    long PortOf(const QString& printer, QString* port, QString* monitorLibrary) const;

    // The parameters of the printer's next jobs (kept in memory only).
    void SetParameters(const QString& printer, const QString& parameters);
    QString Parameters(const QString& printer) const;

    // The user's default printer.
    long DefaultPrinter(QString* name) const;
    long SetDefaultPrinter(const QString& name);

private:
    QString MonitorOfPort(const QString& port) const;
    bool AnyPrinterUses(const QString& valueName, const QString& value) const;
    bool DriverExists(const QString& driver) const;

    mutable std::recursive_mutex m_lock;
    std::map<QString, QString> m_parameters;  // by printer name in lower case; guarded by m_lock
};

}  // namespace platform::spooler
