/*
 * Starts a command without a shell, joined to this process by three non-blocking pipes: the parent
 * writes its standard input, reads its standard error, and reads an answer channel the child finds
 * on descriptor 3, named in PV_ANSWER_VARIABLE. NextAnswer and HasOffered split what arrives there
 * into lines and catch the stream offer. Reaped and IsRunning look at the process. End closes the
 * pipes, sends SIGTERM and then, after about 300 ms, SIGKILL. A moved-from command is left empty,
 * so its destructor does nothing.
 */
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

constexpr int kAnswerDescriptor = 3;
constexpr int kTerminateGraceMs = 300;
constexpr int kReapPollMs = 10;

// A command whose reader has gone must not end the spooling process with SIGPIPE.
void IgnoreBrokenPipes()
{
    struct sigaction current {};
    // A handler the host process already set is left alone; only the default, which would end the
    // process, is replaced, so a write to a gone command fails with EPIPE instead.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// The caller's environment with the variable that names the answer descriptor, and `extra`.
std::vector<QByteArray> CommandEnvironment(const QList<QByteArray>& extra)
{
    const QByteArray variable = QByteArray(PV_ANSWER_VARIABLE) + '=';
    std::vector<QByteArray> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const QByteArray text(*entry);
        // The name keeps its '=', so PATH= does not match PATHX=. Example: extra
        // PAGEVANE_JOB_PARAMETERS=x drops the inherited one, and the fresh value is appended after
        // the rest.
        const QByteArray name = text.left(text.indexOf('=') + 1);
        bool replaced = name == variable;
        for (const QByteArray& added : extra)
            replaced = replaced || added.startsWith(name);
        if (!replaced)
            entries.push_back(text);
    }
    entries.push_back(variable + QByteArray::number(kAnswerDescriptor));
    for (const QByteArray& added : extra)
        entries.push_back(added);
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

pid_t Spawn(const QStringList& words, const QList<QByteArray>& extra, int input, int answers,
            int errors)
{
    std::vector<QByteArray> encoded;
    for (const QString& word : words)
        encoded.push_back(QFile::encodeName(word));
    std::vector<char*> argv = Pointers(encoded);
    std::vector<QByteArray> environment = CommandEnvironment(extra);
    std::vector<char*> envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, answers, kAnswerDescriptor);
    ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    // The child starts with the default handling of SIGPIPE and SIGTERM.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // A signal ignored in the parent stays ignored across exec, so both are reset to default in
    // the child.
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::sigaddset(&defaults, SIGTERM);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // A word with a slash is run as that path; a bare name is looked up in PATH by posix_spawnp.
    const int spawned = words.first().contains(QLatin1Char('/'))
                            ? ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(),
                                            envp.data())
                            : ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(),
                                             envp.data());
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
    // With descriptor 0 closed, pipe2 may hand the read end out as 0; dup2 of 0 onto 0 would keep
    // close-on-exec and the child would lose it, so the end moves to 1 or above.
    if (ends[childSide] == childNumber) {
        const int moved = ::fcntl(ends[childSide], F_DUPFD_CLOEXEC, childNumber + 1);
        ::close(ends[childSide]);
        ends[childSide] = moved;
    }
    // False when the move failed; the pipe's other end is then still in ends for the caller to
    // close.
    return ends[childSide] >= 0;
}

}  // namespace

StartedCommand StartedCommand::Start(const QStringList& words, const QList<QByteArray>& environment)
{
    StartedCommand command;
    if (words.isEmpty())
        return command;
    int input[2] = {-1, -1};
    int answers[2] = {-1, -1};
    int errors[2] = {-1, -1};
    if (!MakePipe(input, 0, STDIN_FILENO) || !MakePipe(answers, 1, kAnswerDescriptor)
        || !MakePipe(errors, 1, STDERR_FILENO)) {
        for (int end : {input[0], input[1], answers[0], answers[1], errors[0], errors[1]}) {
            if (end >= 0)
                ::close(end);
        }
        return command;
    }
    IgnoreBrokenPipes();
    command.m_pid = Spawn(words, environment, input[0], answers[1], errors[1]);
    ::close(input[0]);
    ::close(answers[1]);
    ::close(errors[1]);
    command.m_input = input[1];
    command.m_answers = answers[0];
    command.m_errors = errors[0];
    // Non-blocking, so ReadAvailable stops when nothing is left and WriteAll can wait in poll
    // instead of hanging on a full pipe.
    for (const int descriptor : {command.m_errors, command.m_input, command.m_answers})
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    if (!command.IsValid())
        command.CloseDescriptors();
    return command;
}

