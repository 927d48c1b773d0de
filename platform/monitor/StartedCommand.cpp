#include "platform/monitor/StartedCommand.h"

#include "platform/monitor/MonitorInterface.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Q_DECLARE_LOGGING_CATEGORY(lcMonitor)

namespace platform::monitor {
namespace {

constexpr int kOfferDescriptor = 3;
constexpr int kTerminateGraceMs = 300;
constexpr int kReapPollMs = 10;

// A command whose reader has gone must not end the spooling process with SIGPIPE.
void IgnoreBrokenPipes()
{
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// The caller's environment with the variable that names the offer descriptor.
std::vector<QByteArray> CommandEnvironment()
{
    const QByteArray variable = QByteArray(PV_STANDBY_VARIABLE) + '=';
    std::vector<QByteArray> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!QByteArray(*entry).startsWith(variable))
            entries.emplace_back(*entry);
    }
    entries.push_back(variable + QByteArray::number(kOfferDescriptor));
    return entries;
}

std::vector<char*> Pointers(std::vector<QByteArray>& texts)
{
    std::vector<char*> pointers;
    for (QByteArray& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

pid_t Spawn(const QStringList& words, int input, int offer, int errors)
{
    std::vector<QByteArray> encoded;
    for (const QString& word : words)
        encoded.push_back(QFile::encodeName(word));
    std::vector<char*> argv = Pointers(encoded);
    std::vector<QByteArray> environment = CommandEnvironment();
    std::vector<char*> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, offer, kOfferDescriptor);
    ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    // The child starts with the default handling of SIGPIPE and SIGTERM.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::sigaddset(&defaults, SIGTERM);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = words.first().contains(QLatin1Char('/'))
                            ? ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                            : ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        qCWarning(lcMonitor) << "cannot run" << words.first() << ::strerror(spawned);
        return 0;
    }
    return pid;
}

// A pipe whose ends are closed on exec; the end the child gets is moved off the descriptor it is
// going to have there (a descriptor duplicated onto itself would keep its close-on-exec flag).
bool MakePipe(int ends[2], int childSide, int childNumber)
{
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    if (ends[childSide] == childNumber) {
        const int moved = ::fcntl(ends[childSide], F_DUPFD_CLOEXEC, childNumber + 1);
        ::close(ends[childSide]);
        ends[childSide] = moved;
    }
    return ends[childSide] >= 0;
}

}  // namespace

StartedCommand StartedCommand::Start(const QStringList& words)
{
    StartedCommand command;
    if (words.isEmpty())
        return command;
    int input[2] = {-1, -1};
    int offer[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if (!MakePipe(input, 0, STDIN_FILENO) || !MakePipe(offer, 1, kOfferDescriptor) ||
        !MakePipe(errors, 1, STDERR_FILENO)) {
        for (int end : {input[0], input[1], offer[0], offer[1], errors[0], errors[1]}) {
            if (end >= 0)
                ::close(end);
        }
        return command;
    }
    IgnoreBrokenPipes();
    command.m_pid = Spawn(words, input[0], offer[1], errors[1]);
    ::close(input[0]);
    ::close(offer[1]);
    ::close(errors[1]);
    command.m_input = input[1];
    command.m_offer = offer[0];
    command.m_errors = errors[0];
    ::fcntl(command.m_errors, F_SETFL, ::fcntl(command.m_errors, F_GETFL) | O_NONBLOCK);
    ::fcntl(command.m_input, F_SETFL, ::fcntl(command.m_input, F_GETFL) | O_NONBLOCK);
    ::fcntl(command.m_offer, F_SETFL, ::fcntl(command.m_offer, F_GETFL) | O_NONBLOCK);
    if (!command.IsValid())
        command.CloseDescriptors();
    return command;
}

StartedCommand::StartedCommand(StartedCommand&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)),
      m_input(std::exchange(other.m_input, -1)),
      m_offer(std::exchange(other.m_offer, -1)),
      m_errors(std::exchange(other.m_errors, -1))
{
}

StartedCommand& StartedCommand::operator=(StartedCommand&& other) noexcept
{
    if (this != &other) {
        End();
        m_pid = std::exchange(other.m_pid, 0);
        m_input = std::exchange(other.m_input, -1);
        m_offer = std::exchange(other.m_offer, -1);
        m_errors = std::exchange(other.m_errors, -1);
    }
    return *this;
}

StartedCommand::~StartedCommand()
{
    End();
}

bool StartedCommand::IsRunning() const
{
    if (m_pid <= 0)
        return false;
    siginfo_t info{};
    // Looks without reaping: the process stays ours to end or to wait for.
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

bool StartedCommand::HasOffered() const
{
    char answer = 0;
    return m_offer >= 0 && ::read(m_offer, &answer, 1) == 1 && answer == PV_STANDBY_OFFER[0];
}

int StartedCommand::TakeInput()
{
    return std::exchange(m_input, -1);
}

int StartedCommand::TakeErrors()
{
    return std::exchange(m_errors, -1);
}

pid_t StartedCommand::TakePid()
{
    return std::exchange(m_pid, 0);
}

void StartedCommand::End()
{
    CloseDescriptors();
    End(std::exchange(m_pid, 0));
}

void StartedCommand::End(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < kTerminateGraceMs; waited += kReapPollMs) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            return;
        ::usleep(kReapPollMs * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

void StartedCommand::CloseDescriptors()
{
    for (int* descriptor : {&m_input, &m_offer, &m_errors}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
}

}  // namespace platform::monitor
