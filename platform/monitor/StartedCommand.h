#pragma once
// A command started by the port monitor: its process, the write end of its standard input, the
// read end of its answer descriptor (PV_ANSWER_VARIABLE: where a command that takes a stream of
// jobs offers so and answers each job) and the read end of its standard error, kept so that the
// monitor can tell why a job failed. The command runs without a shell, with the caller's
// environment plus the answer variable and any extra variables given, and its standard output
// going to /dev/null.
#include <QByteArray>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace platform::monitor {

class StartedCommand {
public:
    // An invalid command (with a line in the log) when the program cannot be started.
    // `environment`: extra "NAME=value" entries.
    static StartedCommand Start(const QStringList& words,
                                const QList<QByteArray>& environment = {});

    StartedCommand() = default;
    StartedCommand(StartedCommand&& other) noexcept;
    StartedCommand& operator=(StartedCommand&& other) noexcept;
    ~StartedCommand();
    StartedCommand(const StartedCommand&) = delete;
    StartedCommand& operator=(const StartedCommand&) = delete;

    bool IsValid() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // True while the process has not ended (it is not reaped).
    bool IsRunning() const;
    int Input() const { return m_input; }
    int Errors() const { return m_errors; }
    int Answers() const { return m_answers; }
    void CloseInput();
    void CloseErrors();

    // Reads what the command has answered so far. The next whole answer line (without its line
    // feed), or none; a stream offer is taken in and not given out as a line.
    std::optional<QByteArray> NextAnswer();
    // Reads what the command has answered so far; true once it has offered to take a stream of
    // jobs.
    bool HasOffered();
    // How many jobs the command has served.
    int JobsServed() const { return m_jobs; }
    void CountJob() { ++m_jobs; }

    // When the process has ended: reaps it, keeps its exit code (-1 when it did not exit on its
    // own) and gives true. Without a process: true.
    bool Reaped();
    int ExitCode() const { return m_exitCode; }
    // Ends the process: terminate, kill when it does not go within a moment, reap.
    void End();
    static void End(pid_t pid);

    // Appends what a non-blocking descriptor has to read now to `into`; false once every writer
    // of it has gone.
    static bool ReadAvailable(int descriptor, QByteArray* into);

private:
    void ReadAnswers();
    void CloseDescriptors();

    pid_t m_pid = 0;
    int m_input = -1;
    int m_answers = -1;
    int m_errors = -1;
    QByteArray m_answerBuffer;
    bool m_offered = false;
    int m_jobs = 0;
    int m_exitCode = -1;
};

}  // namespace platform::monitor
