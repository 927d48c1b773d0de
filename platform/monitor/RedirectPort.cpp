#include "platform/monitor/RedirectPort.h"

#include "platform/monitor/StandbyCommands.h"
#include "platform/registry/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMonitor, "pagevane.monitor")

namespace platform::monitor {
namespace {

constexpr int kPollMs = 20;
// Commands kept started ahead: the companion's start-up takes longer than the rest of a job, so
// one for the next job and one for the job after.
constexpr int kStandbyCommands = 2;
// How much of the end of a command's standard error is kept, and how many of its last lines
// make the reason of a failed job.
constexpr qsizetype kErrorTailBytes = 4096;
constexpr int kReasonLines = 3;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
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
    CloseErrors();
}

bool RedirectPort::StartDoc()
{
    m_exitCode = -1;
    CloseErrors();
    m_errorTail.clear();
    if (!ReadSettings(m_portName, &m_settings)) {
        StandbyCommands::End(m_portName);
        return false;
    }
    m_words = SplitCommand(m_settings.command);
    if (m_words.isEmpty()) {
        qCWarning(lcMonitor) << "port" << m_portName << "has no command";
        StandbyCommands::End(m_portName);
        return false;
    }
    m_startKey = StandbyCommands::StartKey(m_words);
    m_command = StandbyCommands::Take(m_portName, m_startKey);
    if (!m_command.IsValid())
        m_command = StartedCommand::Start(m_words);
    if (!m_command.IsValid())
        return false;
    {
        std::lock_guard guard(m_pidLock);
        m_pid = m_command.TakePid();
    }
    m_input = m_command.TakeInput();
    m_errors = m_command.TakeErrors();
    m_deadlineMs = NowMs() + qint64{m_settings.delay} * 1000;
    if (m_aborted.load())  // aborted while starting
        EndCommand();
    return true;
}

// Keeps kStandbyCommands commands started for the port's next jobs; a command that cannot be
// started is left to the next job. An abort that came meanwhile ends them again.
void RedirectPort::StartStandbys()
{
    int kept = StandbyCommands::Count(m_portName, m_startKey);
    for (; kept < kStandbyCommands && !m_aborted.load(); ++kept) {
        StartedCommand standby = StartedCommand::Start(m_words);
        if (!standby.IsValid())
            break;
        StandbyCommands::Keep(m_portName, m_startKey, std::move(standby));
    }
    if (m_aborted.load())
        StandbyCommands::End(m_portName);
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
        // The command's complaints are read meanwhile: a full pipe would stop it reading its job.
        pollfd ready[2] = {{m_input, POLLOUT, 0}, {m_errors, POLLIN, 0}};
        const int count = ::poll(ready, m_errors >= 0 ? 2 : 1, kPollMs);
        ReadErrors();
        if (count <= 0 || (ready[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
            continue;
        const ssize_t wrote = ::write(m_input, data + done, size - done);
        if (wrote > 0)
            done += static_cast<size_t>(wrote);
        else if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;  // the command stopped reading
    }
    return true;
}

// The standby commands start once the job is handed over, so that they start up while it runs.
// Whether the command offers to be a standby is known when it has started, at the latest when it
// has ended.
bool RedirectPort::EndDoc()
{
    CloseInput();
    if (StandbyCommands::Offered(m_startKey))
        StartStandbys();
    const bool ended = WaitForExit(m_deadlineMs);
    if (!StandbyCommands::Offered(m_startKey) && m_command.HasOffered()) {
        StandbyCommands::NoteOffer(m_startKey);
        StartStandbys();
    }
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
    {
        std::lock_guard guard(m_pidLock);
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    StandbyCommands::End(m_portName);
}

void RedirectPort::CloseInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

// Waits until the command has ended, the time is up or the job was aborted. The wait wakes as
// soon as the process ends where the system offers a descriptor for it, else every kPollMs.
bool RedirectPort::WaitForExit(qint64 untilMs)
{
    int processDescriptor = -1;
    {
        std::lock_guard guard(m_pidLock);
        if (m_pid > 0)
            processDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    }
    bool ended = false;
    for (;;) {
        if (Reaped()) {
            ended = true;
            break;
        }
        if (m_aborted.load() || NowMs() >= untilMs)
            break;
        if (processDescriptor >= 0 || m_errors >= 0) {
            pollfd ready[2] = {{processDescriptor, POLLIN, 0}, {m_errors, POLLIN, 0}};
            ::poll(ready, 2, kPollMs);  // a negative descriptor is left out
        } else {
            ::usleep(kPollMs * 1000);
        }
        ReadErrors();
    }
    if (processDescriptor >= 0)
        ::close(processDescriptor);
    ReadErrors();
    return ended;
}

// Reads what the command has written to its standard error so far, passes it on to ours and
// keeps its end.
void RedirectPort::ReadErrors()
{
    if (m_errors < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_errors, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {  // every writer has gone
            CloseErrors();
            return;
        }
        if (got < 0)
            return;
        const ssize_t ignored = ::write(STDERR_FILENO, buffer, static_cast<size_t>(got));
        (void)ignored;
        m_errorTail.append(buffer, got);
        if (m_errorTail.size() > kErrorTailBytes)
            m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
    }
}

void RedirectPort::CloseErrors()
{
    if (m_errors >= 0)
        ::close(m_errors);
    m_errors = -1;
}

QString RedirectPort::ErrorText() const
{
    QStringList lines;
    for (const QByteArray& raw : m_errorTail.split('\n')) {
        const QString line = QString::fromUtf8(raw).simplified();
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - kReasonLines)).join(QLatin1Char(' '));
}

// True when the command has ended (its exit code is then kept) or there is none.
bool RedirectPort::Reaped()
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
    return false;
}

// Terminates the command, kills it when it does not go within a moment, and reaps it.
void RedirectPort::EndCommand()
{
    pid_t pid = 0;
    {
        std::lock_guard guard(m_pidLock);
        pid = std::exchange(m_pid, 0);
    }
    StartedCommand::End(pid);
}

}  // namespace platform::monitor
