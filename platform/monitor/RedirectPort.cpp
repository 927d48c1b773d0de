#include "platform/monitor/RedirectPort.h"

#include "platform/monitor/KeptCommands.h"
#include "platform/monitor/MonitorInterface.h"
#include "platform/registry/Registry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMonitor, "pagevane.monitor")

namespace platform::monitor {
namespace {

constexpr int kPollMs =
    100;  // the wait wakes at once for what the command does; this is for the time limit
// How much of the end of a command's standard error is kept, and how many of its last lines
// make the reason of a failed job.
constexpr qsizetype kErrorTailBytes = 4096;
constexpr int kReasonLines = 3;
// How long a command that has failed or served its jobs is given to end by itself.
constexpr qint64 kEndGraceMs = 2000;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray Header(const char* word, qsizetype length)
{
    return QByteArray(word) + ' ' + QByteArray::number(length) + '\n';
}

}  // namespace

const QString RedirectPort::kMonitorName = QStringLiteral("Trevin");

QString RedirectPort::SettingsKey(const QString& portName)
{
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\") + kMonitorName
           + QStringLiteral("\\Ports\\") + portName;
}

bool RedirectPort::ReadSettings(const QString& portName, PortSettings* settings)
{
    const QString key = SettingsKey(portName);
    if (Registry::OpenKey(RegHive::LocalMachine, key) != ERROR_SUCCESS)
        return false;
    PortSettings read;
    Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Command"), &read.command);
    Registry::QueryString(RegHive::LocalMachine, key, QStringLiteral("Printer"), &read.printer);
    Registry::QueryDword(RegHive::LocalMachine, key, QStringLiteral("ShowWindow"),
                         &read.showWindow);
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

RedirectPort::RedirectPort(QString portName) : m_portName(std::move(portName))
{
}

RedirectPort::~RedirectPort()
{
    EndCommand();
}

bool RedirectPort::StartDoc(const QString& parameters)
{
    m_exitCode = -1;
    m_errorTail.clear();
    m_answer.clear();
    if (!ReadSettings(m_portName, &m_settings)) {
        KeptCommands::End(m_portName);
        return false;
    }
    const QStringList words = SplitCommand(m_settings.command);
    if (words.isEmpty()) {
        qCWarning(lcMonitor) << "port" << m_portName << "has no command";
        KeptCommands::End(m_portName);
        return false;
    }
    m_program = QFileInfo(words.first()).fileName();
    m_startKey = KeptCommands::StartKey(words);
    KeptCommands::EndOthers(m_portName, m_startKey);  // the port's command has changed
    m_streamed = KeptCommands::Streams(m_startKey);
    m_deadlineMs = NowMs() + qint64{m_settings.delay} * 1000;
    if (!m_streamed) {
        const QByteArray variable = QByteArray(PV_PARAMETERS_VARIABLE) + '=' + parameters.toUtf8();
        SetCommand(StartedCommand::Start(words, {variable}));
        return m_command.IsValid();
    }
    // A kept command that has gone meanwhile fails at the first word of the job; a new one
    // takes its place.
    const QByteArray utf8 = parameters.toUtf8();
    const QByteArray header = Header(PV_JOB_HEADER, utf8.size()) + utf8;
    for (StartedCommand kept = KeptCommands::Take(m_portName, m_startKey); kept.IsValid();
         kept = KeptCommands::Take(m_portName, m_startKey)) {
        SetCommand(std::move(kept));
        if (WriteAll(header.constData(), static_cast<size_t>(header.size())))
            return true;
        if (m_aborted.load())
            return true;  // the job fails at its first write
        EndCommand();
        m_errorTail.clear();
    }
    SetCommand(StartedCommand::Start(words));
    if (!m_command.IsValid())
        return false;
    WriteAll(header.constData(), static_cast<size_t>(header.size()));
    return true;
}

void RedirectPort::SetCommand(StartedCommand command)
{
    m_command = std::move(command);
    std::lock_guard guard(m_pidLock);
    m_pid = m_command.Pid();
    if (m_aborted.load() && m_pid > 0)  // aborted while starting
        ::kill(m_pid, SIGTERM);
}

bool RedirectPort::TimeUp() const
{
    return NowMs() >= m_deadlineMs;
}

bool RedirectPort::Write(const char* data, size_t size)
{
    if (m_streamed) {
        const QByteArray header = Header(PV_JOB_DATA, static_cast<qsizetype>(size));
        if (!WriteAll(header.constData(), static_cast<size_t>(header.size())))
            return false;
    }
    return WriteAll(data, size);
}

bool RedirectPort::WriteAll(const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (m_command.Input() < 0 || m_aborted.load() || TimeUp())
            return false;
        // The command's complaints are read meanwhile: a full pipe would stop it reading its job.
        pollfd ready[2] = {{m_command.Input(), POLLOUT, 0}, {m_command.Errors(), POLLIN, 0}};
        const int count = ::poll(ready, m_command.Errors() >= 0 ? 2 : 1, kPollMs);
        ReadErrors();
        if (count <= 0 || (ready[0].revents & (POLLOUT | POLLERR | POLLHUP)) == 0)
            continue;
        const ssize_t wrote = ::write(m_command.Input(), data + done, size - done);
        if (wrote > 0)
            done += static_cast<size_t>(wrote);
        else if (wrote < 0 && errno != EAGAIN && errno != EINTR)
            return false;  // the command stopped reading
    }
    return true;
}

bool RedirectPort::EndDoc()
{
    if (!m_streamed) {
        m_command.CloseInput();
        const bool ended = WaitForExit();
        if (m_command.HasOffered())
            KeptCommands::NoteStreams(m_startKey);
        if (!ended) {
            qCWarning(lcMonitor) << "command of port" << m_portName
                                 << (m_aborted.load() ? "aborted" : "did not end in time");
            NoteTimeUp();
            EndCommand();
            return false;
        }
        return m_exitCode == 0 && !m_aborted.load();
    }
    const QByteArray end = QByteArray(PV_JOB_END) + '\n';
    const bool done = WriteAll(end.constData(), static_cast<size_t>(end.size())) && WaitForAnswer();
    if (done && !m_aborted.load()) {
        m_command.CountJob();
        if (m_command.JobsServed() < kJobsPerCommand) {
            {
                std::lock_guard guard(m_pidLock);
                m_pid = 0;
            }
            KeptCommands::Keep(m_portName, m_startKey, std::move(m_command));
            m_command = StartedCommand();
            return true;
        }
    }
    if (!done && m_answer.isEmpty()) {
        qCWarning(lcMonitor) << "command of port" << m_portName
                             << (m_aborted.load() ? "aborted" : "gave no answer in time");
        NoteTimeUp();
    }
    // A command that failed ends by itself, as does one asked to end (its input closed).
    m_command.CloseInput();
    if (!m_aborted.load()) {
        m_deadlineMs = std::min(m_deadlineMs, NowMs() + kEndGraceMs);
        WaitForExit();
    }
    EndCommand();
    return done && !m_aborted.load();
}

// A job that ran out of time says so, unless its command said why it failed.
void RedirectPort::NoteTimeUp()
{
    if (m_aborted.load() || !TimeUp() || !m_answer.isEmpty())
        return;
    m_answer = QStringLiteral("%1 did not finish the job within %2 s")
                   .arg(m_program)
                   .arg(m_settings.delay);
}

void RedirectPort::Abort()
{
    m_aborted.store(true);
    {
        std::lock_guard guard(m_pidLock);
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
    }
    KeptCommands::End(m_portName);
}

// Waits for the command's answer to the job: true for "done"; false for a failure (its reason
// kept), no answer in time, an abort or a command that ended without answering.
bool RedirectPort::WaitForAnswer()
{
    bool done = false;
    const Wait waited = WaitForCommand([this, &done] {
        const std::optional<QByteArray> line = m_command.NextAnswer();
        if (!line)
            return false;
        done = *line == PV_JOB_DONE;
        if (!done)
            m_answer = QString::fromUtf8(line->startsWith(PV_JOB_FAILED) ? line->mid(
                                             static_cast<qsizetype>(qstrlen(PV_JOB_FAILED)))
                                                                         : *line)
                           .trimmed();
        return true;
    });
    return waited == Wait::Answered && done;
}

// Waits until the command has ended (true), the time is up or the job was aborted. What it
// answers meanwhile (a plain job's command may offer streams) is read as it comes, and kept.
bool RedirectPort::WaitForExit()
{
    return WaitForCommand([this] {
               m_command.HasOffered();
               return false;
           })
           == Wait::Ended;
}

// Waits until `answered` says so, the command has ended (its exit code is then kept), the time
// is up or the job was aborted. The wait wakes as soon as the command answers, writes or ends.
RedirectPort::Wait RedirectPort::WaitForCommand(const std::function<bool()>& answered)
{
    int processDescriptor = -1;
    {
        std::lock_guard guard(m_pidLock);
        if (m_pid > 0)
            processDescriptor = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    }
    Wait result = Wait::Stopped;
    for (;;) {
        ReadErrors();
        if (answered()) {
            result = Wait::Answered;
            break;
        }
        bool ended = false;
        {
            std::lock_guard guard(m_pidLock);
            ended = m_command.Reaped();
            if (ended) {
                m_pid = 0;
                m_exitCode = m_command.ExitCode();
            }
        }
        if (ended) {
            ReadErrors();
            result = answered() ? Wait::Answered : Wait::Ended;
            break;
        }
        if (m_aborted.load() || TimeUp())
            break;
        pollfd ready[3] = {{processDescriptor, POLLIN, 0},
                           {m_command.Errors(), POLLIN, 0},
                           {m_command.Answers(), POLLIN, 0}};
        ::poll(ready, 3, kPollMs);  // a negative descriptor is left out
    }
    if (processDescriptor >= 0)
        ::close(processDescriptor);
    return result;
}

// Reads what the command has written to its standard error so far, passes it on to ours and
// keeps its end.
void RedirectPort::ReadErrors()
{
    const int errors = m_command.Errors();
    if (errors < 0)
        return;
    QByteArray said;
    if (!StartedCommand::ReadAvailable(errors, &said))
        m_command.CloseErrors();  // every writer has gone
    if (said.isEmpty())
        return;
    const ssize_t ignored = ::write(STDERR_FILENO, said.constData(),
                                    static_cast<size_t>(said.size()));
    (void)ignored;
    m_errorTail.append(said);
    if (m_errorTail.size() > kErrorTailBytes)
        m_errorTail.remove(0, m_errorTail.size() - kErrorTailBytes);
}

QString RedirectPort::ErrorText() const
{
    if (!m_answer.isEmpty())
        return m_answer;
    QStringList lines;
    for (const QByteArray& raw : m_errorTail.split('\n')) {
        const QString line = QString::fromUtf8(raw).simplified();
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - kReasonLines)).join(QLatin1Char(' '));
}

// Terminates the command, kills it when it does not go within a moment, and reaps it.
void RedirectPort::EndCommand()
{
    {
        std::lock_guard guard(m_pidLock);
        m_pid = 0;
    }
    m_command.End();
}

}  // namespace platform::monitor
