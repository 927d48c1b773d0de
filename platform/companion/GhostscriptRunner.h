#pragma once
// Runs Ghostscript in this process through its library (the library the argument file names),
// one instance for many jobs.
//
// Ghostscript's start-up takes far more time than a job, so the instance is kept: it starts with
// the argument file's options, its output going nowhere, and for each job it is pointed at the
// job's partial output file ("<output>.part<pid>"), runs the job's file, and is pointed back at
// nowhere, which completes the partial file. The instance is started anew when a job's options
// (all but the output file) differ from those it was started with, and after a job that failed.
// With -dSAFER it may read only the job's file and write only its partial output, each for the
// length of the job.
//
// The partial file becomes the output file when Ghostscript succeeded and the file passes the
// structure check; a job that asks for encryption is first written encrypted to
// "<output>.part<pid>.aes" (OutputFinisher). The output file gets mode 0600. On a failure the
// partial files are removed, so a failed job never leaves a finished-looking output behind. An
// argument file with inputs of its own besides the job ("-") is run by an instance of its own,
// the job's file in the place of "-".
//
// What Ghostscript writes is kept and passed on to standard error only when the job fails. With
// PAGEVANE_COMPANION_VERBOSE set, every start of Ghostscript is told on standard error.
#include "platform/companion/ArgumentFile.h"
#include "platform/companion/GhostscriptLibrary.h"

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
    ~GhostscriptRunner();
    GhostscriptRunner(const GhostscriptRunner&) = delete;
    GhostscriptRunner& operator=(const GhostscriptRunner&) = delete;

    // The file a job's bytes are written to before they are converted: beside its output.
    static QString InputFileOf(const ArgumentFile& arguments);

    // Converts the job whose bytes are in `input` as `arguments` say.
    Result Convert(const ArgumentFile& arguments, const QString& input);
    // Why the last job failed, as it was written to standard error.
    QString Failure() const { return m_failure; }
    // How many Ghostscript instances this runner has started.
    int InstancesStarted() const { return m_started; }
    // Ends Ghostscript properly (which removes its scratch files).
    void EndInstance();

private:
    Result Fail(Result result, const QString& reason);
    int StartInstance(const QStringList& arguments);
    int RunJob(const QString& input, const QString& partial);
    int RunOwnInstance(const ArgumentFile& arguments, const QString& input, const QString& partial);
    int RunString(const QByteArray& text);
    Result Finish(int code, const ArgumentFile& arguments, const QString& partial, const QString& encrypted);
    Result PutOutputInPlace(const ArgumentFile& arguments, const QString& partial, const QString& encrypted);

    static int OnOutput(void* runner, const char* text, int length);
    static int OnErrorOutput(void* runner, const char* text, int length);
    static int OnInput(void* runner, char* buffer, int length);

    GhostscriptLibrary m_gs;
    QString m_library;             // of the running instance
    QStringList m_instanceArguments;  // the running instance was started with
    void* m_instance = nullptr;
    bool m_quit = false;           // the job ended the interpreter ("quit")
    int m_started = 0;
    QByteArray m_messages;         // what Ghostscript wrote to its standard error lately
    QString m_failure;
};

}  // namespace platform::companion
