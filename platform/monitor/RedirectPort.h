#pragma once
// One port of the redirection port monitor: for each job it runs the port's "Command" with the
// job's bytes on its standard input and waits at most "Delay" seconds for it to end. The port's
// settings are read from the registry stand-in, key
// "SYSTEM\CurrentControlSet\Control\Print\Monitors\Trevin\Ports\<port>". "ShowWindow", "RunUser"
// and "Output" are read and kept but change nothing here: there is no window to show, the
// command runs as the printing user, and its output goes nowhere.
//
// The command runs without a shell: its text is split into the program and its arguments
// (double quotes group words). A job runs on the thread that calls StartDoc/Write/EndDoc;
// Abort may come from any other thread and ends the command at once.
//
// A command that offers to wait for its job (the companion does: its start-up is the slow part
// of a job) is kept started for the port's next jobs, so that they find it ready
// (StandbyCommands). An abort ends those too.
#include "platform/monitor/StartedCommand.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

#include <sys/types.h>

namespace platform::monitor {

struct PortSettings {
    QString command;
    QString printer;
    quint32 showWindow = 0;
    quint32 runUser = 0;
    quint32 delay = 300;  // seconds
    quint32 output = 0;
};

class RedirectPort {
public:
    static const QString kMonitorName;  // "Trevin"
    static QString SettingsKey(const QString& portName);
    // False when the port has no settings key.
    static bool ReadSettings(const QString& portName, PortSettings* settings);
    // The program and its arguments of a command text; a text naming an existing file as a
    // whole is that program alone.
    static QStringList SplitCommand(const QString& command);

    explicit RedirectPort(QString portName);
    ~RedirectPort();
    RedirectPort(const RedirectPort&) = delete;
    RedirectPort& operator=(const RedirectPort&) = delete;

    // Reads the settings and starts the command. False when there is no command or it cannot start.
    bool StartDoc();
    // Feeds the command's standard input; false when the command is gone, the job was aborted or
    // the time is up.
    bool Write(const char* data, size_t size);
    // Closes the command's input and waits for it. True when it ended with exit code 0.
    bool EndDoc();
    // Ends the running command (terminate, then kill); the job fails.
    void Abort();

    int ExitCode() const { return m_exitCode; }
    // What the command of the last job wrote to its standard error, as one line: its last
    // distinct lines joined by blanks; empty when it wrote nothing. (What it writes is also
    // passed on to this process's standard error.)
    QString ErrorText() const;

private:
    bool TimeUp() const;
    void CloseInput();
    void EndCommand();
    bool WaitForExit(qint64 untilMs);
    bool Reaped();
    void StartStandbys();
    void ReadErrors();
    void CloseErrors();

    QString m_portName;
    PortSettings m_settings;
    QStringList m_words;     // the command of the running job
    QByteArray m_startKey;   // what it was started with (StandbyCommands::StartKey)
    StartedCommand m_command;  // its offer descriptor; the process and input are the members below
    int m_input = -1;
    int m_errors = -1;         // read end of the command's standard error
    QByteArray m_errorTail;    // the last bytes read from it
    qint64 m_deadlineMs = 0;
    int m_exitCode = -1;
    std::atomic<bool> m_aborted{false};
    std::mutex m_pidLock;  // guards m_pid against Abort on another thread
    pid_t m_pid = 0;
};

}  // namespace platform::monitor
