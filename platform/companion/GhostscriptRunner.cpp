#include "platform/companion/GhostscriptRunner.h"

#include "platform/companion/OutputFinisher.h"
#include "platform/monitor/MonitorInterface.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::companion {
namespace {

const QString kJobInput = QStringLiteral("-");
// Where Ghostscript writes while it waits for its job: its output device needs an output file
// to open, and nothing is written there that anyone reads.
const QString kNowhere = QStringLiteral("/dev/null");

// What the termination handler may touch: the partial output and its encrypted copy, whether a
// conversion runs, the signal that came while none ran and the pipe that wakes the wait for the
// job.
char g_partial[4096] = {};
char g_encrypted[4096] = {};
volatile sig_atomic_t g_converting = 0;
volatile sig_atomic_t g_terminatedBy = 0;
int g_wake[2] = {-1, -1};

// During a conversion: remove the partial output and leave at once. Before it (Ghostscript
// starting or waiting for the job): note the signal and wake the wait, so that Ghostscript is
// ended properly and takes its scratch files with it.
extern "C" void OnTermination(int signalNumber)
{
    if (g_converting != 0) {
        if (g_partial[0] != '\0')
            ::unlink(g_partial);
        if (g_encrypted[0] != '\0')
            ::unlink(g_encrypted);
        ::_exit(128 + signalNumber);
    }
    g_terminatedBy = signalNumber;
    if (g_wake[1] >= 0) {
        const ssize_t ignored = ::write(g_wake[1], "x", 1);
        (void)ignored;
    }
}

// True when the job on standard input ("-", last) is Ghostscript's only input: no file names,
// no PostScript given with -c, no other option that reads. Only then can Ghostscript be started
// before the job arrives.
bool ReadsOnlyTheJob(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.last() != kJobInput)
        return false;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-c") ||
            argument.startsWith(QLatin1String("-f")) || argument.startsWith(QLatin1String("-@")) ||
            argument == QLatin1String("-_") || argument == QLatin1String("-+"))
            return false;
    }
    return true;
}

// A PostScript string holding these bytes, every byte written as an octal escape.
QByteArray PostScriptString(const QByteArray& bytes)
{
    QByteArray text = "(";
    for (char byte : bytes)
        text += '\\' + QByteArray::number(static_cast<unsigned char>(byte), 8).rightJustified(3, '0');
    return text + ')';
}

// Keeps `path` where the termination handler finds it ("" when it does not fit).
void KeepForTermination(char (&slot)[4096], const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    slot[0] = '\0';
    if (static_cast<size_t>(name.size()) < sizeof(slot))
        std::memcpy(slot, name.constData(), static_cast<size_t>(name.size()) + 1);
}

}  // namespace

GhostscriptRunner::GhostscriptRunner(QString argumentPath) : m_argumentPath(std::move(argumentPath)) {}

GhostscriptRunner::~GhostscriptRunner()
{
    EndInstance();
}

