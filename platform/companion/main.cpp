// zirir: the companion converter. The port monitor runs it with print jobs on its standard
// input: one plain job, or a stream of jobs (MonitorInterface.h). Each job names its argument
// file in its parameters; a plain job without parameters takes the file named as the one
// argument, else "pdfwrite.txt" of the working folder. Ghostscript turns each job into the
// output file named there, one Ghostscript instance serving the jobs in turn
// (GhostscriptRunner).
//
// A streamed job that fails is answered with its reason and ends the companion; the monitor
// starts a new one for the next job.
#include "platform/companion/GhostscriptRunner.h"
#include "platform/companion/JobStream.h"
#include "platform/companion/TerminationCleanup.h"
#include "platform/monitor/MonitorInterface.h"
#include "platform/system/SystemPaths.h"

#include <QFile>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>

using platform::companion::ArgumentFile;
using platform::companion::GhostscriptRunner;
using platform::companion::JobStream;
using platform::companion::TerminationCleanup;

namespace {

QString DefaultArgumentFile(int argc, char** argv)
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    const QString parameters = qEnvironmentVariable(PV_PARAMETERS_VARIABLE);
    if (!parameters.isEmpty())
        return parameters;
    return platform::WorkingFolder() + QStringLiteral("/pdfwrite.txt");
}

int Terminated()
{
    return 128 + TerminationCleanup::TerminatedBy();
}

void RemoveInput(const QString& input)
{
    if (!input.isEmpty())
        QFile::remove(input);
    TerminationCleanup::Keep(TerminationCleanup::Input, QString());
}

int RunPlainJob(JobStream& jobs, GhostscriptRunner& runner, const QString& argumentPath)
{
    ArgumentFile arguments;
    if (!arguments.Load(argumentPath)) {
        std::fprintf(stderr, "zirir: cannot read %s\n", qPrintable(argumentPath));
        return GhostscriptRunner::NoArguments;
    }
    if (arguments.OutputFile().isEmpty())
        return runner.Convert(arguments, QString());  // says why
    const QString input = GhostscriptRunner::InputFileOf(arguments);
    const bool read = jobs.ReadPlainJob(input);
    if (TerminationCleanup::TerminatedBy() != 0) {
        RemoveInput(input);
        return Terminated();
    }
    if (!read) {
        RemoveInput(input);
        std::fprintf(stderr, "zirir: cannot keep the job in %s\n", qPrintable(input));
        return GhostscriptRunner::NoJob;
    }
    const GhostscriptRunner::Result result = runner.Convert(arguments, input);
    RemoveInput(input);
    return result;
}

// Converts the streamed jobs until the input ends, a job fails or the companion is asked to end.
int RunStream(JobStream& jobs, GhostscriptRunner& runner, const QString& defaultArguments)
{
    QString parameters;
    while (jobs.NextJob(&parameters)) {
        ArgumentFile arguments;
        const QString argumentPath = parameters.isEmpty() ? defaultArguments : parameters;
        const bool loaded = arguments.Load(argumentPath);
        const QString input = loaded && !arguments.OutputFile().isEmpty()
                                  ? GhostscriptRunner::InputFileOf(arguments)
                                  : QString();
        const bool whole = jobs.ReadJob(input);
        if (TerminationCleanup::TerminatedBy() != 0) {
            RemoveInput(input);
            break;
        }
        GhostscriptRunner::Result result = GhostscriptRunner::NoJob;
        QString reason;
        if (!loaded) {
            result = GhostscriptRunner::NoArguments;
            reason = QStringLiteral("zirir: cannot read ") + argumentPath;
            std::fprintf(stderr, "%s\n", qPrintable(reason));
        } else if (!whole && !input.isEmpty()) {
            reason = QStringLiteral("zirir: the job broke off or cannot be kept in ") + input;
            std::fprintf(stderr, "%s\n", qPrintable(reason));
        } else {
            result = runner.Convert(arguments, input);
            reason = runner.Failure();
        }
        RemoveInput(input);
        if (result != GhostscriptRunner::Done) {
            jobs.AnswerFailed(reason);
            return result;
        }
        jobs.AnswerDone();
    }
    runner.EndInstance();
    return TerminationCleanup::TerminatedBy() != 0 ? Terminated() : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ::umask(S_IRWXG | S_IRWXO);     // the output and every scratch file are the owner's only
    std::signal(SIGPIPE, SIG_IGN);  // a monitor that has gone is seen as a failed write
    TerminationCleanup::Install();
    JobStream jobs(TerminationCleanup::WakeDescriptor());
    jobs.Offer();
    GhostscriptRunner runner;
    if (!jobs.WaitForInput())
        return TerminationCleanup::TerminatedBy() != 0 ? Terminated() : GhostscriptRunner::NoJob;
    const QString arguments = DefaultArgumentFile(argc, argv);
    if (jobs.IsStream())
        return RunStream(jobs, runner, arguments);
    return RunPlainJob(jobs, runner, arguments);
}
