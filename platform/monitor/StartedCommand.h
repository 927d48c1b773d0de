#pragma once
// A command started by the port monitor: its process, the write end of its standard input and
// the read end of the descriptor on which it may offer to be started ahead of its job (see
// PV_STANDBY_VARIABLE). The command runs without a shell, with the caller's environment plus that
// variable, standard output going to /dev/null and standard error into a pipe whose read end is
// kept here too, so that the monitor can tell why a job failed.
#include <QStringList>

#include <sys/types.h>

namespace platform::monitor {

class StartedCommand {
public:
    // An invalid command (with a line in the log) when the program cannot be started.
    static StartedCommand Start(const QStringList& words);

    StartedCommand() = default;
    StartedCommand(StartedCommand&& other) noexcept;
    StartedCommand& operator=(StartedCommand&& other) noexcept;
    ~StartedCommand();
    StartedCommand(const StartedCommand&) = delete;
    StartedCommand& operator=(const StartedCommand&) = delete;

    bool IsValid() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // True while the process has not ended.
    bool IsRunning() const;
    // True when the command has offered to be started ahead of its job (it need not have ended).
    bool HasOffered() const;
    // Hand over the input descriptor, the read end of the command's standard error and the
    // process (the caller then ends and reaps it); the offer descriptor stays here.
    int TakeInput();
    int TakeErrors();
    pid_t TakePid();
    // Ends the process: terminate, kill when it does not go within a moment, reap.
    void End();
    static void End(pid_t pid);

private:
    void CloseDescriptors();

    pid_t m_pid = 0;
    int m_input = -1;
    int m_offer = -1;
    int m_errors = -1;
};

}  // namespace platform::monitor
