#include "platform/companion/GhostscriptRunner.h"

#include "platform/companion/OutputFinisher.h"
#include "platform/companion/TerminationCleanup.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::companion {
namespace {

const QString kJobInput = QStringLiteral("-");
// Where Ghostscript writes between jobs: its output device needs an output file to be open,
// and nothing is written there that anyone reads.
const QString kNowhere = QStringLiteral("/dev/null");
// How much of what Ghostscript says is kept for a failure's report.
constexpr qsizetype kMessagesKept = 16 * 1024;

// True when the job on standard input ("-", last) is Ghostscript's only input: no file names,
// no PostScript given with -c, no other option that reads. Only then can one instance serve
// many jobs.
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

// The instance's arguments: the job's, the output going nowhere and without the job's input.
QStringList InstanceArguments(const ArgumentFile& arguments)
{
    ArgumentFile waiting = arguments;
    waiting.SetOutputFile(kNowhere);
    QStringList words = waiting.Arguments();
    words.removeLast();
    return words;
}

// A PostScript string holding these bytes, every byte written as an octal escape.
QByteArray PostScriptString(const QByteArray& bytes)
{
    QByteArray text = "(";
    for (char byte : bytes)
        text += '\\' + QByteArray::number(static_cast<unsigned char>(byte), 8).rightJustified(3, '0');
    return text + ')';
}

void Remove(const QString& path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

}  // namespace

GhostscriptRunner::~GhostscriptRunner()
{
    EndInstance();
}

QString GhostscriptRunner::InputFileOf(const ArgumentFile& arguments)
{
    return arguments.OutputFile() + QStringLiteral(".in") + QString::number(::getpid());
}

GhostscriptRunner::Result GhostscriptRunner::Fail(Result result, const QString& reason)
{
    m_failure = reason;
    if (!reason.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(reason));
    return result;
}

GhostscriptRunner::Result GhostscriptRunner::Convert(const ArgumentFile& arguments, const QString& input)
{
    m_failure.clear();
    m_messages.clear();
    if (arguments.Arguments().isEmpty() || arguments.OutputFile().isEmpty())
        return Fail(NoArguments, QStringLiteral("zirir: the argument file names no output file"));
    if (arguments.Library() != m_library)
        EndInstance();
    if (arguments.Library().isEmpty() || !m_gs.Load(arguments.Library()))
        return Fail(NoLibrary, m_gs.Problem());
    m_library = arguments.Library();
    const QString partial = arguments.OutputFile() + QStringLiteral(".part") + QString::number(::getpid());
    const QString encrypted = partial + QStringLiteral(".aes");
    TerminationCleanup::Keep(TerminationCleanup::Partial, partial);
    TerminationCleanup::Keep(TerminationCleanup::Encrypted, encrypted);
    TerminationCleanup::SetConverting(true);
    int code = 0;
    if (ReadsOnlyTheJob(arguments.Arguments())) {
        const QStringList words = InstanceArguments(arguments);
        if (m_instance != nullptr && words != m_instanceArguments)
            EndInstance();
        if (m_instance == nullptr) {
            code = StartInstance(words);
            m_instanceArguments = words;
        }
        if (code == 0)
            code = RunJob(input, partial);
    } else {
        EndInstance();
        code = RunOwnInstance(arguments, input, partial);
    }
    const Result result = Finish(code, arguments, partial, encrypted);
    TerminationCleanup::SetConverting(false);
    TerminationCleanup::Keep(TerminationCleanup::Partial, QString());
    TerminationCleanup::Keep(TerminationCleanup::Encrypted, QString());
    return result;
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

    m_instance = nullptr;
    int code = m_gs.newInstance(&m_instance, this);
    if (code < 0) {
        m_instance = nullptr;
        return code;
    }
    ++m_started;
    if (qEnvironmentVariableIsSet("PAGEVANE_COMPANION_VERBOSE"))
        std::fprintf(stderr, "zirir: Ghostscript started (%d in this process)\n", m_started);
    m_quit = false;
    if (m_gs.setStdio != nullptr)
        m_gs.setStdio(m_instance, OnInput, OnOutput, OnErrorOutput);
    code = m_gs.setArgEncoding(m_instance, GhostscriptLibrary::kArgEncodingUtf8);
    if (code == 0)
        code = m_gs.initWithArgs(m_instance, static_cast<int>(arguments.size()), argv.data());
    if (code == GhostscriptLibrary::kErrorQuit)
        m_quit = true;
    return code == GhostscriptLibrary::kErrorQuit ? 0 : code;
}

// Points the instance at the partial output, runs the job's file and points it back at nowhere,
// which completes the partial output. Ghostscript may read the job's file and write the partial
// output for as long as the job runs.
int GhostscriptRunner::RunJob(const QString& input, const QString& partial)
{
    const QByteArray inputName = QFile::encodeName(input);
    const QByteArray partialName = QFile::encodeName(partial);
    const bool permit = m_gs.CanPermitPaths();
    if (permit) {
        m_gs.addControlPath(m_instance, GhostscriptLibrary::kPermitFileReading, inputName.constData());
        m_gs.addControlPath(m_instance, GhostscriptLibrary::kPermitFileWriting, partialName.constData());
    }
    int code = RunString("<< /OutputFile " + PostScriptString(partialName) + " >> setpagedevice");
    if (code == 0)
        code = RunString(PostScriptString(inputName) + " run");
    if (!m_quit) {
        const int closed = RunString("<< /OutputFile " + PostScriptString(QFile::encodeName(kNowhere)) +
                                     " >> setpagedevice");
        code = code != 0 ? code : closed;
    }
    if (m_quit) {  // the job ended the interpreter: ending the instance completes the output
        const int exitCode = m_gs.exit(m_instance);
        m_gs.deleteInstance(m_instance);
        m_instance = nullptr;
        code = code != 0 ? code : exitCode;
    } else if (permit) {
        m_gs.removeControlPath(m_instance, GhostscriptLibrary::kPermitFileReading, inputName.constData());
        m_gs.removeControlPath(m_instance, GhostscriptLibrary::kPermitFileWriting, partialName.constData());
    }
    return code;
}

// Runs an argument file with inputs of its own in an instance of its own: the partial file as
// its output and the job's file in the place of "-". It reads its inputs while it starts.
int GhostscriptRunner::RunOwnInstance(const ArgumentFile& arguments, const QString& input, const QString& partial)
{
    ArgumentFile own = arguments;
    own.SetOutputFile(partial);
    QStringList words = own.Arguments();
    for (QString& word : words) {
        if (word == kJobInput)
            word = input;
    }
    int code = StartInstance(words);
    if (m_instance != nullptr) {
        const int exitCode = m_gs.exit(m_instance);
        m_gs.deleteInstance(m_instance);
        m_instance = nullptr;
        code = code != 0 ? code : exitCode;
    }
    return code;
}

int GhostscriptRunner::RunString(const QByteArray& text)
{
    if (m_instance == nullptr || m_quit)
        return 0;
    int exitCode = 0;
    const int code = m_gs.runString(m_instance, text.constData(), 0, &exitCode);
    if (code == GhostscriptLibrary::kErrorQuit) {
        m_quit = true;
        return exitCode;
    }
    return code;
}

// Puts the output in place when all went well. Whatever happens, neither partial file is left:
// the unencrypted one never outlives the job. After a failure the instance is ended: what the
// job left in it must not reach the next one.
GhostscriptRunner::Result GhostscriptRunner::Finish(int code, const ArgumentFile& arguments, const QString& partial,
                                                    const QString& encrypted)
{
    Result result = GhostscriptFailed;
    if (code == 0 && QFile::exists(partial)) {
        result = PutOutputInPlace(arguments, partial, encrypted);
    } else {
        if (!m_messages.isEmpty())
            std::fwrite(m_messages.constData(), 1, static_cast<size_t>(m_messages.size()), stderr);
        Fail(GhostscriptFailed, QStringLiteral("zirir: Ghostscript failed with code %1").arg(code));
    }
    Remove(partial);
    Remove(encrypted);
    if (result != Done)
        EndInstance();
    return result;
}

// The output becomes the output file only when its structure is sound, and encrypted first when
// the job asks for it; the file is its owner's only.
GhostscriptRunner::Result GhostscriptRunner::PutOutputInPlace(const ArgumentFile& arguments, const QString& partial,
                                                              const QString& encrypted)
{
    QString problem;
    if (!OutputFinisher::Check(partial, &problem))
        return Fail(DamagedOutput, QStringLiteral("zirir: Ghostscript's output is damaged: ") + problem);
    QString finished = partial;
    const Encryption& encryption = arguments.EncryptionOf();
    if (encryption.Wanted()) {
        if (!OutputFinisher::Encrypt(partial, encrypted, encryption, &problem))
            return Fail(EncryptionFailed, QStringLiteral("zirir: cannot encrypt the output: ") + problem);
        finished = encrypted;
    }
    const QByteArray from = QFile::encodeName(finished);
    const QString output = arguments.OutputFile();
    QFile::remove(output);
    if (::chmod(from.constData(), S_IRUSR | S_IWUSR) != 0 ||
        ::rename(from.constData(), QFile::encodeName(output).constData()) != 0)
        return Fail(GhostscriptFailed, QStringLiteral("zirir: cannot put the output in place: ") +
                                           QString::fromLocal8Bit(std::strerror(errno)));
    return Done;
}

void GhostscriptRunner::EndInstance()
{
    if (m_instance == nullptr)
        return;
    m_gs.exit(m_instance);
    m_gs.deleteInstance(m_instance);
    m_instance = nullptr;
    m_instanceArguments.clear();
}

int GhostscriptRunner::OnOutput(void*, const char*, int length)
{
    return length;
}

int GhostscriptRunner::OnErrorOutput(void* runner, const char* text, int length)
{
    QByteArray& messages = static_cast<GhostscriptRunner*>(runner)->m_messages;
    messages.append(text, length);
    if (messages.size() > kMessagesKept)
        messages.remove(0, messages.size() - kMessagesKept);
    return length;
}

int GhostscriptRunner::OnInput(void*, char*, int)
{
    return 0;  // Ghostscript reads nothing from the companion's own input, which is the monitor's
}

}  // namespace platform::companion
