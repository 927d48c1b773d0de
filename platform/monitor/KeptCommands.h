#pragma once
// The commands the port monitor keeps, for this process, for the next jobs of their port: each
// has offered to take a stream of jobs (PV_ANSWER_VARIABLE) and waits for its next one. A
// command serves a job of the port only when it was started with the same words and the same
// environment that job would start it with, and still runs. Commands are ended when the port's
// job is aborted, when they have waited longer than kIdleSeconds, when the port's command
// changes, and when the monitor library is unloaded or the process exits.
#include "platform/monitor/StartedCommand.h"

#include <QByteArray>
#include <QString>

namespace platform::monitor {

class KeptCommands {
public:
    static constexpr int kIdleSeconds = 30;

    // What a command is started with: its words, the environment and the current folder.
    static QByteArray StartKey(const QStringList& words);

    // A command kept for the port that matches the key and still runs (the one kept last),
    // else an invalid one; kept commands that have ended or do not match are ended.
    static StartedCommand Take(const QString& port, const QByteArray& key);
    // How many commands with this key are kept for the port.
    static int Count(const QString& port, const QByteArray& key);
    // Keeps a command for one of the port's next jobs.
    static void Keep(const QString& port, const QByteArray& key, StartedCommand command);
    // Ends the commands kept for the port, or those not started with `key`.
    static void End(const QString& port);
    static void EndOthers(const QString& port, const QByteArray& key);
    static void EndAll();

    // Commands started with this key take streams of jobs.
    static void NoteStreams(const QByteArray& key);
    static bool Streams(const QByteArray& key);
};

}  // namespace platform::monitor
