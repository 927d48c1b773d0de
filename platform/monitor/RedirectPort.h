#pragma once
// One port of the redirection port monitor: for each job it runs the port's "Command" with the
// job's bytes on its standard input and waits at most "Delay" seconds for it. The port's
// settings are read from the registry stand-in, key
// "SYSTEM\CurrentControlSet\Control\Print\Monitors\Trevin\Ports\<port>". "ShowWindow", "RunUser"
// and "Output" are read and kept but change nothing here: there is no window to show, the
// command runs as the printing user, and its output goes nowhere.
//
// The command runs without a shell: its text is split into the program and its arguments
// (double quotes group words). A job runs on the thread that calls StartDoc/Write/EndDoc;
// Abort may come from any other thread and ends the command at once.
//
// A command that takes streams of jobs (the companion does: its start-up is the slow part of a
// job, see MonitorInterface.h) gets its first job plain, and from then on the port's jobs are
// streamed to commands of that kind that are kept running between jobs (KeptCommands): one per
// job running at once, each for at most kJobsPerCommand jobs. A command that failed a job, did
// not answer in time or was aborted is ended; the next job gets a new one. An abort ends the
// port's kept commands too.
#include "platform/monitor/StartedCommand.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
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
    // A command serves this many streamed jobs, then a new one takes over (its memory stays
    // bounded whatever the jobs leave behind).
    static constexpr int kJobsPerCommand = 200;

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

    // Reads the settings and starts the command (or takes a kept one) for a job with these
    // parameters. False when there is no command or it cannot start.
    bool StartDoc(const QString& parameters = {});
    // Feeds the command's standard input; false when the command is gone, the job was aborted or
    // the time is up.
    bool Write(const char* data, size_t size);
    // Ends the job's input and waits for the command's answer (streamed) or end (plain). True
    // when the job went well: the answer "done", or exit code 0.
    bool EndDoc();
    // Ends the running command (terminate, then kill); the job fails.
    void Abort();

    int ExitCode() const { return m_exitCode; }
    // Why the last job failed, as one line: the command's own answer, else the last distinct
    // lines it wrote to its standard error during the job joined by blanks; empty when it said
    // nothing. (What it writes is also passed on to this process's standard error.)
    QString ErrorText() const;

private:
    bool TimeUp() const;
    bool WriteAll(const char* data, size_t size);
    bool WaitForAnswer();
    bool WaitForExit();
    enum class Wait { Answered, Ended, Stopped };  // stopped: the time is up, or an abort
    Wait WaitForCommand(const std::function<bool()>& answered);
    void ReadErrors();
    void NoteTimeUp();
    void EndCommand();
    void SetCommand(StartedCommand command);

    QString m_portName;
    PortSettings m_settings;
    QString m_program;         // the file name of the port's command, for the reasons given
    QByteArray m_startKey;     // the key the command was started with (KeptCommands::StartKey)
    bool m_streamed = false;   // the job is streamed to a command that takes many
    StartedCommand m_command;  // the job's command; Abort reaches its process by m_pid
    QByteArray m_errorTail;    // the last bytes the command wrote to its standard error
    QString m_answer;          // why the command said the job failed
    qint64 m_deadlineMs = 0;
    int m_exitCode = -1;
    std::atomic<bool> m_aborted{false};
    std::mutex m_pidLock;  // guards m_pid against Abort on another thread
    pid_t m_pid = 0;
};

}  // namespace platform::monitor
