#include "platform/monitor/RedirectPort.h"

#include "platform/registry/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

Q_LOGGING_CATEGORY(lcMonitor, "pagevane.monitor")

namespace platform::monitor {
namespace {

constexpr int kPollMs = 20;
constexpr qint64 kTerminateGraceMs = 300;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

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

}  // namespace

const QString RedirectPort::kMonitorName = QStringLiteral("Trevin");

QString RedirectPort::SettingsKey(const QString& portName)
{
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\") + kMonitorName +
           QStringLiteral("\\Ports\\") + portName;
}

bool RedirectPort::ReadSettings(const QString& portName, PortSettings* settings)
{
    const QString key = SettingsKey(portName);
    if (Registry::OpenKey(RegHive::LocalMachine, key) != ERROR_SUCCESS)
        return false;
    PortSettings read;
    Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Command"), &read.command);
    Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Printer"), &read.printer);
    Registry::QueryDword(RegHive::LocalMachine, key, QStringLiteral("ShowWindow"), &read.showWindow);
    Registry::QueryDword(RegHive::LocalMachine, key, QStringLiteral("RunUser"), &read.runUser);
    Registry::QueryDword(RegHive::LocalMachine, key, QStringLiteral("Delay"), &read.delay);
    Registry::QueryDword(RegHive::LocalMachine, key, QStringLiteral("Output"), &read.output);
    if (settings != nullptr)
        *settings = read;
    return true;
}

QStringList RedirectPort::SplitCommand(const QString& command)
{
    // A command that names a program as a whole (its folder may hold blanks) is that program.
    if (QFileInfo(command).isFile())
        return {command};
    return QProcess::splitCommand(command);
}

RedirectPort::RedirectPort(QString portName) : m_portName(std::move(portName)) {}

RedirectPort::~RedirectPort()
{
    CloseInput();
    EndCommand();
}

bool RedirectPort::StartDoc()
{
    m_exitCode = -1;
    if (!ReadSettings(m_portName, &m_settings))
        return false;
    const QStringList words = SplitCommand(m_settings.command);
    if (words.isEmpty()) {
        qCWarning(lcMonitor) << "port" << m_portName << "has no command";
        return false;
    }
    std::vector<QByteArray> encoded;
    for (const QString& word : words)
        encoded.push_back(QFile::encodeName(word));
    std::vector<char*> argv;
    for (QByteArray& word : encoded)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    IgnoreBrokenPipes();
    pid_t pid = 0;
    // The child starts with the default handling of SIGPIPE and SIGTERM.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::sigaddset(&defaults, SIGTERM);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int spawned = words.first().contains(QLatin1Char('/'))
                            ? ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                            : ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
        ::close(fds[1]);
        qCWarning(lcMonitor) << "cannot run" << words.first() << ::strerror(spawned);
        return false;
    }
    {
        std::lock_guard guard(m_pidLock);
        m_pid = pid;
    }
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    m_input = fds[1];
    m_deadlineMs = NowMs() + qint64{m_settings.delay} * 1000;
    if (m_aborted.load())  // aborted while starting
        EndCommand();
    return true;
}

bool RedirectPort::TimeUp() const
{
    return NowMs() >= m_deadlineMs;
}

bool RedirectPort::Write(const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (m_input < 0 || m_aborted.load() || TimeUp())
            return false;
        pollfd ready{m_input, POLLOUT, 0};
        if (::poll(&ready, 1, kPollMs) <= 0)
            continue;
        const ssize_t wrote = ::write(m_input, data + done, size - done);
        if (wrote > 0)
            done += static_cast<size_t>(wrote);
        else if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;  // the command stopped reading
    }
    return true;
}

bool RedirectPort::EndDoc()
{
    CloseInput();
    const bool ended = WaitForExit(m_deadlineMs);
    if (!ended) {
        qCWarning(lcMonitor) << "command of port" << m_portName
                             << (m_aborted.load() ? "aborted" : "did not end in time");
        EndCommand();
        return false;
    }
    return m_exitCode == 0 && !m_aborted.load();
}

void RedirectPort::Abort()
{
    m_aborted.store(true);
    std::lock_guard guard(m_pidLock);
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

void RedirectPort::CloseInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

// Waits until the command has ended, the time is up or the job was aborted.
bool RedirectPort::WaitForExit(qint64 untilMs)
{
    for (;;) {
        {
            std::lock_guard guard(m_pidLock);
            if (m_pid <= 0)
                return true;
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid || (done < 0 && errno == ECHILD)) {
                m_exitCode = (done == m_pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
                m_pid = 0;
                return true;
            }
        }
        if (m_aborted.load() || NowMs() >= untilMs)
            return false;
        ::usleep(kPollMs * 1000);
    }
}

// Terminates the command, kills it when it does not go within a moment, and reaps it.
void RedirectPort::EndCommand()
{
    {
        std::lock_guard guard(m_pidLock);
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
    }
    const qint64 grace = NowMs() + kTerminateGraceMs;
    for (;;) {
        std::lock_guard guard(m_pidLock);
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid || done < 0) {
            m_pid = 0;
            return;
        }
        if (NowMs() >= grace) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = 0;
            return;
        }
        ::usleep(10 * 1000);
    }
}

}  // namespace platform::monitor