StartedCommand::StartedCommand(StartedCommand&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0)),
      m_input(std::exchange(other.m_input, -1)),
      m_answers(std::exchange(other.m_answers, -1)),
      m_errors(std::exchange(other.m_errors, -1)),
      m_answerBuffer(std::exchange(other.m_answerBuffer, {})),
      m_offered(std::exchange(other.m_offered, false)),
      m_jobs(std::exchange(other.m_jobs, 0)),
      m_exitCode(std::exchange(other.m_exitCode, -1))
{
}

StartedCommand& StartedCommand::operator=(StartedCommand&& other) noexcept
{
    if (this != &other) {
        // Assigning over a command ends it first: its pipes close and its process is terminated.
        End();
        m_pid = std::exchange(other.m_pid, 0);
        m_input = std::exchange(other.m_input, -1);
        m_answers = std::exchange(other.m_answers, -1);
        m_errors = std::exchange(other.m_errors, -1);
        m_answerBuffer = std::exchange(other.m_answerBuffer, {});
        m_offered = std::exchange(other.m_offered, false);
        m_jobs = std::exchange(other.m_jobs, 0);
        m_exitCode = std::exchange(other.m_exitCode, -1);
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
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
           && info.si_pid == 0;
}

void StartedCommand::CloseInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

void StartedCommand::CloseErrors()
{
    if (m_errors >= 0)
        ::close(m_errors);
    m_errors = -1;
}

bool StartedCommand::ReadAvailable(int descriptor, QByteArray* into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Returns false at end-of-file, when every writer has closed, and true once read fails
        // otherwise, which on these non-blocking descriptors means nothing more is there yet; what
        // was read before is already appended.
        if (got == 0)
            return false;
        if (got < 0)
            return true;
        into->append(buffer, got);
    }
}

void StartedCommand::ReadAnswers()
{
    if (m_answers >= 0 && !ReadAvailable(m_answers, &m_answerBuffer)) {
        ::close(m_answers);  // the command has closed it, or ended
        m_answers = -1;
    }
}

std::optional<QByteArray> StartedCommand::NextAnswer()
{
    ReadAnswers();
    for (;;) {
        // Only whole lines leave the buffer: STREAM\nDONE\nFA yields DONE, sets the offer flag on
        // the way and keeps FA for the next call.
        const qsizetype end = m_answerBuffer.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        QByteArray line = m_answerBuffer.left(end);
        m_answerBuffer.remove(0, end + 1);
        if (line == PV_STREAM_OFFER) {
            m_offered = true;
            continue;
        }
        return line;
    }
}

bool StartedCommand::HasOffered()
{
    ReadAnswers();
    const QByteArray offer = QByteArray(PV_STREAM_OFFER) + '\n';
    // Unlike NextAnswer, this catches an offer only at the very start of the buffer, leaving later
    // lines queued untouched.
    if (!m_offered && m_answerBuffer.startsWith(offer)) {
        m_answerBuffer.remove(0, offer.size());
        m_offered = true;
    }
    return m_offered;
}

bool StartedCommand::Reaped()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    // ECHILD means the process can no longer be waited for, so it counts as ended with no exit
    // code; a process ended by a signal also gets -1.
    if (done == m_pid || (done < 0 && errno == ECHILD)) {
        m_exitCode = (done == m_pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        m_pid = 0;
        return true;
    }
    return false;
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
    for (int* descriptor : {&m_input, &m_answers, &m_errors}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
}

}  // namespace platform::monitor
