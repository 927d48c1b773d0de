#pragma once
// The commands the port monitor keeps started for the next jobs of their port, for this process. A command qualifies once it has offered to wait for its job (PV_STANDBY_VARIABLE);
// one kept for a port serves the port's next job only when it was started with the same words
// and the same environment that job would start it with, and is still running. Commands left
// over are ended when they are replaced, when the port's job is aborted, when the port has no
// command any more, and when the monitor library is unloaded or the process exits.
#include "platform/monitor/StartedCommand.h"

#include <QByteArray>
#include <QString>

namespace platform::monitor {

class StandbyCommands {
public:
    // What a command is started with: its words, the environment and the current folder.
    static QByteArray StartKey(const QStringList& words);

    // The oldest command kept for the port that matches the key and still runs, else an invalid
    // one; kept commands before it that do not match or have ended are ended.
    static StartedCommand Take(const QString& port, const QByteArray& key);
    // How many commands with this key are kept for the port.
    static int Count(const QString& port, const QByteArray& key);
    // Keeps a started command for one of the port's next jobs.
    static void Keep(const QString& port, const QByteArray& key, StartedCommand command);
    // Ends the commands kept for the port.
    static void End(const QString& port);
    static void EndAll();

    // Commands started with this key wait for their jobs.
    static void NoteOffer(const QByteArray& key);
    static bool Offered(const QByteArray& key);
};

}  // namespace platform::monitor