void GhostscriptRunner::InstallTerminationCleanup()
{
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        g_wake[0] = g_wake[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnTermination;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

int GhostscriptRunner::TerminatedBy()
{
    return g_terminatedBy;
}

void GhostscriptRunner::OfferStandby()
{
    bool ok = false;
    const int descriptor = qEnvironmentVariableIntValue(PV_STANDBY_VARIABLE, &ok);
    if (!ok || descriptor <= STDERR_FILENO)
        return;
    if (::write(descriptor, PV_STANDBY_OFFER, 1) < 0)
        std::fprintf(stderr, "zirir: cannot answer the port monitor: %s\n", std::strerror(errno));
    ::close(descriptor);
}

bool GhostscriptRunner::ReadArgumentFile(QByteArray* bytes) const
{
    QFile file(m_argumentPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

void GhostscriptRunner::Prepare()
{
    QByteArray bytes;
    if (ReadArgumentFile(&bytes))
        Start(bytes);
}

bool GhostscriptRunner::WaitForJob()
{
    pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    while (g_terminatedBy == 0 && ::poll(ready, g_wake[0] >= 0 ? 2 : 1, -1) < 0) {
        if (errno != EINTR)
            return true;  // Ghostscript will meet the same trouble and say so
    }
    if (g_terminatedBy != 0)
        return false;
    const short input = ready[0].revents;
    if ((input & POLLIN) == 0)
        return (input & (POLLERR | POLLNVAL)) != 0;
    int waiting = 0;  // bytes ready; a file or pipe at its end has none
    return ::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting > 0;
}

GhostscriptRunner::Result GhostscriptRunner::Convert()
{
    g_converting = 1;
    if (g_terminatedBy != 0)
        ::_exit(128 + g_terminatedBy);
    QByteArray bytes;
    if (!ReadArgumentFile(&bytes)) {
        std::fprintf(stderr, "zirir: cannot read %s\n", qPrintable(m_argumentPath));
        return NoArguments;
    }
    if (m_instance != nullptr && bytes == m_startedWith)
        return RunPrepared();
    EndInstance();
    const Result started = Start(bytes);
    if (started != Done)
        return started;
    return m_instance != nullptr ? RunPrepared() : RunNow();
}

// Reads the argument file's options and loads Ghostscript. When Ghostscript can wait for the
// job it starts now, its output going nowhere; other argument files start with the job (RunNow).
GhostscriptRunner::Result GhostscriptRunner::Start(const QByteArray& bytes)
{
    m_arguments.Parse(bytes);
    m_startedWith = bytes;
    if (m_arguments.Arguments().isEmpty() || m_arguments.OutputFile().isEmpty())
        return NoArguments;
    if (m_arguments.Library().isEmpty() || !m_gs.Load(m_arguments.Library()))
        return NoLibrary;
    if (ReadsOnlyTheJob(m_arguments.Arguments())) {
        ArgumentFile waiting = m_arguments;
        waiting.SetOutputFile(kNowhere);
        QStringList arguments = waiting.Arguments();
        arguments.removeLast();
        m_startCode = StartInstance(arguments);
    }
    return Done;
}

int GhostscriptRunner::StartInstance(const QStringList& arguments)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments)
        encoded.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int code = m_gs.newInstance(&m_instance, nullptr);
    if (code < 0) {
        m_instance = nullptr;
        return code;
    }
    code = m_gs.setArgEncoding(m_instance, GhostscriptLibrary::kArgEncodingUtf8);
    if (code == 0)
        code = m_gs.initWithArgs(m_instance, static_cast<int>(arguments.size()), argv.data());
    return code == GhostscriptLibrary::kErrorQuit ? 0 : code;
}

// Points the waiting Ghostscript at the partial output and has it read the job.
GhostscriptRunner::Result GhostscriptRunner::RunPrepared()
{
    UsePartialOutput();
    const QByteArray partial = m_partial.toUtf8();
    int code = m_startCode;
    if (code == 0 && m_gs.CanPermitPaths())
        code = m_gs.addControlPath(m_instance, GhostscriptLibrary::kPermitFileWriting, partial.constData());
    if (code == 0)
        code = RunString("<< /OutputFile " + PostScriptString(partial) + " >> setpagedevice");
    if (code == 0)
        code = RunString(".runstdin");
    return Finish(code);
}

// Starts Ghostscript with the argument file as it stands, the partial file as its output; it
// reads its inputs while it starts.
GhostscriptRunner::Result GhostscriptRunner::RunNow()
{
    UsePartialOutput();
    ArgumentFile arguments = m_arguments;
    arguments.SetOutputFile(m_partial);
    return Finish(StartInstance(arguments.Arguments()));
}

int GhostscriptRunner::RunString(const QByteArray& text)
{
    int exitCode = 0;
    const int code = m_gs.runString(m_instance, text.constData(), 0, &exitCode);
    if (code == GhostscriptLibrary::kErrorQuit)
        return exitCode;
    return code;
}

void GhostscriptRunner::UsePartialOutput()
{
    m_partial = m_arguments.OutputFile() + QStringLiteral(".part") + QString::number(::getpid());
    m_encrypted = m_partial + QStringLiteral(".aes");
    KeepForTermination(g_partial, m_partial);
    KeepForTermination(g_encrypted, m_encrypted);
}

// Ends Ghostscript (which completes the output) and puts the output in place when all went well.
// Whatever happens, neither partial file is left: the unencrypted one never outlives the job.
GhostscriptRunner::Result GhostscriptRunner::Finish(int code)
{
    const int exitCode = m_instance != nullptr ? m_gs.exit(m_instance) : 0;
    if (m_instance != nullptr)
        m_gs.deleteInstance(m_instance);
    m_instance = nullptr;
    if (code == 0)
        code = exitCode;
    Result result = GhostscriptFailed;
    if (code == 0 && QFile::exists(m_partial))
        result = PutOutputInPlace();
    else
        std::fprintf(stderr, "zirir: Ghostscript failed with code %d\n", code);
    ::unlink(QFile::encodeName(m_partial).constData());
    ::unlink(QFile::encodeName(m_encrypted).constData());
    g_partial[0] = '\0';
    g_encrypted[0] = '\0';
    return result;
}

// The output becomes the output file only when its structure is sound, and encrypted first when
// the job asks for it; the file is its owner's only.
GhostscriptRunner::Result GhostscriptRunner::PutOutputInPlace()
{
    QString problem;
    if (!OutputFinisher::Check(m_partial, &problem)) {
        std::fprintf(stderr, "zirir: Ghostscript's output is damaged: %s\n", qPrintable(problem));
        return DamagedOutput;
    }
    QString finished = m_partial;
    const Encryption& encryption = m_arguments.EncryptionOf();
    if (encryption.Wanted()) {
        if (!OutputFinisher::Encrypt(m_partial, m_encrypted, encryption, &problem)) {
            std::fprintf(stderr, "zirir: cannot encrypt the output: %s\n", qPrintable(problem));
            return EncryptionFailed;
        }
        finished = m_encrypted;
    }
    const QByteArray from = QFile::encodeName(finished);
    const QString output = m_arguments.OutputFile();
    QFile::remove(output);
    if (::chmod(from.constData(), S_IRUSR | S_IWUSR) != 0 ||
        ::rename(from.constData(), QFile::encodeName(output).constData()) != 0) {
        std::fprintf(stderr, "zirir: cannot put the output in place: %s\n", std::strerror(errno));
        return GhostscriptFailed;
    }
    return Done;
}

void GhostscriptRunner::EndInstance()
{
    if (m_instance == nullptr)
        return;
    m_gs.exit(m_instance);
    m_gs.deleteInstance(m_instance);
    m_instance = nullptr;
}

}  // namespace platform::companion
