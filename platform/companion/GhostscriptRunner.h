#pragma once
// Converts the companion's jobs with Ghostscript, in this process, one Ghostscript instance for
// many jobs (GhostscriptInstance).
//
// Each job goes to a partial output file ("<output>.part<pid>"). The instance is kept while the
// jobs' options (all but the output file) stay the same; it is started anew when they change,
// and ended after a job that failed, so that nothing a failed job left reaches the next. An
// argument file with inputs of its own besides the job ("-") is run by an instance of its own,
// the job's file in the place of "-".
//
// The partial file becomes the output file when Ghostscript succeeded and the file passes the
// structure check; a job that asks for encryption is first written encrypted to
// "<output>.part<pid>.aes" (OutputFinisher). The output file gets mode 0600. On a failure the
// partial files are removed, so a failed job never leaves a finished-looking output behind.
// What Ghostscript said is passed on to standard error only when the job fails.
#include "platform/companion/ArgumentFile.h"
#include "platform/companion/GhostscriptInstance.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::companion {

class GhostscriptRunner {
public:
    enum Result {
        Done = 0,
        NoArguments = 2,
        NoLibrary = 3,
        GhostscriptFailed = 4,
        NoJob = 5,
        DamagedOutput = 6,
        EncryptionFailed = 7,
    };

    GhostscriptRunner() = default;
    ~GhostscriptRunner() = default;
    GhostscriptRunner(const GhostscriptRunner&) = delete;
    GhostscriptRunner& operator=(const GhostscriptRunner&) = delete;

    // The file a job's bytes are written to before they are converted: beside its output.
    static QString InputFileOf(const ArgumentFile& arguments);

    // Converts the job whose bytes are in `input` as `arguments` say.
    Result Convert(const ArgumentFile& arguments, const QString& input);
    // Why the last job failed, as it was written to standard error.
    QString Failure() const { return m_failure; }
    // How many Ghostscript instances this runner has started.
    int InstancesStarted() const { return m_gs.Starts(); }
    // Ends Ghostscript properly (which removes its scratch files).
    void EndInstance() { m_gs.End(); }

private:
    Result Fail(Result result, const QString& reason);
    int RunOwnInstance(const ArgumentFile& arguments, const QString& input, const QString& partial);
    Result Finish(int code, const ArgumentFile& arguments, const QString& partial,
                  const QString& encrypted);
    Result PutOutputInPlace(const ArgumentFile& arguments, const QString& partial,
                            const QString& encrypted);

    GhostscriptInstance m_gs;
    QString m_failure;
};

}  // namespace platform::companion
