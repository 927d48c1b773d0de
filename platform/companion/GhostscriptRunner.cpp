#include "platform/companion/GhostscriptRunner.h"

#include "platform/companion/OutputFinisher.h"
#include "platform/companion/TerminationCleanup.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::companion {
namespace {

const QString kJobInput = QStringLiteral("-");
// True when the job on standard input ("-", last) is Ghostscript's only input: no file names,
// no PostScript given with -c, no other option that reads. Only then can one instance serve
// many jobs.
bool ReadsOnlyTheJob(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.last() != kJobInput)
        return false;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))
            || argument == QLatin1String("-c") || argument.startsWith(QLatin1String("-f"))
            || argument.startsWith(QLatin1String("-@")) || argument == QLatin1String("-_")
            || argument == QLatin1String("-+"))
            return false;
    }
    return true;
}

// The instance's arguments: the job's, the output going nowhere and without the job's input.
QStringList InstanceArguments(const ArgumentFile& arguments)
{
    ArgumentFile waiting = arguments;
    waiting.SetOutputFile(QStringLiteral("/dev/null"));
    QStringList words = waiting.Arguments();
    words.removeLast();
    return words;
}

void Remove(const QString& path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

}  // namespace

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

GhostscriptRunner::Result GhostscriptRunner::Convert(const ArgumentFile& arguments,
                                                     const QString& input)
{
    m_failure.clear();
    if (arguments.Arguments().isEmpty() || arguments.OutputFile().isEmpty())
        return Fail(NoArguments, QStringLiteral("zirir: the argument file names no output file"));
    if (arguments.Library().isEmpty() || !m_gs.Load(arguments.Library()))
        return Fail(NoLibrary, m_gs.Problem());
    m_gs.ClearMessages();
    const QString partial = arguments.OutputFile() + QStringLiteral(".part")
                            + QString::number(::getpid());
    const QString encrypted = partial + QStringLiteral(".aes");
    TerminationCleanup::Keep(TerminationCleanup::Partial, partial);
    TerminationCleanup::Keep(TerminationCleanup::Encrypted, encrypted);
    TerminationCleanup::SetConverting(true);
    QElapsedTimer timer;
    timer.start();
    int code = 0;
    if (ReadsOnlyTheJob(arguments.Arguments())) {
        const QStringList words = InstanceArguments(arguments);
        if (!m_gs.IsRunning() || words != m_gs.Arguments())
            code = m_gs.Start(words);
        if (code == 0)
            code = m_gs.Run(input, partial);
    } else {
        code = RunOwnInstance(arguments, input, partial);
    }
    const qint64 ghostscriptNs = timer.nsecsElapsed();
    const Result result = Finish(code, arguments, partial, encrypted);
    if (qEnvironmentVariableIsSet("PAGEVANE_COMPANION_VERBOSE"))
        std::fprintf(stderr, "zirir: job done in %.1f ms, Ghostscript %.1f ms\n",
                     static_cast<double>(timer.nsecsElapsed()) / 1e6,
                     static_cast<double>(ghostscriptNs) / 1e6);
    TerminationCleanup::SetConverting(false);
    TerminationCleanup::Keep(TerminationCleanup::Partial, QString());
    TerminationCleanup::Keep(TerminationCleanup::Encrypted, QString());
    return result;
}

// Runs an argument file with inputs of its own in an instance of its own: the partial file as
// its output and the job's file in the place of "-". It reads its inputs while it starts.
int GhostscriptRunner::RunOwnInstance(const ArgumentFile& arguments, const QString& input,
                                      const QString& partial)
{
    ArgumentFile own = arguments;
    own.SetOutputFile(partial);
    QStringList words = own.Arguments();
    for (QString& word : words) {
        if (word == kJobInput)
            word = input;
    }
    return m_gs.RunOnce(words);
}

// Puts the output in place when all went well. Whatever happens, neither partial file is left:
// the unencrypted one never outlives the job. After a failure the instance is ended: what the
// job left in it must not reach the next one.
GhostscriptRunner::Result GhostscriptRunner::Finish(int code, const ArgumentFile& arguments,
                                                    const QString& partial,
                                                    const QString& encrypted)
{
    Result result = GhostscriptFailed;
    if (code == 0 && QFile::exists(partial)) {
        result = PutOutputInPlace(arguments, partial, encrypted);
    } else {
        const QByteArray said = m_gs.Messages();
        if (!said.isEmpty())
            std::fwrite(said.constData(), 1, static_cast<size_t>(said.size()), stderr);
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
GhostscriptRunner::Result GhostscriptRunner::PutOutputInPlace(const ArgumentFile& arguments,
                                                              const QString& partial,
                                                              const QString& encrypted)
{
    QString problem;
    if (!OutputFinisher::Check(partial, &problem))
        return Fail(DamagedOutput,
                    QStringLiteral("zirir: Ghostscript's output is damaged: ") + problem);
    QString finished = partial;
    const Encryption& encryption = arguments.EncryptionOf();
    if (encryption.Wanted()) {
        if (!OutputFinisher::Encrypt(partial, encrypted, encryption, &problem))
            return Fail(EncryptionFailed,
                        QStringLiteral("zirir: cannot encrypt the output: ") + problem);
        finished = encrypted;
    }
    const QByteArray from = QFile::encodeName(finished);
    const QString output = arguments.OutputFile();
    QFile::remove(output);
    if (::chmod(from.constData(), S_IRUSR | S_IWUSR) != 0
        || ::rename(from.constData(), QFile::encodeName(output).constData()) != 0)
        return Fail(GhostscriptFailed, QStringLiteral("zirir: cannot put the output in place: ")
                                           + QString::fromLocal8Bit(std::strerror(errno)));
    return Done;
}

}  // namespace platform::companion
